#include "platform/command.h"

#include <fmt/format.h>

#include "platform/local_assets.h"

namespace platform {

void dispatch_page_command(const context::AccessTable& access, const CommandHandler& handler,
                           WebView& webview, const CallOrigin& origin, std::string command,
                           InvokeBody body, std::shared_ptr<InvokeResolver> resolver) {
  dispatch_page_command(
      access, handler, webview, origin, std::move(command),
      [&body]() -> Result<InvokeBody> { return std::move(body); }, std::move(resolver));
}

void dispatch_page_command(const context::AccessTable& access, const CommandHandler& handler,
                           WebView& webview, const CallOrigin& origin, std::string command,
                           const BodyReader& read_body, std::shared_ptr<InvokeResolver> resolver) {
  context::CallingPage page;
  if (is_local_asset_url(origin.page)) {
    page.local = true;
  } else {
    page.address = origin.page;
  }
  auto admitted = access.check(command, origin.window_label, origin.webview_label, page);
  if (!admitted) {
    resolver->reject(admitted.error());
    return;
  }
  auto body = read_body();
  if (!body) {
    resolver->reject(body.error());
    return;
  }
  Invoke invoke{command, std::move(*body), webview, std::move(*admitted), resolver};
  if (!handler || !handler(invoke)) {
    resolver->reject(fmt::format("Command {} not found", command));
  }
}

}  // namespace platform
