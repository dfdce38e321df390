target_link_libraries(bench_anim PRIVATE dkr_animation dkr_Mesh)
# The skeleton writer of the animation tests builds the rig.
target_include_directories(bench_anim PRIVATE ${PROJECT_SOURCE_DIR}/tests)
