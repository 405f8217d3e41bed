/*
 * Settles page command calls and routes them. Dispatch checks the command against the access table
 * for the calling window, webview and page. It reads the body only once access is granted, then
 * hands an Invoke to the handler. OnceResolver lets only the first answer reach the page.
 */
#include "platform/command.h"

#include <fmt/format.h>

#include "platform/local_assets.h"

namespace platform {

void OnceResolver::resolve(std::string json_text) {
  // The page could not read such a reply, and its call would never settle.
  if (!nlohmann::json::accept(json_text)) return reject(nlohmann::json(MALFORMED_COMMAND_REPLY));
  // exchange sets the flag and returns its old value, so only the first resolve or reject
  // delivers; later calls are dropped.
  if (!answered_.exchange(true)) deliver(true, std::move(json_text));
}

void OnceResolver::reject(nlohmann::json error) {
  // A text that is not UTF-8 still reaches the page, marked where it breaks.
  if (!answered_.exchange(true))
    deliver(false, error.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void OnceResolver::reject_if_unanswered() { reject(nlohmann::json(UNANSWERED_COMMAND)); }

void dispatch_page_command(const context::AccessTable& access, const CommandHandler& handler,
                           WebView& webview, const CallOrigin& origin, std::string command,
                           InvokeBody body, std::shared_ptr<InvokeResolver> resolver) {
  // The lambda borrows body by reference, which holds because the other overload calls the reader
  // before it returns.
  dispatch_page_command(
      access, handler, webview, origin, std::move(command),
      [&body]() -> Result<InvokeBody> { return std::move(body); }, std::move(resolver));
}

void dispatch_page_command(const context::AccessTable& access, const CommandHandler& handler,
                           WebView& webview, const CallOrigin& origin, std::string command,
                           const BodyReader& read_body, std::shared_ptr<InvokeResolver> resolver) {
  context::CallingPage page;
  // Pages served from local assets are checked as local rather than by their address.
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
  // A missing handler and one that returns false both end in a "not found" rejection.
  if (!handler || !handler(invoke)) {
    resolver->reject(fmt::format("Command {} not found", command));
  }
}

}  // namespace platform
