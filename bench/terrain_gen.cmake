target_link_libraries(bench_terrain_gen PRIVATE dkr_terraingen dkr_terrain)
target_compile_definitions(bench_terrain_gen PRIVATE DKR_CONTENT_PACK="${PROJECT_BINARY_DIR}/Content.dskp")
add_dependencies(bench_terrain_gen content)
