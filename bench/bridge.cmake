# The page-command round trip through the bridge against a bare WebKitGTK
# script message, with the modes that split the cost between them, run by
# `ninja bench_bridge` inside a private desktop. Prints microseconds per call
# and the ratio; asserts nothing. The channel's page scripts are compiled in
# for the mode that puts them in front of a bare handler.
pkg_check_modules(BRISCA_BENCH_SOUP REQUIRED IMPORTED_TARGET libsoup-3.0)
add_executable(brisca-bridge-roundtrip ${CMAKE_CURRENT_LIST_DIR}/bridge/roundtrip.cpp
  ${CMAKE_SOURCE_DIR}/platform/gtk/webview/command_channel_scripts.cpp)
target_include_directories(brisca-bridge-roundtrip PRIVATE ${CMAKE_SOURCE_DIR}/platform/gtk/webview)
target_link_libraries(brisca-bridge-roundtrip PRIVATE brisca_shell brisca_platform_gtk
  PkgConfig::BRISCA_BENCH_WEBKIT PkgConfig::BRISCA_BENCH_SOUP)
# The backend loads its web-view module from the program's folder.
add_dependencies(brisca-bridge-roundtrip brisca_webview)
add_custom_command(TARGET brisca-bridge-roundtrip POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:brisca_webview>
          $<TARGET_FILE_DIR:brisca-bridge-roundtrip>/$<TARGET_FILE_NAME:brisca_webview>)

add_custom_target(bench_bridge
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-desktop.sh $<TARGET_FILE:brisca-bridge-roundtrip>
  DEPENDS brisca-bridge-roundtrip
  USES_TERMINAL
  VERBATIM)
