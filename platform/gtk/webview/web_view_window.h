// One GtkApplicationWindow holding one WebKitWebView under one label. The
// handle outlives the widgets: once the window is destroyed its operations
// fail.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "platform/window.h"
#include "web_view_host.h"

namespace platform::gtk {

class WebViewWindow final : public Window,
                            public WebView,
                            public std::enable_shared_from_this<WebViewWindow> {
 public:
  // On the event-loop thread only.
  static Result<std::shared_ptr<WebViewWindow>> create(WebViewHost& host, WindowSettings settings,
                                                       WebKitNetworkSession* session);

  WebViewWindow(WebViewHost& host, WindowSettings settings);

  const std::string& label() const override { return settings_.label; }
  WebView& webview() override { return *this; }
  Status unminimize() override;
  Status show() override;
  Status set_focus() override;

  App& app() const override;
  Status navigate(const url::Url& url) override;

  // For the web view's signals, on the event-loop thread.
  WebViewHost& host() const { return host_; }
  WebKitWebView* view() const { return view_; }
  const WindowSettings& settings() const { return settings_; }
  // The widgets are gone; later operations fail.
  void mark_destroyed();

  // The last navigation let through before a main-frame load starts is the
  // one loading.
  void note_allowed_navigation(url::Url target) { allowed_navigation_ = std::move(target); }
  std::optional<url::Url> take_allowed_navigation() {
    return std::exchange(allowed_navigation_, {});
  }
  // A main-frame load started; nothing of it is judged yet, and its
  // page-load Started event waits until it is judged or commits.
  void begin_load(std::optional<url::Url> page) {
    unreported_start_ = std::move(page);
    judged_.reset();
  }
  std::optional<url::Url> take_unreported_start() { return std::exchange(unreported_start_, {}); }

  // The navigation handler's answer for a main-frame target; no handler allows.
  bool consult_navigation_handler(const url::Url& target);
  // Whether the current load's target was judged already, so that a load
  // which fails after its response was judged is not judged twice.
  bool navigation_handler_consulted(const url::Url& target) const { return judged_ == target; }

 private:
  // Runs the operation on the event-loop thread while the window exists.
  Status with_window(void (*operation)(GtkWindow*));

  WebViewHost& host_;
  WindowSettings settings_;
  GtkWindow* window_ = nullptr;    // null once destroyed; event-loop thread only
  WebKitWebView* view_ = nullptr;  // likewise
  std::atomic<bool> closed_{false};
  std::optional<url::Url> allowed_navigation_;  // event-loop thread only
  std::optional<url::Url> judged_;              // likewise
  std::optional<url::Url> unreported_start_;    // likewise
};

}  // namespace platform::gtk
