target_link_libraries(bench_item_draw PRIVATE dkr_itemcontrols)
target_compile_definitions(bench_item_draw PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
