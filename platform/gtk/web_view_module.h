// Loads the web-view module from the executable's own folder.
#pragma once

#include <memory>

#include "platform/result.h"
#include "webview/web_view_engine.h"

namespace platform::gtk {

// On the event-loop thread; the host outlives the engine.
[[nodiscard]] Result<std::unique_ptr<WebViewEngine>> load_web_view_engine(WebViewHost& host);

}  // namespace platform::gtk
