// What the menu bar does on GTK beyond the contract's table: a window created
// before the menu was set shows it, a disabled item holds no key, and the
// About entry names the package.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include "desktop_harness.h"
#include "desktop_views.h"
#include "gobject_ptr.h"

namespace {

using desktop::record;

GtkWidget* find_menu_bar(GtkWidget* widget) {
  if (GTK_IS_POPOVER_MENU_BAR(widget)) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (auto* found = find_menu_bar(child)) return found;
  }
  return nullptr;
}

std::string top_level_labels(GMenuModel* model) {
  std::string labels;
  for (const auto& entry : brisca::test::menu_model_entries(model)) {
    labels += (labels.empty() ? "" : ",") + entry.label;
  }
  return labels;
}

TEST(Menu, AWindowMadeBeforeTheMenuShowsItAndAboutNamesThePackage) {
  auto result = desktop::run_in_child([] {
    desktop::run_app([](platform::App& app) -> platform::Status {
      auto window = app.create_window(desktop::window_settings("main", "index.html?path=%2F"));
      if (!window) return platform::error(window.error());

      auto menu = app.default_menu();
      auto go = app.menu_item("go-dashboard", "Carrier relationships", true, "CmdOrCtrl+K");
      auto off = app.menu_item("switched-off", "Off", false, "CmdOrCtrl+J");
      if (!menu || !go || !off) return platform::error("menu values failed");
      auto submenu = app.submenu("Go", true, {*go, *off});
      if (!submenu) return platform::error(submenu.error());
      if (auto appended = app.append(*menu, *submenu); !appended) return appended;
      if (auto set = app.set_menu(*menu); !set) return platform::error(set.error());

      auto* application = GTK_APPLICATION(g_application_get_default());
      char** keys = gtk_application_get_accels_for_action(application, "app.menu('switched-off')");
      record(std::string("accel off ") + (keys && keys[0] ? keys[0] : "none"));
      g_strfreev(keys);

      auto bar = [application] {
        auto* found = find_menu_bar(GTK_WIDGET(gtk_application_get_windows(application)->data));
        return found && gtk_widget_get_visible(found) ? found : nullptr;
      };
      desktop::when([bar] { return bar() != nullptr; }, "the window's menu bar",
                    [application, bar] {
                      record("window bar " + top_level_labels(gtk_popover_menu_bar_get_menu_model(
                                                 GTK_POPOVER_MENU_BAR(bar()))));
                      g_action_group_activate_action(G_ACTION_GROUP(application), "about", nullptr);
                      GListModel* toplevels = gtk_window_get_toplevels();
                      for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
                        auto window = platform::gtk::adopt(
                            static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i)));
                        if (GTK_IS_ABOUT_DIALOG(window.get())) {
                          auto* about = GTK_ABOUT_DIALOG(window.get());
                          record(std::string("about ") + gtk_about_dialog_get_program_name(about) +
                                 " " + gtk_about_dialog_get_version(about));
                        }
                      }
                      desktop::quit();
                    });
      return {};
    });
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  auto package = desktop::program_context().package;
  EXPECT_EQ(result.lines, (std::vector<std::string>{
                              "accel off none",
                              "window bar File,Edit,View,Window,Help,Go",
                              "about " + package.name + " " + package.version.to_string(),
                          }));
}

}  // namespace
