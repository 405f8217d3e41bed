// The page command channel: pages call invoke(name, args); every call passes
// the access check before it reaches the application's command handler.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/access_table.h"
#include "platform/command_request.h"
#include "platform/result.h"

namespace platform {

class WebView;

// The page-side command object: `window.__BRISCA_IPC__.invoke(name, args)`
// returns a promise; an ArrayBuffer or typed array as args is a byte payload.
// Present in the top-level document only.
inline constexpr std::string_view PAGE_COMMAND_OBJECT = "__BRISCA_IPC__";

// Answered once, at once or later. An answer reaches the page on the
// event-loop thread: before the call returns when made there, else on a later
// turn of the loop. Once the calling web view has gone away (its window
// closed) the call is cancelled: answers are dropped and touch nothing.
// Only the first answer counts; later ones are ignored. A call whose last
// resolver is released unanswered is rejected with UNANSWERED_COMMAND.
class InvokeResolver {
 public:
  virtual ~InvokeResolver() = default;
  // Any thread; the page's promise resolves with the parsed value of this
  // JSON text, or rejects with MALFORMED_COMMAND_REPLY when it is not JSON.
  virtual void resolve(std::string json_text) = 0;
  // Any thread; the page's promise rejects with this value.
  virtual void reject(nlohmann::json error) = 0;
};

inline constexpr std::string_view UNANSWERED_COMMAND = "the command was not answered";
inline constexpr std::string_view MALFORMED_COMMAND_REPLY =
    "the command answered with malformed JSON";

// What both backends hand to the handler: keeps the rules above and leaves
// the delivery to the backend.
class OnceResolver : public InvokeResolver {
 public:
  void resolve(std::string json_text) final;
  void reject(nlohmann::json error) final;

 protected:
  // The backend's destructor calls this first, while what deliver uses is
  // still there.
  void reject_if_unanswered();
  // At most once, from the thread of the answer. `json_text` is the
  // handler's reply text, known to be JSON, or the error value written as JSON.
  virtual void deliver(bool resolved, std::string json_text) = 0;

 private:
  std::atomic<bool> answered_{false};
};

struct Invoke {
  std::string command;
  InvokeBody body;
  // Only while the handler runs: a later answer keeps the label and finds
  // the window again with App::get_window.
  WebView& webview;
  // The entries that admitted the call; a handler that grants by entry reads
  // them, the program's own handlers decide by command alone.
  std::vector<const context::AccessEntry*> acl;
  std::shared_ptr<InvokeResolver> resolver;
};

// Called on the event-loop thread. true: the handler knows the command and
// has answered it or keeps the resolver to answer later.
using CommandHandler = std::function<bool(Invoke& invoke)>;

// Where a call came from, as the channel knows it.
struct CallOrigin {
  std::string window_label;
  std::string webview_label;
  url::Url page;  // the calling top-level document's address
};

// The one dispatch both backends use: the access check, then the handler;
// a refusal and an unknown command reject the page's promise. On the
// event-loop thread; the handler has run when this returns.
void dispatch_page_command(const context::AccessTable& access, const CommandHandler& handler,
                           WebView& webview, const CallOrigin& origin, std::string command,
                           InvokeBody body, std::shared_ptr<InvokeResolver> resolver);

// The same for a body that a page sent as text: it is read only once the
// access check has admitted the call; one that cannot be read rejects it.
// On the event-loop thread, like the other.
using BodyReader = std::function<Result<InvokeBody>()>;
void dispatch_page_command(const context::AccessTable& access, const CommandHandler& handler,
                           WebView& webview, const CallOrigin& origin, std::string command,
                           const BodyReader& read_body, std::shared_ptr<InvokeResolver> resolver);

}  // namespace platform
