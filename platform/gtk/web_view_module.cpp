/*
 * Loads the web-view engine by finding the module's factory entry and calling it with the host.
 */
#include "web_view_module.h"

#include "platform/os.h"

namespace platform::gtk {

Result<std::unique_ptr<WebViewEngine>> load_web_view_engine(WebViewHost& host) {
  auto factory = os::module_entry(BRISCA_WEB_VIEW_MODULE, WEB_VIEW_ENGINE_FACTORY);
  if (!factory) return error("cannot load the web view module: " + factory.error());
  // The raw entry is cast to the factory type, and the caller owns the engine it returns.
  return std::unique_ptr<WebViewEngine>(reinterpret_cast<WebViewEngineFactory>(*factory)(host));
}

}  // namespace platform::gtk
