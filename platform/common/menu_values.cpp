/*
 * Builds menu values and adds submenus to a menu. A submenu's id is always derived from its text
 * by submenu_id. Only a Submenu may be appended at the top level of a menu.
 */
#include "platform/menu_values.h"

#include "platform/menu_roles.h"

namespace platform {

MenuItem make_menu_item(std::string id, std::string text, bool enabled,
                        std::string_view accelerator) {
  // The accelerator text goes through parse_accelerator, and its result is stored as is.
  return MenuItem{std::move(id), std::move(text), enabled, parse_accelerator(accelerator)};
}

Submenu make_submenu(std::string text, bool enabled, std::vector<MenuEntry> items) {
  return Submenu{submenu_id(text), std::move(text), enabled, std::move(items)};
}

Status append_to_menu(Menu& menu, MenuEntry entry) {
  auto* submenu = std::get_if<Submenu>(&entry);
  // A MenuItem or PredefinedItem is refused with the APPEND_REFUSED text, and the menu is left
  // unchanged.
  if (!submenu) return error(std::string(APPEND_REFUSED));
  menu.entries.push_back(std::move(*submenu));
  return {};
}

}  // namespace platform
