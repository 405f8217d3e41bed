/*
 * Holds the table of known menu roles with their default accelerator text, and builds the default
 * menu bar from those roles. menu_roles and find_menu_role read the table. default_menu lists
 * File, Edit, View, Window and Help submenus made of predefined items, each tagged with a role.
 * submenu_id derives a submenu's identifier from its title.
 */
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
    MenuRoleEntry{MenuRole::CloseWindow, "CmdOrCtrl+W"},
    MenuRoleEntry{MenuRole::Quit, "CmdOrCtrl+Q"},
    MenuRoleEntry{MenuRole::Undo, ""},
    MenuRoleEntry{MenuRole::Redo, ""},
    MenuRoleEntry{MenuRole::Cut, ""},
    MenuRoleEntry{MenuRole::Copy, ""},
    MenuRoleEntry{MenuRole::Paste, ""},
    MenuRoleEntry{MenuRole::SelectAll, ""},
    MenuRoleEntry{MenuRole::Reload, "CmdOrCtrl+R"},
    MenuRoleEntry{MenuRole::Fullscreen, "F11"},
    MenuRoleEntry{MenuRole::Minimize, "CmdOrCtrl+M"},
    MenuRoleEntry{MenuRole::About, ""},
};

// Turns role/text pairs into PredefinedItem entries, keeping their order. Separators come through
// as the Separator role with empty text.
std::vector<MenuEntry> predefined(std::initializer_list<std::pair<MenuRole, std::string>> list) {
  std::vector<MenuEntry> entries;
  for (const auto& [role, text] : list) entries.emplace_back(PredefinedItem{role, text});
  return entries;
}

}  // namespace

std::span<const MenuRoleEntry> menu_roles() { return ROLES; }

// Linear search over the static table. The returned pointer stays valid for the whole program. A
// role absent from the table, such as Separator, gives null.
const MenuRoleEntry* find_menu_role(MenuRole role) {
  for (const auto& known : ROLES) {
    if (known.role == role) return &known;
  }
  return nullptr;
}

Menu default_menu(const context::PackageDetails& package) {
  // Separator has no entry in ROLES, so find_menu_role returns null for it.
  constexpr MenuRole separator = MenuRole::Separator;
  Menu menu;
  menu.entries.push_back(
      {submenu_id("File"), "File", true,
       predefined(
           {{MenuRole::CloseWindow, "Close Window"}, {separator, ""}, {MenuRole::Quit, "Quit"}})});
  menu.entries.push_back({submenu_id("Edit"), "Edit", true,
                          predefined({{MenuRole::Undo, "Undo"},
                                      {MenuRole::Redo, "Redo"},
                                      {separator, ""},
                                      {MenuRole::Cut, "Cut"},
                                      {MenuRole::Copy, "Copy"},
                                      {MenuRole::Paste, "Paste"},
                                      {separator, ""},
                                      {MenuRole::SelectAll, "Select All"}})});
  menu.entries.push_back(
      {submenu_id("View"), "View", true,
       predefined({{MenuRole::Reload, "Reload"}, {MenuRole::Fullscreen, "Toggle Fullscreen"}})});
  menu.entries.push_back(
      {submenu_id("Window"), "Window", true, predefined({{MenuRole::Minimize, "Minimize"}})});
  // The About entry's text carries the package name, e.g. "About " followed by package.name.
  menu.entries.push_back(
      {submenu_id("Help"), "Help", true, predefined({{MenuRole::About, "About " + package.name}})});
  return menu;
}

// Lowercases each byte and turns each space into a hyphen, so "Select All" becomes "select-all".
// Other characters pass through apart from tolower. An empty title gives an empty id.
std::string submenu_id(std::string_view text) {
  std::string id;
  // Reading bytes as unsigned char keeps tolower's argument in range for bytes above 127.
  for (unsigned char c : text) id += c == ' ' ? '-' : static_cast<char>(std::tolower(c));
  return id;
}

}  // namespace platform
