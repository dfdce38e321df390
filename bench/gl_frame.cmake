target_link_libraries(bench_gl_frame PRIVATE dkr_renderscenes dkr_gl dkr_renderer dkr_areaframe dkr_ingamestate dkr_ingame
                                             dkr_hud dkr_ingameui dkr_skillvisuals dkr_items dkr_actions dkr_scripting
                                             dkr_shaders dkr_testpeers)
target_compile_definitions(bench_gl_frame PRIVATE DKR_CONTENT_PACK="${PROJECT_BINARY_DIR}/Content.dskp"
                                                 DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_gl_frame content)
