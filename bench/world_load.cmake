target_link_libraries(bench_world_load PRIVATE dkr_ingame dkr_terraingen dkr_terrain)
target_compile_definitions(bench_world_load PRIVATE DKR_CONTENT_PACK="${PROJECT_BINARY_DIR}/Content.dskp")
add_dependencies(bench_world_load content)
