// The application of the web-view desktop shell, and its builder.
//
// Threads: one event-loop thread (the one that builds the app and runs it)
// owns the windows, the menu and the page commands; every handler and
// listener the platform calls runs there. Each method says where it may be
// called and when its effect happens.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/shell_context.h"
#include "platform/clock.h"
#include "platform/command.h"
#include "platform/menu.h"
#include "platform/result.h"
#include "platform/services.h"
#include "platform/state.h"
#include "platform/window.h"

namespace platform {

class App {
 public:
  virtual ~App() = default;

  // Managed state by type; a lookup of a missing type is a fatal stop.
  // Any thread; a state guards its own data.
  template <class T>
  T& state() const {
    return states().get<T>();
  }
  template <class T>
  T* try_state() const {
    return states().try_get<T>();
  }

  // Plug-ins register their service under its interface type while they start.
  // Event-loop thread, inside Plugin::start only; found at once.
  template <class T>
  void manage_service(std::shared_ptr<T> service) {
    states().manage_shared<T>(std::move(service));
  }

  // Any thread; fixed for the run.
  virtual const context::ShellContext& context() const = 0;

  // Windows by exact label; nullptr when none has it. Any thread; a window
  // is found from the return of create_window until it is closed.
  virtual std::shared_ptr<Window> get_window(std::string_view label) = 0;
  // Event-loop thread only (elsewhere an error). The window exists when this
  // returns; its page loads later.
  [[nodiscard]] virtual Result<std::shared_ptr<Window>> create_window(WindowSettings settings) = 0;

  // The async run-time. Any thread; the task runs later, off the event-loop
  // thread, never before this returns.
  virtual void spawn(std::function<void()> task) = 0;
  // Any thread.
  virtual const Clock& clock() const = 0;

  // Menu values (menu.h). Any thread; they show nothing until set_menu.
  [[nodiscard]] virtual Result<Menu> default_menu() = 0;
  [[nodiscard]] virtual Result<MenuItem> menu_item(std::string id, std::string text, bool enabled,
                                                   std::string_view accelerator) = 0;
  [[nodiscard]] virtual Result<Submenu> submenu(std::string text, bool enabled,
                                                std::vector<MenuEntry> items) = 0;
  [[nodiscard]] virtual Status append(Menu& menu, MenuEntry entry) = 0;
  // Sets the application-wide menu; yields the menu set before, if any.
  // Event-loop thread only (elsewhere an error); in place when this returns.
  [[nodiscard]] virtual Result<std::optional<Menu>> set_menu(Menu menu) = 0;
  // Event-loop thread; the listener hears every later choice, on that thread.
  virtual void on_menu_event(MenuEventListener listener) = 0;

  // Runs the event loop; the process ends with the loop's exit code.
  // On the thread that built the app; the setup hook runs first, in the loop.
  [[noreturn]] virtual void run() = 0;

 protected:
  virtual StateRegistry& states() const = 0;
};

// A plug-in service, started in the order of registration during build().
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // May register the service's managed state. An error fails the build.
  // Called by build(), on its thread, before the event loop runs.
  [[nodiscard]] virtual Status start(App& app) = 0;
};

using SetupHook = std::function<Status(App& app)>;

class AppBuilder {
 public:
  virtual ~AppBuilder() = default;

  // The builder is used on one thread, the one that then runs the app.

  // A second registration of one type is a fatal stop.
  template <class T, class... Args>
  AppBuilder& manage(Args&&... args) {
    states_.manage<T>(std::forward<Args>(args)...);
    return *this;
  }
  // The page commands' handler; called on the event-loop thread.
  AppBuilder& invoke_handler(CommandHandler handler) {
    command_handler_ = std::move(handler);
    return *this;
  }
  // A later plug-in with the same name replaces the earlier one, in its place.
  AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
  // Runs once, on the event-loop thread, when the loop has started.
  AppBuilder& setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
  }

  // Creates the event loop, then starts the plug-ins in order.
  [[nodiscard]] virtual Result<std::unique_ptr<App>> build(context::ShellContext context) = 0;

 protected:
  StateRegistry states_;
  CommandHandler command_handler_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_;
};

// The setup hook's error ends the program at once, from any thread:
// "Failed to setup app: error encountered during setup hook: {}".
[[noreturn]] void fail_setup(std::string_view error);

}  // namespace platform
