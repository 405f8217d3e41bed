# URL Pattern and label pattern tests
add_executable(brisca_url_pattern_tests
  ${CMAKE_CURRENT_LIST_DIR}/js_regexp_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/label_pattern_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/part_matcher_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/product_origin_pattern_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_pattern_bad_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/urlpatterntestdata_test.cpp)
target_link_libraries(brisca_url_pattern_tests PRIVATE
  brisca_url brisca_build_config brisca_test_case_names nlohmann_json::nlohmann_json
  GTest::gtest_main)
# The matcher and regexp tests reach the library's internal headers.
target_include_directories(brisca_url_pattern_tests PRIVATE ${PROJECT_SOURCE_DIR}/url/pattern)
target_compile_definitions(brisca_url_pattern_tests PRIVATE
  BRISCA_WPT_DIR="${BRISCA_WPT_DIR}")
gtest_discover_tests(brisca_url_pattern_tests NO_PRETTY_VALUES)
