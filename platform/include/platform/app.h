// The application of the web-view desktop shell, and its builder.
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
  template <class T>
  T& state() const {
    return states().get<T>();
  }
  template <class T>
  T* try_state() const {
    return states().try_get<T>();
  }

  // Plug-ins register their service under its interface type while they start.
  template <class T>
  void manage_service(std::shared_ptr<T> service) {
    states().manage_shared<T>(std::move(service));
  }

  virtual const context::ShellContext& context() const = 0;

  // Windows by exact label; nullptr when none has it.
  virtual std::shared_ptr<Window> get_window(std::string_view label) = 0;
  virtual Result<std::shared_ptr<Window>> create_window(WindowSettings settings) = 0;

  // The async run-time: the task runs off the event-loop thread, later.
  virtual void spawn(std::function<void()> task) = 0;
  virtual const Clock& clock() const = 0;

  // Menu operations (menu.h values).
  virtual Result<Menu> default_menu() = 0;
  virtual Result<MenuItem> menu_item(std::string id, std::string text, bool enabled,
                                     std::string_view accelerator) = 0;
  virtual Result<Submenu> submenu(std::string text, bool enabled, std::vector<MenuEntry> items) = 0;
  virtual Status append(Menu& menu, MenuEntry entry) = 0;
  // Sets the application-wide menu; yields the menu set before, if any.
  virtual Result<std::optional<Menu>> set_menu(Menu menu) = 0;
  virtual void on_menu_event(MenuEventListener listener) = 0;

  // Runs the event loop; the process ends with the loop's exit code.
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
  virtual Status start(App& app) = 0;
};

using SetupHook = std::function<Status(App& app)>;

class AppBuilder {
 public:
  virtual ~AppBuilder() = default;

  // A second registration of one type is a fatal stop.
  template <class T, class... Args>
  AppBuilder& manage(Args&&... args) {
    states_.manage<T>(std::forward<Args>(args)...);
    return *this;
  }
  AppBuilder& invoke_handler(CommandHandler handler) {
    command_handler_ = std::move(handler);
    return *this;
  }
  // A later plug-in with the same name replaces the earlier one, in its place.
  AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
  AppBuilder& setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
  }

  // Creates the event loop, then starts the plug-ins in order.
  virtual Result<std::unique_ptr<App>> build(context::ShellContext context) = 0;

 protected:
  StateRegistry states_;
  CommandHandler command_handler_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_;
};

// The setup hook's error ends the program:
// "Failed to setup app: error encountered during setup hook: {}".
[[noreturn]] void fail_setup(std::string_view error);

}  // namespace platform
