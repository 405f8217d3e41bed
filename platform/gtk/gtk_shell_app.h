// The application: a GtkApplication on the main thread with the windows,
// the menu bar, the managed state and the async run-time.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "gobject_ptr.h"
#include "menu_bar.h"
#include "monotonic_clock.h"
#include "platform/app.h"
#include "webview/web_view_engine.h"
#include "webview/web_view_host.h"
#include "worker_pool.h"

namespace platform::gtk {

class GtkShellApp final : public App, private WebViewHost {
 public:
  GtkShellApp(StateRegistry states, CommandHandler command_handler, SetupHook setup,
              context::ShellContext context);

  // Marks this thread as the event-loop thread and creates the
  // GtkApplication; the display is opened later, by open_display.
  [[nodiscard]] Status create_loop();
  // Starts the plug-ins in order; the first error ends it with its text.
  [[nodiscard]] Status start_plugins(std::vector<std::unique_ptr<Plugin>> plugins);
  // Loads the web-view module; after the plug-ins, so a second copy never does.
  [[nodiscard]] Status load_web_views();
  [[nodiscard]] Status open_display();

  const context::ShellContext& context() const override { return context_; }
  std::shared_ptr<Window> get_window(std::string_view label) override;
  [[nodiscard]] Result<std::shared_ptr<Window>> create_window(WindowSettings settings) override;
  void spawn(std::function<void()> task) override { workers_.spawn(std::move(task)); }
  const Clock& clock() const override { return clock_; }

  [[nodiscard]] Result<Menu> default_menu() override;
  [[nodiscard]] Result<MenuItem> menu_item(std::string id, std::string text, bool enabled,
                                           std::string_view accelerator) override;
  [[nodiscard]] Result<Submenu> submenu(std::string text, bool enabled,
                                        std::vector<MenuEntry> items) override;
  [[nodiscard]] Status append(Menu& menu, MenuEntry entry) override;
  [[nodiscard]] Result<std::optional<Menu>> set_menu(Menu menu) override;
  void on_menu_event(MenuEventListener listener) override;

  [[noreturn]] void run() override;

 protected:
  StateRegistry& states() const override { return states_; }

 private:
  // The web-view module's host.
  App& app() override { return *this; }
  GtkApplication* application() override { return application_.get(); }
  void dispatch_page_command(WebView& webview, const CallOrigin& origin, std::string command,
                             const BodyReader& read_body,
                             std::shared_ptr<InvokeResolver> resolver) override;
  void window_gone(const Window& window) override;
  void log(log::Level level, std::string_view target, std::string_view message) override;

  static void on_startup(GApplication* application, gpointer self);
  static void on_activate(GApplication* application, gpointer self);

  mutable StateRegistry states_;
  context::ShellContext context_;
  CommandHandler command_handler_;
  SetupHook setup_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  MonotonicClock clock_;
  WorkerPool workers_{2};
  GObjectPtr<GtkApplication> application_;
  std::unique_ptr<WebViewEngine> web_views_;
  MenuBar menu_bar_;
  bool setup_ran_ = false;

  std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<Window>, std::less<>> windows_;
};

}  // namespace platform::gtk
