#include "web_view_window.h"

#include <utility>

#include "asset_scheme.h"
#include "command_channel.h"
#include "gobject_ptr.h"
#include "main_thread.h"
#include "navigation_filter.h"
#include "opaque_frames.h"
#include "platform/new_window.h"
#include "process_recovery.h"
#include "shared_signal.h"
#include "web_view_signals.h"
#include "webkit_ref_count.h"

namespace platform::gtk {

namespace {

GObjectPtr<WebKitUserContentManager> content_manager(const std::shared_ptr<WebViewWindow>& window) {
  auto manager = adopt(webkit_user_content_manager_new());
  install_command_channel(manager.get(), window);
  install_opaque_frame_watch(manager.get(), window);
  for (const auto& source : window->settings().main_frame_init_scripts) {
    auto script = adopt(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                               nullptr));
    webkit_user_content_manager_add_script(manager.get(), script.get());
  }
  return manager;
}

GObjectPtr<WebKitSettings> web_settings() {
  auto settings = adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  // Every window.open() must reach the new-window handler, which refuses it;
  // WebKit's popup blocker would otherwise drop some unseen.
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
  return settings;
}

// The natural height of the window's menu bar at the given width; 0 without
// one. The application window adds its menu bar when it is realized.
int menu_bar_height(GtkWindow* window, int width) {
  gtk_widget_realize(GTK_WIDGET(window));
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(window)); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (!GTK_IS_POPOVER_MENU_BAR(child) || !gtk_widget_get_visible(child)) continue;
    int minimum = 0, natural = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, width, &minimum, &natural, nullptr,
                       nullptr);
    return natural;
  }
  return 0;
}

// The window that asked for the focus last; event-loop thread only. A window
// that shows for the first time after it does not take the front from it,
// and the launch's activation token goes to it alone.
std::weak_ptr<WebViewWindow> last_to_ask_for_focus;

void on_destroy(GtkWidget*, gpointer data) {
  auto& window = shared_data<WebViewWindow>(data);
  window.mark_destroyed();
  window.host().window_gone(window);
}

}  // namespace

WebViewWindow::WebViewWindow(WebViewHost& host, WindowSettings settings)
    : host_(host), settings_(std::move(settings)) {}

Result<std::shared_ptr<WebViewWindow>> WebViewWindow::create(WebViewHost& host,
                                                             WindowSettings settings,
                                                             WebKitNetworkSession* session,
                                                             NavigationFilters& filters) {
  auto start = resolve_start_address(settings.start_address, asset_scheme_base());
  if (!start) return std::unexpected(start.error());

  auto self = std::make_shared<WebViewWindow>(host, std::move(settings));
  auto manager = content_manager(self);
  auto preferences = web_settings();
  self->view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager",
                                             manager.get(), "network-session", session, "settings",
                                             preferences.get(), nullptr));
  connect_web_view_signals(self);
  connect_process_recovery(self);
  if (auto status = self->navigate(*start); !status) return std::unexpected(status.error());

  const auto& s = self->settings_;
  auto* window = GTK_WINDOW(gtk_application_window_new(host.application()));
  self->window_ = window;
  gtk_window_set_title(window, s.title.c_str());
  if (s.min_inner_size) {
    gtk_widget_set_size_request(GTK_WIDGET(self->view_), static_cast<int>(s.min_inner_size->width),
                                static_cast<int>(s.min_inner_size->height));
  }
  gtk_window_set_resizable(window, s.resizable);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
  gtk_window_set_child(window, GTK_WIDGET(self->view_));
  connect_shared(window, "destroy", G_CALLBACK(on_destroy), self);
  if (s.focused) last_to_ask_for_focus = self;

  filters.get(self->settings_.in_place_targets,
              [weak = std::weak_ptr<WebViewWindow>(self)](WebKitUserContentFilter* filter) {
                if (auto window = weak.lock()) window->put_filter_in_place(filter);
              });
  return self;
}

// Realizing the window is slow and the first load waits for the filter, so
// the window is shown once that load has started: the web process starts
// while the window is being realized. Operations asked for before then
// follow in order; only the window that asked for the focus last takes it.
void WebViewWindow::show_first_time() {
  if (shown_ || !window_) return;
  shown_ = true;
  const auto& s = settings_;
  // The inner size is the web view's; the menu bar comes on top of it.
  gtk_window_set_default_size(window_, static_cast<int>(s.inner_size.width),
                              static_cast<int>(s.inner_size.height) +
                                  menu_bar_height(window_, static_cast<int>(s.inner_size.width)));
  auto last = last_to_ask_for_focus.lock();
  if (last.get() == this) {
    gtk_window_present(window_);
  } else {
    gtk_widget_set_visible(GTK_WIDGET(window_), TRUE);
  }
  for (auto* operation : std::exchange(held_operations_, {})) operation(window_);
  // Mapping this window may have given it the front.
  if (last && last.get() != this && last->shown_ && last->window_) {
    gtk_window_present(last->window_);
  }
}

App& WebViewWindow::app() const { return host_.app(); }

Status WebViewWindow::navigate(const url::Url& url) {
  if (closed_) return error("the window is closed");
  std::string address = asset_scheme_address(url).value_or(url.href());
  run_on_main(
      [self = shared_from_this(), address = std::move(address)] { self->load_address(address); });
  return {};
}

void WebViewWindow::load_address(const std::string& address) {
  if (!view_) return;
  if (!filter_in_place_) {
    waiting_address_ = address;
    return;
  }
  if (auto target = url::Url::parse(address)) load_.shell_requested(std::move(*target));
  webkit_web_view_load_uri(view_, address.c_str());
}

// Without a filter, what it would have stopped is judged before it is sent.
void WebViewWindow::put_filter_in_place(WebKitUserContentFilter* filter) {
  if (!view_) return;
  if (filter) {
    webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(view_), filter);
    has_filter_ = true;
  }
  filter_in_place_ = true;
  if (auto address = std::exchange(waiting_address_, {})) load_address(*address);
  show_first_time();
}

bool WebViewWindow::ask_navigation_handler(const url::Url& target) {
  load_.record_judged(target);
  return !settings_.on_navigation || settings_.on_navigation(target);
}

bool WebViewWindow::judges_before_sending(const url::Url& target) const {
  return !has_filter_ && !settings_.in_place_targets.contains(target);
}

Status WebViewWindow::with_window(void (*operation)(GtkWindow*)) {
  if (closed_) return error("the window is closed");
  run_on_main([self = shared_from_this(), operation] {
    if (!self->window_) return;
    if (self->shown_) {
      operation(self->window_);
    } else {
      self->held_operations_.push_back(operation);
    }
  });
  return {};
}

Status WebViewWindow::unminimize() { return with_window(gtk_window_unminimize); }

Status WebViewWindow::show() {
  return with_window([](GtkWindow* window) { gtk_widget_set_visible(GTK_WIDGET(window), TRUE); });
}

Status WebViewWindow::set_focus() {
  if (closed_) return error("the window is closed");
  run_on_main([self = shared_from_this()] {
    if (!self->window_) return;
    last_to_ask_for_focus = self;
    if (self->shown_) gtk_window_present(self->window_);
  });
  return {};
}

void WebViewWindow::mark_destroyed() {
  closed_ = true;
  window_ = nullptr;
  view_ = nullptr;
}

}  // namespace platform::gtk
