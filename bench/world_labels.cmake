target_link_libraries(bench_world_labels PRIVATE dkr_hud dkr_ingame dkr_animation)
target_compile_definitions(bench_world_labels PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The sample items the play scene drops.
target_include_directories(bench_world_labels PRIVATE ${PROJECT_SOURCE_DIR}/tools/dkrhud)
