// A window whose web content process ended (crash, out of memory, killed)
// reloads its page; a page that loses its process again and again gets the
// start page's offline screen instead of a loop.
#pragma once

#include <memory>

namespace platform::gtk {

class WebViewWindow;

void connect_process_recovery(const std::shared_ptr<WebViewWindow>& window);

}  // namespace platform::gtk
