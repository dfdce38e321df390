target_link_libraries(bench_ui_parse PRIVATE dkr_ui)
target_compile_definitions(bench_ui_parse PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_compile_definitions(bench_ui_parse PRIVATE DKR_CONTENT_PACK="${PROJECT_BINARY_DIR}/Content.dskp")
add_dependencies(bench_ui_parse content)
