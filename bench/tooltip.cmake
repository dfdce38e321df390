target_link_libraries(bench_tooltip PRIVATE dkr_itemcontrols)
target_compile_definitions(bench_tooltip PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
