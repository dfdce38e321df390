target_sources(bench_ui_draw PRIVATE ${PROJECT_SOURCE_DIR}/tools/dkrui/ControlGallery.cpp)
target_include_directories(bench_ui_draw PRIVATE ${PROJECT_SOURCE_DIR}/tools/dkrui)
target_compile_definitions(bench_ui_draw PRIVATE DKR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(bench_ui_draw PRIVATE dkr_ui)
