target_link_libraries(bench_gl_frame PRIVATE dkr_renderscenes dkr_gl dkr_renderer)
target_compile_definitions(bench_gl_frame PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
