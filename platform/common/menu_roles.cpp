#include "platform/menu_roles.h"

#include <array>
#include <cctype>
#include <initializer_list>
#include <utility>

namespace platform {

namespace {

// Edit entries carry no application accelerator: the web view's own keys
// already do these, and an application accelerator would take the keys
// away from the page.
constexpr std::array ROLES{
    MenuRole{"close-window", "CmdOrCtrl+W"},
    MenuRole{"quit", "CmdOrCtrl+Q"},
    MenuRole{"undo", ""},
    MenuRole{"redo", ""},
    MenuRole{"cut", ""},
    MenuRole{"copy", ""},
    MenuRole{"paste", ""},
    MenuRole{"select-all", ""},
    MenuRole{"reload", "CmdOrCtrl+R"},
    MenuRole{"fullscreen", "F11"},
    MenuRole{"minimize", "CmdOrCtrl+M"},
    MenuRole{"about", ""},
};

std::vector<MenuEntry> predefined(std::initializer_list<std::pair<std::string_view, std::string>> list) {
  std::vector<MenuEntry> entries;
  for (const auto& [role, text] : list) entries.emplace_back(PredefinedItem{std::string(role), text});
  return entries;
}

}  // namespace

std::span<const MenuRole> menu_roles() { return ROLES; }

const MenuRole* find_menu_role(std::string_view role) {
  for (const auto& known : ROLES) {
    if (known.role == role) return &known;
  }
  return nullptr;
}

Menu default_menu(const context::PackageDetails& package) {
  const std::string separator(SEPARATOR_ROLE);
  Menu menu;
  menu.entries.push_back(
      {submenu_id("File"), "File", true,
       predefined({{"close-window", "Close Window"}, {separator, ""}, {"quit", "Quit"}})});
  menu.entries.push_back({submenu_id("Edit"), "Edit", true,
                          predefined({{"undo", "Undo"},
                                      {"redo", "Redo"},
                                      {separator, ""},
                                      {"cut", "Cut"},
                                      {"copy", "Copy"},
                                      {"paste", "Paste"},
                                      {separator, ""},
                                      {"select-all", "Select All"}})});
  menu.entries.push_back({submenu_id("View"), "View", true,
                          predefined({{"reload", "Reload"}, {"fullscreen", "Toggle Fullscreen"}})});
  menu.entries.push_back({submenu_id("Window"), "Window", true, predefined({{"minimize", "Minimize"}})});
  menu.entries.push_back(
      {submenu_id("Help"), "Help", true, predefined({{"about", "About " + package.name}})});
  return menu;
}

std::string submenu_id(std::string_view text) {
  std::string id;
  for (unsigned char c : text) id += c == ' ' ? '-' : static_cast<char>(std::tolower(c));
  return id;
}

}  // namespace platform
