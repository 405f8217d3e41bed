// Tells the window when its page holds a frame of an opaque origin (a
// sandboxed frame without allow-same-origin, a data: document).
//
// WebKitGTK names no frame for a navigation or a new-window request, and
// such a frame's requests carry its parent's Referer, so they look like the
// page's own. A script in the named world FRAME_WORLD, added to every frame
// at document start (so before any of the frame's own scripts, and again
// when a page comes back from the back-forward cache), posts to the handler
// FRAME_HANDLER, registered in that world only, when its frame is not the
// top one and its origin is opaque. No page script can post there or change
// what that world reads; a page can at most add such a frame, which only
// makes the window stricter with it.
#pragma once

#include <memory>

#include <webkit/webkit.h>

namespace platform::gtk {

class WebViewWindow;

void install_opaque_frame_watch(WebKitUserContentManager* manager,
                                const std::shared_ptr<WebViewWindow>& window);

}  // namespace platform::gtk
