// Loads the web-view module from the executable's own folder.
#pragma once

#include <memory>

#include "platform/result.h"
#include "web_view_engine.h"

namespace platform::gtk {

Result<std::unique_ptr<WebViewEngine>> load_web_view_engine();

}  // namespace platform::gtk
