/*
 * Test doubles for a webview and a window that copy the platform's asynchronous calls. Each call
 * first checks that the window is open and whether an injected failure is set, and returns that
 * error at once. Otherwise it queues the state change on the app's event loop and returns success
 * before the change happens. The queued step checks `closed` again, so a window closed in the
 * meantime is left as it was. It then records a line of the form "verb label", with the href added
 * for navigation, for tests to compare.
 */
#include "platform/testing/test_app.h"

namespace platform::testing {

App& TestWebView::app() const { return app_; }

Status TestWebView::navigate(const url::Url& url) {
  auto window = app_.window(label_);
  if (!window || window->closed) return error("the window is closed");
  if (navigate_error) return error(*navigate_error);
  app_.on_event_loop([this, window, href = url.href()] {
    if (window->closed) return;
    window->loads.push_back(href);
    app_.record("navigate " + label_ + " " + href);
  });
  return {};
}

TestWindow::TestWindow(TestApp& app, WindowSettings settings)
    : app_(app), settings_(std::move(settings)), webview_(app, settings_.label) {
  focused = settings_.focused;
}

Status TestWindow::unminimize() {
  if (closed) return error("the window is closed");
  if (auto& failure = environment().unminimize_error) return error(*failure);
  // shared_from_this keeps the window alive until the queued step runs, and it requires that the
  // window is already owned by a std::shared_ptr.
  app_.on_event_loop([self = shared_from_this()] {
    if (self->closed) return;
    self->minimized = false;
    self->app_.record("unminimize " + self->label());
  });
  return {};
}

Status TestWindow::show() {
  if (closed) return error("the window is closed");
  if (auto& failure = environment().show_error) return error(*failure);
  app_.on_event_loop([self = shared_from_this()] {
    if (self->closed) return;
    self->visible = true;
    self->app_.record("show " + self->label());
  });
  return {};
}

Status TestWindow::set_focus() {
  if (closed) return error("the window is closed");
  if (auto& failure = environment().focus_error) return error(*failure);
  app_.on_event_loop([self = shared_from_this()] {
    if (self->closed) return;
    self->focused = true;
    self->app_.record("focus " + self->label());
  });
  return {};
}

}  // namespace platform::testing
