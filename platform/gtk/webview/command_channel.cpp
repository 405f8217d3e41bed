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
// Replies keep the member order the command wrote.
using nlohmann::ordered_json;

std::string dump(const ordered_json& value) {
  return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Answers one page call. The reply value is made in the JavaScript context
// of the message itself; a context of its own is not safe there. WebKit
// objects are touched on the event-loop thread only, and only while the
// calling web view exists: once it has gone the call is cancelled. Their
// references are released there too.
class ScriptReply final : public InvokeResolver {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context, json id,
              std::weak_ptr<WebViewWindow> caller)
      : reply_(retain(reply)),
        context_(retain(context)),
        id_(std::move(id)),
        caller_(std::move(caller)) {}

  ~ScriptReply() override {
    if (!answered_.exchange(true)) {
      send(false, json("the command was not answered"));
    }
    run_on_main([reply = std::move(reply_), context = std::move(context_)] {});
  }

  void resolve(std::string json_text) override {
    if (answered_.exchange(true)) return;
    auto value = ordered_json::parse(json_text, nullptr, false);
    if (value.is_discarded()) {
      send(false, json("the command answered with malformed JSON"));
    } else {
      send(true, std::move(value));
    }
  }

  void reject(json error) override {
    if (answered_.exchange(true)) return;
    send(false, error);  // converted to the ordered form, so copied either way
  }

 private:
  void send(bool ok, ordered_json value) {
    ordered_json envelope{{"id", id_}, {"ok", ok}, {ok ? "value" : "error", std::move(value)}};
    // Copies of the references: an answer from a worker may still be on its
    // way to the loop when the destructor hands ours back.
    run_on_main([reply = reply_, context = context_, caller = caller_, text = dump(envelope)] {
      auto window = caller.lock();
      if (!window || !window->view()) return;
      auto value = adopt(jsc_value_new_string(context.get(), text.c_str()));
      webkit_script_message_reply_return_value(reply.get(), value.get());
    });
  }

  // Shared with the answers on their way to the event loop.
  std::shared_ptr<WebKitScriptMessageReply> reply_;
  std::shared_ptr<JSCContext> context_;
  json id_;
  std::weak_ptr<WebViewWindow> caller_;
  std::atomic<bool> answered_{false};
};

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  auto value = adopt(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  GMemoryPtr<char> text(jsc_value_to_string(value.get()));
  return std::string(text.get());
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& window = shared_data<WebViewWindow>(data);
  const std::string request_text =
      jsc_value_is_object(message) ? string_property(message, "request").value_or("") : "";
  auto href = jsc_value_is_object(message) ? string_property(message, "href") : std::nullopt;
  // The decoded request reads request_text again for the body.
  auto request = decode_command_request(request_text);
  auto page = href ? url::Url::parse(*href) : std::unexpected(url::ParseError{"no address"});
  if (!request || !page) {
    auto id = request ? request->id : request.error().id;
    ScriptReply(reply, jsc_value_get_context(message), std::move(id), window.weak_from_this())
        .reject(json(MALFORMED_COMMAND_REQUEST));
    return TRUE;
  }
  auto resolver = std::make_shared<ScriptReply>(reply, jsc_value_get_context(message), request->id,
                                                window.weak_from_this());
  CallOrigin origin{window.label(), window.label(), std::move(*page)};
  window.host().dispatch_page_command(
      window, origin, request->command, [&request] { return decode_command_body(*request); },
      resolver);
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
