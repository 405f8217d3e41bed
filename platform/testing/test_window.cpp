#include "platform/testing/test_app.h"

namespace platform::testing {

App& TestWebView::app() const { return app_; }

Status TestWebView::navigate(const url::Url& url) {
  auto window = app_.window(label_);
  if (!window || window->closed) return error("the window is closed");
  if (navigate_error) return error(*navigate_error);
  window->loads.push_back(url.href());
  app_.record("navigate " + label_ + " " + url.href());
  return {};
}

TestWindow::TestWindow(TestApp& app, WindowSettings settings)
    : app_(app), settings_(std::move(settings)), webview_(app, settings_.label) {
  focused = settings_.focused;
}

Status TestWindow::unminimize() {
  if (closed) return error("the window is closed");
  if (auto& failure = environment().unminimize_error) return error(*failure);
  minimized = false;
  app_.record("unminimize " + label());
  return {};
}

Status TestWindow::show() {
  if (closed) return error("the window is closed");
  if (auto& failure = environment().show_error) return error(*failure);
  visible = true;
  app_.record("show " + label());
  return {};
}

Status TestWindow::set_focus() {
  if (closed) return error("the window is closed");
  if (auto& failure = environment().focus_error) return error(*failure);
  focused = true;
  app_.record("focus " + label());
  return {};
}

}  // namespace platform::testing
