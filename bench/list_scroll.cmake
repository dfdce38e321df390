target_compile_definitions(bench_list_scroll PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(bench_list_scroll PRIVATE dkr_ui)
