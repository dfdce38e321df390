target_link_libraries(bench_outdoor PRIVATE dkr_terraingen dkr_outdoor dkr_terrain)
target_compile_definitions(bench_outdoor PRIVATE DKR_CONTENT_PACK="${PROJECT_BINARY_DIR}/Content.dskp")
add_dependencies(bench_outdoor content)
