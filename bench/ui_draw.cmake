target_compile_definitions(bench_ui_draw PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(bench_ui_draw PRIVATE dkr_ui)
