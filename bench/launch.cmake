# Launch and memory benchmarks of the shell against a bare GTK 4 + WebKitGTK
# window, run by `ninja bench_launch` inside a private desktop. They print
# ratios and assert nothing.
pkg_check_modules(BRISCA_BENCH_WEBKIT REQUIRED IMPORTED_TARGET gtk4 webkitgtk-6.0)
pkg_check_modules(BRISCA_BENCH_X11 REQUIRED IMPORTED_TARGET x11)

add_executable(brisca-bare-webview ${CMAKE_CURRENT_LIST_DIR}/launch/bare_webview.cpp)
target_link_libraries(brisca-bare-webview PRIVATE PkgConfig::BRISCA_BENCH_WEBKIT)

add_executable(brisca-first-paint ${CMAKE_CURRENT_LIST_DIR}/launch/first_paint.cpp)
target_link_libraries(brisca-first-paint PRIVATE PkgConfig::BRISCA_BENCH_X11)

add_custom_target(bench_launch
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-desktop.sh python3 ${CMAKE_CURRENT_LIST_DIR}/launch/launch_bench.py
          --shell $<TARGET_FILE:brisca-directory>
          --bare $<TARGET_FILE:brisca-bare-webview>
          --watcher $<TARGET_FILE:brisca-first-paint>
          --page ${CMAKE_SOURCE_DIR}/bootstrap/index.html
  DEPENDS brisca-directory brisca-bare-webview brisca-first-paint
  USES_TERMINAL
  VERBATIM)
