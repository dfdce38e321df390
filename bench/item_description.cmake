# The item content rows are shared with the item tests.
if(NOT TARGET dkr_testcontent)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/support/content ${PROJECT_BINARY_DIR}/testcontent)
endif()
target_link_libraries(bench_item_description PRIVATE dkr_items dkr_testcontent)
