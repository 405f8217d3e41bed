// The application menu: the platform's default menu plus "Go".
#pragma once

#include <array>
#include <string_view>

#include "platform/app.h"
#include "windows.h"

namespace brisca::menu {

inline constexpr std::string_view LOG_TARGET = "brisca_carrier_shell_lib::menu";

struct GoItem {
  std::string_view id;  // 12 bytes each
  std::string_view text;
  std::string_view accelerator;
  std::string_view route;
  windows::ShellWindow window;
};

// In their order in the submenu.
inline constexpr std::array<GoItem, 4> GO_ITEMS{{
    {"find-carrier", "Find a carrier\u2026", "CmdOrCtrl+K", "/dashboard/carriers?view=find",
     windows::ShellWindow::Directory},
    {"go-directory", "Carrier relationships", "CmdOrCtrl+1", "/dashboard/carriers",
     windows::ShellWindow::Dashboard},
    {"go-dashboard", "Dashboard", "CmdOrCtrl+2", "/dashboard", windows::ShellWindow::Dashboard},
    {"open-watches", "Watched carriers", "CmdOrCtrl+3", "/dashboard/carriers?view=watched",
     windows::ShellWindow::Dashboard},
}};

// Builds the default menu with "Go" appended and sets it for the application.
[[nodiscard]] platform::Status build_menu(platform::App& app);
// Opens the route of a "Go" item; any other id is ignored.
void on_menu_event(platform::App& app, const platform::MenuEvent& event);

}  // namespace brisca::menu
