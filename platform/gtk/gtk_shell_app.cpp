/*
 * The GTK implementation of the application. The builder calls create_loop, start_plugins,
 * load_web_views and open_display, in that order. run then gives control to GApplication: its
 * startup signal installs the menu bar and the window icon, and its activate signal runs the setup
 * hook once. Windows live in a map keyed by label and guarded by a mutex; create_window adds them
 * and window_gone removes them. Menu calls build values with the shared menu helpers, and set_menu
 * hands the result to the MenuBar.
 */
#include "gtk_shell_app.h"

#include <cstdio>
#include <cstdlib>

#include "app_icon.h"
#include "main_thread.h"
#include "platform/log.h"
#include "platform/menu_roles.h"
#include "platform/menu_values.h"
#include "platform/new_window.h"
#include "platform/os.h"
#include "web_view_module.h"

namespace platform::gtk {

namespace {
constexpr std::string_view LOG_TARGET = "brisca_platform::gtk";
}

GtkShellApp::GtkShellApp(StateRegistry states, CommandHandler command_handler, SetupHook setup,
                         context::ShellContext context)
    : states_(std::move(states)),
      context_(std::move(context)),
      command_handler_(std::move(command_handler)),
      setup_(std::move(setup)) {}

Status GtkShellApp::create_loop() {
  mark_main_thread();
  const auto& id = context_.config_record.identifier;
  // Single instance is a service of our own, so GApplication must not
  // negotiate one over the session bus.
  application_ = adopt(gtk_application_new(
      g_application_id_is_valid(id.c_str()) ? id.c_str() : nullptr, G_APPLICATION_NON_UNIQUE));
  // The callbacks get this object as their data and cast it back in on_startup and on_activate.
  g_signal_connect(application_.get(), "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(application_.get(), "activate", G_CALLBACK(on_activate), this);
  return {};
}

Status GtkShellApp::start_plugins(std::vector<std::unique_ptr<Plugin>> plugins) {
  // The plug-ins are kept before any is started, so each one outlives its start call. After a
  // failure, the later plug-ins are kept but never started.
  plugins_ = std::move(plugins);
  for (const auto& plugin : plugins_) {
    if (auto started = plugin->start(*this); !started) return started;
  }
  return {};
}

Status GtkShellApp::load_web_views() {
  // The engine gets this object as its WebViewHost.
  auto engine = load_web_view_engine(*this);
  if (!engine) return std::unexpected(engine.error());
  web_views_ = std::move(*engine);
  return {};
}

// After the plug-ins: a second copy has handed over and ended by then without
// paying for the display connection.
Status GtkShellApp::open_display() {
  // gtk_init_check reports failure as false when no display can be opened, rather than ending the
  // process.
  if (!gtk_init_check()) return error("cannot open the display: GTK failed to start");
  return {};
}

void GtkShellApp::on_startup(GApplication*, gpointer data) {
  auto& self = *static_cast<GtkShellApp*>(data);
  // The menu bar exists before any window; set_menu fills it later.
  self.menu_bar_.install(self.application(), self, *self.web_views_, self.context_.package);
  if (const auto& icon = self.context_.window_icon) {
    const auto& id = self.context_.config_record.identifier;
    // The icon is named after the identifier and written under local_data_dir()/identifier. A
    // failure is only logged as a warning.
    auto installed = install_default_icon(*icon, id, os::local_data_dir() / id);
    if (!installed) log::warn(LOG_TARGET, "could not set the window icon: {}", installed.error());
  }
}

void GtkShellApp::on_activate(GApplication*, gpointer data) {
  auto& self = *static_cast<GtkShellApp*>(data);
  // activate can fire more than once; setup_ran_ limits the hook to the first time, even when no
  // hook was given.
  if (self.setup_ran_) return;
  self.setup_ran_ = true;
  if (!self.setup_) return;
  // Moving the hook out means it is destroyed once it has run.
  auto hook = std::move(self.setup_);
  if (auto status = hook(self); !status) fail_setup(status.error());
}

void GtkShellApp::run() {
  debug_require_main_thread("App::run");
  // GApplication gets no command-line arguments (argc 0, argv null).
  int status = g_application_run(G_APPLICATION(application_.get()), 0, nullptr);
  // Nothing may write a log line while the process ends.
  workers_.stop();
  log::uninstall();
  std::fflush(nullptr);
  std::exit(status);
}

std::shared_ptr<Window> GtkShellApp::get_window(std::string_view label) {
  // The map is locked because get_window may be called from any thread, while windows are created
  // and removed only on the event-loop thread.
  std::lock_guard lock(windows_mutex_);
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second;
}

Result<std::shared_ptr<Window>> GtkShellApp::create_window(WindowSettings settings) {
  // The contract's answer off the loop thread is this error, in every build.
  if (!on_main_thread()) return error("windows are created on the event-loop thread");
  // check_label_free calls get_window, which takes windows_mutex_ itself, so the lock is taken
  // only after creation, for the insert.
  if (auto free = check_label_free(*this, settings.label); !free)
    return std::unexpected(free.error());
  auto window = web_views_->create_window(std::move(settings));
  if (!window) return window;
  std::lock_guard lock(windows_mutex_);
  // The key is the window's own label, since settings has been moved into the engine.
  windows_[(*window)->label()] = *window;
  return window;
}

void GtkShellApp::dispatch_page_command(WebView& webview, const CallOrigin& origin,
                                        std::string command, const BodyReader& read_body,
                                        std::shared_ptr<InvokeResolver> resolver) {
  debug_require_main_thread("the page-command dispatch");
  platform::dispatch_page_command(context_.access_table, command_handler_, webview, origin,
                                  std::move(command), read_body, std::move(resolver));
}

void GtkShellApp::log(log::Level level, std::string_view target, std::string_view message) {
  log::write(level, target, message);
}

void GtkShellApp::window_gone(const Window& window) {
  debug_require_main_thread("the closing of a window");
  std::lock_guard lock(windows_mutex_);
  auto found = windows_.find(window.label());
  // The pointer is compared so that closing an old window never removes a newer window that took
  // the same label.
  if (found != windows_.end() && found->second.get() == &window) windows_.erase(found);
}

Result<Menu> GtkShellApp::default_menu() { return platform::default_menu(context_.package); }

Result<MenuItem> GtkShellApp::menu_item(std::string id, std::string text, bool enabled,
                                        std::string_view accelerator) {
  return make_menu_item(std::move(id), std::move(text), enabled, accelerator);
}

Result<Submenu> GtkShellApp::submenu(std::string text, bool enabled, std::vector<MenuEntry> items) {
  return make_submenu(std::move(text), enabled, std::move(items));
}

Status GtkShellApp::append(Menu& menu, MenuEntry entry) {
  return append_to_menu(menu, std::move(entry));
}

Result<std::optional<Menu>> GtkShellApp::set_menu(Menu menu) {
  if (!on_main_thread()) return error("the menu is set on the event-loop thread");
  // Returns whatever the menu bar held before this call.
  return menu_bar_.set(std::move(menu));
}

void GtkShellApp::on_menu_event(MenuEventListener listener) {
  debug_require_main_thread("App::on_menu_event");
  menu_bar_.add_listener(std::move(listener));
}

}  // namespace platform::gtk
