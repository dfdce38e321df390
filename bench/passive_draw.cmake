target_compile_definitions(bench_passive_draw PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(bench_passive_draw PRIVATE dkr_panels dkr_ui)
