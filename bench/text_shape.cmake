# The plain baseline finds its levels and breaks through ICU itself.
find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(bench_text_shape PRIVATE dkr_ui ICU::uc)
