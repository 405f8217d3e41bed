// The web-view half of the backend. It lives in a module of its own that is
// loaded after the single-instance election, so that a second copy hands
// over and exits without paying for WebKit's libraries.
//
// C++ types cross between the program and the module (these classes, the
// contract's values, standard containers and strings), and nothing checks
// that their layouts agree: the module and the program must come from one
// build, which is why the program loads only the module in its own folder.
#pragma once

#include <memory>
#include <string_view>

#include <gtk/gtk.h>

#include "platform/result.h"
#include "platform/window.h"
#include "web_view_host.h"

namespace platform::gtk {

class WebViewEngine {
 public:
  virtual ~WebViewEngine() = default;

  // A window of the host's application holding a web view on the settings'
  // start address. On the event-loop thread, once the display is open.
  [[nodiscard]] virtual Result<std::shared_ptr<Window>> create_window(WindowSettings settings) = 0;
  // The menu's edit entries ("undo", "redo", "cut", "copy", "paste",
  // "select-all") and reload, on the web view of a window of ours, if any.
  virtual void edit(GtkWindow* window, std::string_view command) = 0;
  virtual void reload(GtkWindow* window) = 0;
};

// The module's one entry point, called on the event-loop thread; the host
// outlives the engine, and the caller owns the engine.
inline constexpr const char* WEB_VIEW_ENGINE_FACTORY = "brisca_web_view_engine_new";
using WebViewEngineFactory = WebViewEngine* (*)(WebViewHost& host);

}  // namespace platform::gtk
