target_link_libraries(bench_login_walk PRIVATE dkr_pregameharness dkr_testpeers)
# The screens read the sample content's files.
target_compile_definitions(bench_login_walk PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
