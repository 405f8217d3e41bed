// What a desktop test reads from the GTK application it runs: windows by
// their title (the tests title a window with its label), the pages' script
// results and the menu model.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace brisca::test {

// nullptr when the application has no window with this title.
GtkWindow* window_titled(std::string_view title);
WebKitWebView* web_view_titled(std::string_view title);

// Runs an async function body in the main world of the window's page; `done`
// gets the JSON of its result ("undefined" when it has none) or
// "error: <message>".
void run_page_script(std::string_view title, const std::string& body,
                     std::function<void(std::string)> done);

// An entry of a menu model: a submenu with its sections, or an item with its
// detailed action (none: it cannot be chosen).
struct MenuModelEntry {
  std::string label;
  std::optional<std::string> action;
  bool submenu = false;
  std::vector<std::vector<MenuModelEntry>> sections;
};

// The model's entries in order; an unlabelled section is looked through.
std::vector<MenuModelEntry> menu_model_entries(GMenuModel* model);

}  // namespace brisca::test
