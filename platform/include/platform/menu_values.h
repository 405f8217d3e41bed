// The menu values every backend makes the same way: App::menu_item,
// App::submenu and App::append after a backend's own checks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/menu.h"
#include "platform/result.h"

namespace platform {

// An accelerator text that does not parse leaves the item without one.
MenuItem make_menu_item(std::string id, std::string text, bool enabled,
                        std::string_view accelerator);
// The submenu's id is submenu_id(text).
Submenu make_submenu(std::string text, bool enabled, std::vector<MenuEntry> items);
// Only a submenu is a top-level entry; anything else is refused with the
// text of APPEND_REFUSED.
[[nodiscard]] Status append_to_menu(Menu& menu, MenuEntry entry);
inline constexpr std::string_view APPEND_REFUSED = "only a submenu can be a top-level menu entry";

}  // namespace platform
