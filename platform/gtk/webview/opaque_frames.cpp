/*
 * Registers a script-message handler in a named world and injects into every frame, at document
 * start, a script that posts to it from a non-top frame of opaque origin; each message marks the
 * window's current document.
 */
#include "opaque_frames.h"

#include <string>

#include "gobject_ptr.h"
#include "shared_signal.h"
#include "web_view_window.h"
#include "webkit_ref_count.h"

namespace platform::gtk {

namespace {

constexpr const char* FRAME_WORLD = "brisca-frames";
constexpr const char* FRAME_HANDLER = "brisca_opaque_frame";

// Reports once at document start and again on a persisted pageshow, when the page is restored from
// the back-forward cache.
std::string watch_script() {
  return std::string(R"JS((() => {
  const report = () => {
    if (window !== top && self.origin === 'null') {
      window.webkit.messageHandlers.)JS") +
         FRAME_HANDLER + R"JS(.postMessage('');
    }
  };
  report();
  addEventListener('pageshow', (event) => { if (event.persisted) report(); });
})();)JS";
}

// The message body is ignored: its arrival alone sets the opaque-frame flag on the window's load
// until the next commit.
void on_message(WebKitUserContentManager*, JSCValue*, gpointer data) {
  shared_data<WebViewWindow>(data).load().opaque_frame_seen();
}

}  // namespace

void install_opaque_frame_watch(WebKitUserContentManager* manager,
                                const std::shared_ptr<WebViewWindow>& window) {
  webkit_user_content_manager_register_script_message_handler(manager, FRAME_HANDLER, FRAME_WORLD);
  std::string signal = std::string("script-message-received::") + FRAME_HANDLER;
  connect_shared(manager, signal.c_str(), G_CALLBACK(on_message), window);
  auto script = adopt(webkit_user_script_new_for_world(
      watch_script().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, FRAME_WORLD, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace platform::gtk
