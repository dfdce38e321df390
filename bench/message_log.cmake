target_compile_definitions(bench_message_log PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(bench_message_log PRIVATE dkr_hud)
