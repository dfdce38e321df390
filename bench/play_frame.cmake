target_link_libraries(bench_play_frame PRIVATE dkr_areaframe dkr_ingamestate dkr_ingame dkr_hud dkr_ingameui dkr_skillvisuals dkr_items dkr_actions dkr_scripting dkr_shaders dkr_testpeers dkr_gl)
target_compile_definitions(bench_play_frame PRIVATE DKR_CONTENT_PACK="${PROJECT_BINARY_DIR}/Content.dskp"
                                                   DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_play_frame content)
