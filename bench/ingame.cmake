target_link_libraries(bench_ingame PRIVATE dkr_areaframe dkr_ingame)
target_compile_definitions(bench_ingame PRIVATE DKR_CONTENT_PACK="${PROJECT_BINARY_DIR}/Content.dskp")
add_dependencies(bench_ingame content)
