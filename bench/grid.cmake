target_link_libraries(bench_grid PRIVATE dkr_itemcontrols)
target_compile_definitions(bench_grid PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
