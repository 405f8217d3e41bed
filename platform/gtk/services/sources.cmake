# Services of the GTK backend: single instance, deep links, notifications,
# opener. A library of their own, linked into the backend: they need GIO and
# GDK but not WebKit, so their tests load no web-view libraries.
pkg_check_modules(BRISCA_GTK_SERVICES_DEPS REQUIRED IMPORTED_TARGET GLOBAL gtk4)

# The single-instance election and a second copy's hand-over: no toolkit, so
# the program holds the election before it loads one.
add_library(brisca_instance_election STATIC
  ${CMAKE_CURRENT_LIST_DIR}/hand_over.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instance_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/second_copy.cpp
)
target_include_directories(brisca_instance_election PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(brisca_instance_election PUBLIC brisca_platform_os PRIVATE fmt::fmt)

add_library(brisca_platform_gtk_services STATIC
  ${CMAKE_CURRENT_LIST_DIR}/instance_listener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launch_activation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/single_instance_plugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mimeapps_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheme_registration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_deep_links.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deep_link_plugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notification_plugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opener_plugin.cpp
)
target_include_directories(brisca_platform_gtk_services PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(brisca_platform_gtk_services
  PUBLIC brisca_platform brisca_instance_election PkgConfig::BRISCA_GTK_SERVICES_DEPS
  PRIVATE brisca_glib_support)

target_link_libraries(brisca_platform_gtk PRIVATE brisca_platform_gtk_services)
