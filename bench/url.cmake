# URL parser benchmark over the inputs of urltestdata.json (read at run time).
add_executable(brisca_url_bench ${CMAKE_CURRENT_LIST_DIR}/url_parse.cpp)
target_compile_definitions(brisca_url_bench PRIVATE BRISCA_WPT_DIR="${BRISCA_WPT_DIR}")
target_link_libraries(brisca_url_bench PRIVATE brisca_url nlohmann_json::nlohmann_json
  benchmark::benchmark)
