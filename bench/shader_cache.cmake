target_link_libraries(bench_shader_cache PRIVATE dkr_renderer)
target_compile_definitions(bench_shader_cache PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(bench_shader_cache PRIVATE ${DKR_LZ4_LIBRARY})
