target_link_libraries(bench_road PRIVATE dkr_network dkr_instancesession dkr_testpeers dkr_loopbackroad)
# The road runs the release client and the loopback peers of this build.
target_compile_definitions(bench_road PRIVATE DKR_BUILD_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(bench_road duskreach dkrpeer content)
