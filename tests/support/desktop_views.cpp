/*
 * Finds the application's GTK windows by title, runs script in the web view a window holds, and
 * flattens a GMenuModel into MenuModelEntry trees. web_view_titled builds on window_titled.
 * run_page_script reports a missing window through the same callback as a script result or a
 * script error. Owned GLib results are wrapped by adopt or GMemoryPtr, so they are released on
 * every return path.
 */
#include "desktop_views.h"

#include <memory>

#include "error_text.h"
#include "gobject_ptr.h"

namespace brisca::test {

using platform::gtk::adopt;
using platform::gtk::GMemoryPtr;

GtkWindow* window_titled(std::string_view title) {
  auto* application = GTK_APPLICATION(g_application_get_default());
  // With no default application the list is never read, and the function returns nullptr.
  for (GList* it = application ? gtk_application_get_windows(application) : nullptr; it;
       it = it->next) {
    const char* text = gtk_window_get_title(GTK_WINDOW(it->data));
    // Windows without a title are skipped, and the first match in the application's list wins.
    if (text && title == text) return GTK_WINDOW(it->data);
  }
  return nullptr;
}

WebKitWebView* web_view_titled(std::string_view title) {
  auto* window = window_titled(title);
  // The cast relies on the web view being the window's direct child.
  return window ? WEBKIT_WEB_VIEW(gtk_window_get_child(window)) : nullptr;
}

void run_page_script(std::string_view title, const std::string& body,
                     std::function<void(std::string)> done) {
  auto* view = web_view_titled(title);
  // A missing window is reported through done at once, so callers handle one callback path for
  // every outcome.
  if (!view) return done("error: no window " + std::string(title));
  // The -1 length makes body read up to its NUL; the null arguments mean no arguments, the main
  // world, no source URI and no cancellable.
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // The callback is heap-allocated because the C callback carries only a pointer; the
        // unique_ptr frees it on each return.
        std::unique_ptr<std::function<void(std::string)>> done(
            static_cast<std::function<void(std::string)>*>(data));
        GError* failure = nullptr;
        auto value = adopt(webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &failure));
        if (!value) return (*done)("error: " + platform::gtk::take_error_text(failure));
        // Indent 0 gives compact JSON; a null result, as for undefined, falls back to "undefined".
        GMemoryPtr<char> json(jsc_value_to_json(value.get(), 0));
        (*done)(json ? json.get() : "undefined");
      },
      new std::function<void(std::string)>(std::move(done)));
}

std::vector<MenuModelEntry> menu_model_entries(GMenuModel* model) {
  std::vector<MenuModelEntry> entries;
  // A null model yields an empty list.
  for (int i = 0; model && i < g_menu_model_get_n_items(model); ++i) {
    char* label = nullptr;
    g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
    GMemoryPtr<char> held_label(label);
    // Only an unlabelled section is spliced in place; a labelled item with a section link falls
    // through and becomes an entry of its own.
    if (auto section = adopt(g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION));
        section && !label) {
      auto inner = menu_model_entries(section.get());
      entries.insert(entries.end(), inner.begin(), inner.end());
      continue;
    }
    // An item without a label gets "?" as its label.
    MenuModelEntry entry{label ? label : "?", std::nullopt, false, {}};
    if (auto submenu = adopt(g_menu_model_get_item_link(model, i, G_MENU_LINK_SUBMENU))) {
      entry.submenu = true;
      // Our submenus hold sections only, one per group of entries.
      for (int j = 0; j < g_menu_model_get_n_items(submenu.get()); ++j) {
        auto section = adopt(g_menu_model_get_item_link(submenu.get(), j, G_MENU_LINK_SECTION));
        if (section) entry.sections.push_back(menu_model_entries(section.get()));
      }
    } else if (char* action = nullptr;
               g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &action)) {
      GMemoryPtr<char> action_name(action);
      auto target =
          adopt(g_menu_model_get_item_attribute_value(model, i, G_MENU_ATTRIBUTE_TARGET, nullptr));
      // A null target leaves the bare action name.
      GMemoryPtr<char> detailed(g_action_print_detailed_name(action, target.get()));
      entry.action = detailed.get();
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace brisca::test
