target_link_libraries(bench_action_tick PRIVATE dkr_actions dkr_objects dkr_terrain)
target_compile_definitions(bench_action_tick PRIVATE DKR_CONTENT_PACK="${PROJECT_BINARY_DIR}/Content.dskp")
add_dependencies(bench_action_tick content)
