// Page commands of one web view: a script message handler with reply in a
// named world, fed by the relay script of the top-level document. Every call
// goes through dispatch_page_command with the window's label and the
// calling document's address.
#pragma once

#include <memory>

#include <webkit/webkit.h>

namespace platform::gtk {

class WebViewWindow;

// Registers the handler and adds the relay and command-object scripts;
// call before any other script is added so the object exists first.
void install_command_channel(WebKitUserContentManager* manager,
                             const std::shared_ptr<WebViewWindow>& window);

}  // namespace platform::gtk
