target_link_libraries(bench_login_scene PRIVATE dkr_pregame)
target_compile_definitions(bench_login_scene PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
