target_link_libraries(bench_skills_bar PRIVATE dkr_hud dkr_objects dkr_data dkr_animation)
target_compile_definitions(bench_skills_bar PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
