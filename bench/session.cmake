target_link_libraries(bench_session PRIVATE dkr_instancesession dkr_testpeers)
target_compile_definitions(bench_session PRIVATE DKR_CONTENT_PACK="${PROJECT_BINARY_DIR}/Content.dskp")
add_dependencies(bench_session content)
