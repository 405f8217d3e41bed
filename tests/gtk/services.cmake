# Tests of the GTK backend's services. Unit tests run anywhere; the desktop
# tests need scripts/with-desktop.sh (a private X display, session bus and
# notification daemon) and real processes of the probe program.
set(services_test_dir ${CMAKE_CURRENT_LIST_DIR}/services)

add_library(brisca_services_test_support STATIC
  ${services_test_dir}/test_process.cpp
  ${services_test_dir}/desktop_handlers.cpp
  ${services_test_dir}/display_startup_id.cpp
)
target_include_directories(brisca_services_test_support PUBLIC ${services_test_dir})
target_link_libraries(brisca_services_test_support PUBLIC brisca_platform_gtk_services
  brisca_child_process)

add_executable(brisca-services-probe ${services_test_dir}/probe_main.cpp)
target_include_directories(brisca-services-probe PRIVATE ${services_test_dir})
target_link_libraries(brisca-services-probe PRIVATE brisca_platform_gtk_services)
target_compile_definitions(brisca_services_test_support
  PRIVATE BRISCA_PROBE_PATH="$<TARGET_FILE:brisca-services-probe>")
add_dependencies(brisca_services_test_support brisca-services-probe)

add_executable(brisca_gtk_services_unit_tests
  ${services_test_dir}/hand_over_test.cpp
  ${services_test_dir}/mimeapps_list_test.cpp
  ${services_test_dir}/scheme_registration_test.cpp
  ${services_test_dir}/desktop_deep_links_test.cpp
)
target_link_libraries(brisca_gtk_services_unit_tests PRIVATE brisca_services_test_support GTest::gtest_main)
gtest_discover_tests(brisca_gtk_services_unit_tests)

add_executable(brisca_gtk_services_desktop_tests
  ${services_test_dir}/single_instance_test.cpp
  ${services_test_dir}/desktop_services_test.cpp
)
target_link_libraries(brisca_gtk_services_desktop_tests PRIVATE brisca_services_test_support GTest::gtest_main)
foreach(suite SingleInstance Opener DeepLinkRegistration Notifications)
  add_test(NAME gtk.services.${suite}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-desktop.sh $<TARGET_FILE:brisca_gtk_services_desktop_tests>
            --gtest_filter=${suite}.*)
  set_tests_properties(gtk.services.${suite} PROPERTIES LABELS desktop TIMEOUT 180)
endforeach()
