/*
 * Adds a "Go" submenu to the platform's default menu and turns its menu events into route windows.
 * Both paths look items up by id in GO_ITEMS, so every id in CREATION_ORDER and MATCH_ORDER must
 * be one of its ids.
 */
#include "menu.h"

#include <algorithm>
#include <map>

#include "platform/log.h"

namespace brisca::menu {

namespace {

// The find result is dereferenced without a check, so a caller may pass only an id that GO_ITEMS
// holds.
const GoItem& item(std::string_view id) { return *std::ranges::find(GO_ITEMS, id, &GoItem::id); }

// The order in which items are created differs from the submenu's.
constexpr std::array<std::string_view, 4> CREATION_ORDER{"go-directory", "go-dashboard",
                                                         "find-carrier", "open-watches"};
// The order in which an event's id is compared.
constexpr std::array<std::string_view, 4> MATCH_ORDER{"find-carrier", "open-watches",
                                                      "go-directory", "go-dashboard"};
constexpr std::size_t ID_LENGTH = 12;

}  // namespace

platform::Status build_menu(platform::App& app) {
  auto menu = app.default_menu();
  if (!menu) return platform::error(menu.error());
  std::map<std::string_view, platform::MenuItem> created;
  for (auto id : CREATION_ORDER) {
    const auto& go = item(id);
    auto made = app.menu_item(std::string(go.id), std::string(go.text), true, go.accelerator);
    if (!made) return platform::error(made.error());
    created.emplace(id, std::move(*made));
  }
  std::vector<platform::MenuEntry> entries;
  entries.reserve(GO_ITEMS.size());
  // The map separates creation from placement: items are made in CREATION_ORDER but entered in
  // GO_ITEMS order, so the submenu reads find-carrier, go-directory, go-dashboard, open-watches.
  for (const auto& go : GO_ITEMS) entries.emplace_back(std::move(created.at(go.id)));
  auto submenu = app.submenu("Go", true, std::move(entries));
  if (!submenu) return platform::error(submenu.error());
  if (auto appended = app.append(*menu, std::move(*submenu)); !appended) return appended;
  // The menu that set_menu replaced is discarded; only a failure to set it counts.
  auto previous = app.set_menu(std::move(*menu));
  if (!previous) return platform::error(previous.error());
  return {};
}

void on_menu_event(platform::App& app, const platform::MenuEvent& event) {
  // Every Go id is exactly ID_LENGTH bytes long, so an id of any other length is dropped before
  // the search.
  if (event.id.size() != ID_LENGTH) return;
  auto match = std::ranges::find(MATCH_ORDER, std::string_view(event.id));
  if (match == MATCH_ORDER.end()) return;
  const auto& go = item(*match);
  windows::WindowRoute route{std::string(go.route), go.window};
  if (auto opened = windows::open_route_window(app, route); !opened) {
    platform::log::warn(LOG_TARGET, "could not open a window from the menu: {}", opened.error());
  }
}

}  // namespace brisca::menu
