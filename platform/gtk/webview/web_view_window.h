// One GtkApplicationWindow holding one WebKitWebView under one label. The
// handle outlives the widgets: once the window is destroyed its operations
// fail.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "main_frame_load.h"
#include "platform/window.h"
#include "web_view_host.h"

namespace platform::gtk {

class NavigationFilters;

class WebViewWindow final : public Window,
                            public WebView,
                            public std::enable_shared_from_this<WebViewWindow> {
 public:
  // On the event-loop thread only.
  [[nodiscard]] static Result<std::shared_ptr<WebViewWindow>> create(WebViewHost& host,
                                                                     WindowSettings settings,
                                                                     WebKitNetworkSession* session,
                                                                     NavigationFilters& filters);

  WebViewWindow(WebViewHost& host, WindowSettings settings);

  const std::string& label() const override { return settings_.label; }
  WebView& webview() override { return *this; }
  [[nodiscard]] Status unminimize() override;
  [[nodiscard]] Status show() override;
  [[nodiscard]] Status set_focus() override;

  App& app() const override;
  [[nodiscard]] Status navigate(const url::Url& url) override;

  // For the web view's signals, on the event-loop thread.
  WebViewHost& host() const { return host_; }
  WebKitWebView* view() const { return view_; }
  const WindowSettings& settings() const { return settings_; }
  // The widgets are gone; later operations fail.
  void mark_destroyed();

  // The main frame's current load; event-loop thread only.
  MainFrameLoad& load() { return load_; }

  // Records the main-frame target as judged for the current load and
  // answers with the navigation handler's word; no handler allows.
  bool ask_navigation_handler(const url::Url& target);
  // Without a navigation filter, nothing outside the in-place targets may be
  // sent before it is judged.
  bool judges_before_sending(const url::Url& target) const;

  // A load the shell starts, once the navigation filter is in place; the
  // main frame's load of that address counts as the shell's own.
  void load_address(const std::string& address);

 private:
  // Runs the operation on the event-loop thread while the window exists.
  [[nodiscard]] Status with_window(void (*operation)(GtkWindow*));
  void put_filter_in_place(WebKitUserContentFilter* filter);
  void show_first_time();

  WebViewHost& host_;
  WindowSettings settings_;
  GtkWindow* window_ = nullptr;    // null once destroyed; event-loop thread only
  WebKitWebView* view_ = nullptr;  // likewise
  std::atomic<bool> closed_{false};
  MainFrameLoad load_;  // event-loop thread only
  // Nothing loads before the navigation filter is in place; until then the
  // last address asked for waits here. Event-loop thread only.
  bool filter_in_place_ = false;
  bool has_filter_ = false;
  std::optional<std::string> waiting_address_;
  // The window is shown once the first load has started; operations on it
  // wait until then. Event-loop thread only.
  bool shown_ = false;
  std::vector<void (*)(GtkWindow*)> held_operations_;
};

}  // namespace platform::gtk
