# decide_navigation on the headless platform: ns per decision.
add_executable(brisca_navigation_bench ${CMAKE_CURRENT_LIST_DIR}/navigation_policy.cpp)
target_link_libraries(brisca_navigation_bench PRIVATE brisca_shell brisca_platform_testing
  benchmark::benchmark)
