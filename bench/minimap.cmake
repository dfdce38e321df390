target_link_libraries(bench_minimap PRIVATE dkr_animation dkr_rendererterrain dkr_terraingen dkr_data)
target_compile_definitions(bench_minimap PRIVATE DKR_CONTENT_PACK="${PROJECT_BINARY_DIR}/Content.dskp")
add_dependencies(bench_minimap content)
