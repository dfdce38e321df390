target_link_libraries(bench_culling PRIVATE dkr_renderer)
target_compile_definitions(bench_culling PRIVATE DKR_CONTENT_PACK="${PROJECT_BINARY_DIR}/Content.dskp")
add_dependencies(bench_culling content)
