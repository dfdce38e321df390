target_link_libraries(fuzz_world_map_flags PRIVATE dkr_social dkr_animation dkr_audio)
target_compile_definitions(fuzz_world_map_flags PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_include_directories(fuzz_world_map_flags PRIVATE ${PROJECT_SOURCE_DIR}/bench)
