/*
 * Wires the shell together. build_shell registers managed states, the command handler, plug-ins
 * and the setup hook on a builder. It then builds the application context on a dedicated thread
 * and builds the app from that context. When the event loop is ready, setup_shell builds the menu,
 * sets up deep links and opens the first route window. When no launch link chose a route, it falls
 * back to DEFAULT_START_ROUTE.
 */
#include "lib.h"

#include <utility>

#include "commands.h"
#include "context/shell_context.h"
#include "deep_links.h"
#include "menu.h"
#include "navigation.h"
#include "notify.h"
#include "platform/backend.h"
#include "platform/fatal.h"
#include "platform/os.h"
#include "windows.h"

namespace brisca {

namespace {

// 8 × 1024 × 1024 bytes: the 8 MiB stack of the thread that builds the context.
constexpr std::size_t CONTEXT_THREAD_STACK = std::size_t{8} * 1024 * 1024;

const windows::WindowRoute DEFAULT_START_ROUTE{"/dashboard/carriers?view=find",
                                               windows::ShellWindow::Directory};

}  // namespace

std::unique_ptr<platform::App> build_shell() {
  auto builder = platform::create_app_builder();
  builder->manage<notify::NotifyLimiter>();
  builder->manage<navigation::ExternalOpenThrottle>();
  builder->manage<windows::PendingRoutes>();
  builder->invoke_handler(handle_native_command);
  builder->plugin(platform::single_instance_plugin(on_second_instance));
  builder->plugin(platform::deep_link_plugin());
  builder->plugin(platform::notification_plugin());
  builder->plugin(platform::opener_plugin());
  builder->plugin(platform::log_plugin(platform::log::Level::Info));
  builder->setup(setup_shell);

  std::optional<context::ShellContext> context;
  auto joined = platform::os::run_on_thread("brisca-context", CONTEXT_THREAD_STACK, [&] {
    context = context::build_context_on_thread(context::embedded_start_page());
  });
  // A failed thread run is fatal, so `*context` below is only read after run_on_thread has
  // reported success.
  if (!joined) platform::fatal("unable to create thread with 8MiB stack: " + joined.error());

  auto app = builder->build(std::move(*context));
  if (!app) platform::fatal("Brisca shell failed to start: " + app.error());
  return std::move(*app);
}

void run() {
  build_shell()->run();
  std::unreachable();  // the event loop ends the process
}

platform::Status setup_shell(platform::App& app) {
  if (auto built = menu::build_menu(app); !built) return built;
  app.on_menu_event(menu::on_menu_event);

  // The deep links: scheme registration, listener, launch links and the
  // first route they choose.
  auto first_route = links::set_up_deep_links(app);
  if (!first_route) return platform::error(first_route.error());

  auto opened = windows::open_route_window(app, first_route->value_or(DEFAULT_START_ROUTE));
  if (!opened) return platform::error(opened.error());
  return {};
}

// Command names are compared exactly. Returning false means this handler has not answered the
// command.
bool handle_native_command(platform::Invoke& invoke) {
  if (invoke.command == "native_info") {
    commands::native_info(invoke);
    return true;
  }
  if (invoke.command == "native_notify") {
    commands::native_notify(invoke);
    return true;
  }
  return false;
}

// The second launch's arguments and working directory are ignored. The call only raises an
// existing Directory window, and does nothing when none is open.
void on_second_instance(platform::App& app, std::vector<std::string>, std::string) {
  auto directory = app.get_window(windows::window_label(windows::ShellWindow::Directory));
  if (!directory) return;
  // They fail only when the window has closed since, which leaves nothing to raise.
  (void)directory->unminimize();
  (void)directory->set_focus();
}

}  // namespace brisca
