// What every backend means by the menu's predefined entries: the roles it
// knows, their accelerators, the default menu and the ids of submenus.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "context/shell_context.h"
#include "platform/menu.h"

namespace platform {

struct MenuRole {
  std::string_view role;
  std::string_view accelerator;  // as parse_accelerator reads it; empty: none
};

// Ends a section of a submenu; it is no entry of its own.
inline constexpr std::string_view SEPARATOR_ROLE = "separator";

// Every role a backend shows; an entry with another role is left out.
std::span<const MenuRole> menu_roles();
const MenuRole* find_menu_role(std::string_view role);

// The usual File / Edit / View / Window / Help entries.
Menu default_menu(const context::PackageDetails& package);

// The id a backend gives the submenu it makes with this text: the text in
// lower case, blanks as "-" ("Go" is "go").
std::string submenu_id(std::string_view text);

}  // namespace platform
