// What every backend means by the menu's predefined entries: the roles it
// knows, their accelerators, the default menu and the ids of submenus.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "context/shell_context.h"
#include "platform/menu.h"

namespace platform {

struct MenuRoleEntry {
  MenuRole role;
  std::string_view accelerator;  // as parse_accelerator reads it; empty: none
};

// Every role a backend shows as an entry; an entry with another value is left out.
std::span<const MenuRoleEntry> menu_roles();
// nullptr for the separator and for a value that names no role.
const MenuRoleEntry* find_menu_role(MenuRole role);

// The usual File / Edit / View / Window / Help entries.
Menu default_menu(const context::PackageDetails& package);

// The id a backend gives the submenu it makes with this text: the text in
// lower case, blanks as "-" ("Go" is "go").
std::string submenu_id(std::string_view text);

}  // namespace platform
