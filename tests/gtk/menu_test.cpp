// The menu bar: default entries plus appended submenus, shown in a window
// created before the menu was set, with accelerators and menu events.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include "desktop_harness.h"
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

// Labels of the top-level entries; unlabelled sections are looked through.
std::string top_level_labels(GMenuModel* model) {
  std::string labels;
  for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
    if (auto section =
            platform::gtk::adopt(g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION))) {
      auto inner = top_level_labels(section.get());
      if (!inner.empty()) labels += std::string(labels.empty() ? "" : ",") + inner;
      continue;
    }
    char* label = nullptr;
    g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
    labels += std::string(labels.empty() ? "" : ",") + (label ? label : "?");
    g_free(label);
  }
  return labels;
}

TEST(Menu, DefaultMenuWithGoSubmenuShowsAndDeliversEvents) {
  auto result = desktop::run_in_child([] {
    desktop::run_app([](platform::App& app) -> platform::Status {
      auto window = app.create_window(desktop::window_settings("main", "index.html?path=%2F"));
      if (!window) return platform::error(window.error());

      auto menu = app.default_menu();
      auto go = app.menu_item("go-dashboard", "Carrier relationships", true, "CmdOrCtrl+K");
      auto off = app.menu_item("switched-off", "Off", false, "CmdOrCtrl+J");
      auto bad = app.menu_item("no-accel", "No accelerator", true, "CmdOrCtrl+Nope+");
      if (!menu || !go || !off || !bad) return platform::error("menu values failed");
      auto submenu = app.submenu("Go", true, {*go, *off, *bad});
      if (!submenu) return platform::error(submenu.error());
      if (auto appended = app.append(*menu, *submenu); !appended) return appended;
      auto before = app.set_menu(*menu);
      record(std::string("first set ") + (before && !*before ? "had none" : "had one"));
      auto again = app.set_menu(*menu);
      record(std::string("second set ") + (again && *again ? "had one" : "had none"));
      app.on_menu_event(
          [](platform::App&, const platform::MenuEvent& event) { record("event " + event.id); });

      auto* application = GTK_APPLICATION(g_application_get_default());
      record("bar " + top_level_labels(gtk_application_get_menubar(application)));
      auto accels = [&](const char* action) {
        char** list = gtk_application_get_accels_for_action(application, action);
        std::string text = list && list[0] ? list[0] : "none";
        g_strfreev(list);
        return text;
      };
      record("accel go " + accels("app.menu('go-dashboard')"));
      record("accel off " + accels("app.menu('switched-off')"));
      record("accel bad " + accels("app.menu('no-accel')"));
      record("accel quit " + accels("app.quit"));

      desktop::after_ms(500, [application] {
        auto* gtk_window = gtk_application_get_windows(application)->data;
        auto* bar = find_menu_bar(GTK_WIDGET(gtk_window));
        record(std::string("window bar ") +
               (bar && gtk_widget_get_visible(bar) ? "shown" : "missing"));
        if (bar) {
          record("window bar " +
                 top_level_labels(gtk_popover_menu_bar_get_menu_model(GTK_POPOVER_MENU_BAR(bar))));
        }
        g_action_group_activate_action(G_ACTION_GROUP(application), "menu",
                                       g_variant_new_string("go-dashboard"));
        g_action_group_activate_action(G_ACTION_GROUP(application), "about", nullptr);
        GListModel* toplevels = gtk_window_get_toplevels();
        for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
          auto window =
              platform::gtk::adopt(static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i)));
          if (GTK_IS_ABOUT_DIALOG(window.get())) {
            auto* about = GTK_ABOUT_DIALOG(window.get());
            record(std::string("about ") + gtk_about_dialog_get_program_name(about) + " " +
                   gtk_about_dialog_get_version(about));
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
                              "first set had none",
                              "second set had one",
                              "bar File,Edit,View,Window,Help,Go",
                              "accel go <Control>k",
                              "accel off none",
                              "accel bad none",
                              "accel quit <Control>q",
                              "window bar shown",
                              "window bar File,Edit,View,Window,Help,Go",
                              "event go-dashboard",
                              "about " + package.name + " " + package.version.to_string(),
                          }));
}

}  // namespace
