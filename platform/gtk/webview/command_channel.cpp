#include "command_channel.h"

#include <atomic>
#include <string>

#include <nlohmann/json.hpp>

#include "command_channel_scripts.h"
#include "gobject_ptr.h"
#include "main_thread.h"
#include "platform/command.h"
#include "platform/command_request.h"
#include "shared_signal.h"
#include "web_view_window.h"
#include "webkit_ref_count.h"

namespace platform::gtk {

namespace {

using nlohmann::json;

// Answers one page call with a reply envelope, a JSON text that the page
// object parses. The handler's reply text goes into it as it is, not
// rewritten; OnceResolver has checked that it is JSON. The value is made in
// the JavaScript context of the message itself; a context of its own is not
// safe there. WebKit objects are touched on the event-loop thread only, and
// only while the calling web view exists: once it has gone the call is
// cancelled. Their references are released there too.
class ScriptReply final : public OnceResolver {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context, const json& id,
              std::weak_ptr<WebViewWindow> caller)
      : reply_(retain(reply)),
        context_(retain(context)),
        id_(id.dump()),
        caller_(std::move(caller)) {}
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  ~ScriptReply() override {
    reject_if_unanswered();
    run_on_main([reply = std::move(reply_), context = std::move(context_)] {});
  }

 private:
  void deliver(bool resolved, std::string json_text) override {
    std::string envelope = R"({"id":)" + id_ +
                           (resolved ? R"(,"ok":true,"value":)" : R"(,"ok":false,"error":)") +
                           json_text + "}";
    // Copies of the references: an answer from a worker may still be on its
    // way to the loop when the destructor hands ours back.
    run_on_main(
        [reply = reply_, context = context_, caller = caller_, envelope = std::move(envelope)] {
          auto window = caller.lock();
          if (!window || !window->view()) return;
          auto value = adopt(jsc_value_new_string(context.get(), envelope.c_str()));
          webkit_script_message_reply_return_value(reply.get(), value.get());
        });
  }

  // Shared with the answers on their way to the event loop.
  std::shared_ptr<WebKitScriptMessageReply> reply_;
  std::shared_ptr<JSCContext> context_;
  std::string id_;  // as JSON
  std::weak_ptr<WebViewWindow> caller_;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& window = shared_data<WebViewWindow>(data);
  GMemoryPtr<char> text(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
  const std::string_view whole = text ? text.get() : "";
  // The relay's address of the document, a line feed, the page's request.
  const auto split = whole.find('\n');
  auto request = decode_command_request(split == std::string_view::npos ? std::string_view()
                                                                        : whole.substr(split + 1));
  auto page = split == std::string_view::npos ? std::unexpected(url::ParseError{"no address"})
                                              : url::Url::parse(whole.substr(0, split));
  auto resolver = std::make_shared<ScriptReply>(reply, jsc_value_get_context(message),
                                                request ? request->id : request.error().id,
                                                window.weak_from_this());
  if (!request || !page) {
    resolver->reject(json(MALFORMED_COMMAND_REQUEST));
    return TRUE;
  }
  CallOrigin origin{window.label(), window.label(), std::move(*page)};
  window.host().dispatch_page_command(
      window, origin, std::move(request->command),
      [&request] { return decode_command_body(std::move(*request)); }, std::move(resolver));
  return TRUE;
}

void add_script(WebKitUserContentManager* manager, const char* source, const char* world) {
  auto script =
      adopt(world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                     world, nullptr, nullptr)
                  : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                           nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace

void install_command_channel(WebKitUserContentManager* manager,
                             const std::shared_ptr<WebViewWindow>& window) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, COMMAND_HANDLER,
                                                                         COMMAND_WORLD);
  std::string signal = std::string("script-message-with-reply-received::") + COMMAND_HANDLER;
  connect_shared(manager, signal.c_str(), G_CALLBACK(on_message), window);
  add_script(manager, relay_script().c_str(), COMMAND_WORLD);
  add_script(manager, page_object_script().c_str(), nullptr);
}

}  // namespace platform::gtk
