target_link_libraries(bench_hud_frame PRIVATE dkr_hud dkr_objects dkr_data)
# The flasks the HUD scenes show.
target_include_directories(bench_hud_frame PRIVATE ${PROJECT_SOURCE_DIR}/tools/dkrhud)
