target_link_libraries(bench_hud_keys PRIVATE dkr_hudstubs dkr_animation)
target_compile_definitions(bench_hud_keys PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
