// The web view's navigation, new-window and page-load signals, turned into
// the window's handlers.
#pragma once

#include <memory>

namespace platform::gtk {

class WebViewWindow;

void connect_web_view_signals(const std::shared_ptr<WebViewWindow>& window);

}  // namespace platform::gtk
