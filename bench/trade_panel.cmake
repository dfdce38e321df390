target_link_libraries(bench_trade_panel PRIVATE dkr_itemwindows)
target_compile_definitions(bench_trade_panel PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
