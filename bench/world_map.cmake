target_link_libraries(bench_world_map PRIVATE dkr_social dkr_animation)
target_compile_definitions(bench_world_map PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
