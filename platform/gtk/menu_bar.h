// The application-wide menu bar: the menu values of the contract turned into
// a GMenu model. One string-typed action "app.menu" carries the id of every
// item; the default menu's entries use actions of their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "context/shell_context.h"
#include "gobject_ptr.h"
#include "platform/menu.h"
#include "platform/result.h"
#include "webview/web_view_engine.h"

namespace platform::gtk {

// "<Control><Shift>k" and the like; nullopt when GTK has no such key.
std::optional<std::string> gtk_accelerator(const Accelerator& accelerator);

class MenuBar {
 public:
  // Registers the actions and sets a live, empty menu bar on the application,
  // so that windows created before the menu is set show it once it is.
  void install(GtkApplication* application, App& app, WebViewEngine& web_views,
               const context::PackageDetails& package);
  // Replaces the menu bar's content; yields the menu set before.
  [[nodiscard]] Result<std::optional<Menu>> set(Menu menu);
  void add_listener(MenuEventListener listener) { listeners_.push_back(std::move(listener)); }

  // For the actions' callbacks.
  GtkApplication* application() const { return application_; }
  WebViewEngine& web_views() const { return *web_views_; }

 private:
  static void on_item(GSimpleAction* action, GVariant* parameter, gpointer self);
  GObjectPtr<GMenu> build(const std::vector<MenuEntry>& entries);
  void set_accels(const std::vector<MenuEntry>& entries);

  GtkApplication* application_ = nullptr;
  App* app_ = nullptr;
  WebViewEngine* web_views_ = nullptr;
  GObjectPtr<GMenu> bar_;
  std::optional<Menu> current_;
  std::vector<std::string> accel_actions_;  // detailed action names that carry an accelerator
  std::vector<MenuEventListener> listeners_;
};

}  // namespace platform::gtk
