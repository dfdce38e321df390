find_library(DKR_BENCH_LZ4 lz4 REQUIRED)
target_link_libraries(bench_shader_keys PRIVATE dkr_shaders ${DKR_BENCH_LZ4})
# The sample programs' keys are computed over the sample fragment files.
target_compile_definitions(bench_shader_keys PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
