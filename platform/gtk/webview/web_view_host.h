// What the program lends the web-view module when it loads it: the module
// reaches the rest of the backend through this alone. Every call on the
// event-loop thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include "platform/app.h"
#include "platform/command.h"
#include "platform/log.h"
#include "platform/window.h"

namespace platform::gtk {

class WebViewHost {
 public:
  virtual ~WebViewHost() = default;

  // The application of the contract: its context and clock.
  virtual App& app() = 0;
  // The GtkApplication whose windows hold the web views.
  virtual GtkApplication* application() = 0;
  // A page's command, through the access check to the command handler.
  virtual void dispatch_page_command(WebView& webview, const CallOrigin& origin,
                                     std::string command, const BodyReader& read_body,
                                     std::shared_ptr<InvokeResolver> resolver) = 0;
  // The window's widgets are gone; the program no longer finds it by label.
  virtual void window_gone(const Window& window) = 0;
  // A record for the program's log.
  virtual void log(log::Level level, std::string_view target, std::string_view message) = 0;
};

}  // namespace platform::gtk
