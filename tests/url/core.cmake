# URL Standard tests: conformance against the WPT vectors (read at run time
# from BRISCA_WPT_DIR) and focused unit tests.
add_executable(brisca_url_core_tests
  ${CMAKE_CURRENT_LIST_DIR}/wpt_vectors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/urltestdata_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setters_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_vectors_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/percent_encoding_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_urlencoded_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_errors_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_bad_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_accessors_test.cpp)
target_compile_definitions(brisca_url_core_tests PRIVATE BRISCA_WPT_DIR="${BRISCA_WPT_DIR}")
target_link_libraries(brisca_url_core_tests PRIVATE brisca_url nlohmann_json::nlohmann_json
  GTest::gtest_main)
gtest_discover_tests(brisca_url_core_tests)
