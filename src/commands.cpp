#include "commands.h"

#include <nlohmann/json.hpp>

#include "bridge.h"
#include "notify.h"
#include "platform/app.h"
#include "platform/services.h"
#include "platform/window.h"

namespace brisca::commands {

namespace {

// Errors reach the page as JSON strings.
void fail(platform::Invoke& invoke, std::string message) {
  invoke.resolver->reject(nlohmann::json(std::move(message)));
}

}  // namespace

std::string info_json() {
  nlohmann::ordered_json reply;
  reply["shell"] = bridge::SHELL_KIND;
  reply["bridgeVersion"] = bridge::BRIDGE_VERSION;
  reply["appVersion"] = APP_VERSION;
  reply["platform"] = bridge::PLATFORM;
  return reply.dump();
}

void native_info(platform::Invoke& invoke) { invoke.resolver->resolve(info_json()); }

void native_notify(platform::Invoke& invoke) {
  auto& app = invoke.webview.app();
  auto& limiter = app.state<notify::NotifyLimiter>();
  auto request = notify::read_request(invoke.body);
  if (!request) return fail(invoke, request.error());

  auto title = notify::validated_text(request->title, notify::TITLE_MAX, "title");
  if (!title) return fail(invoke, title.error());
  if (title->empty()) return fail(invoke, "title is required");
  std::optional<std::string> body;
  if (request->body) {
    auto validated = notify::validated_text(*request->body, notify::BODY_MAX, "body");
    if (!validated) return fail(invoke, validated.error());
    if (!validated->empty()) body = std::move(*validated);
  }

  auto& service = app.state<platform::NotificationService>();
  if (!limiter.admit(app.clock().now())) {
    invoke.resolver->resolve(notify::to_json({false, "rate-limited"}));
    return;
  }
  platform::Notification notification;
  notification.title = std::move(*title);
  notification.body = std::move(body);
  if (auto shown = service.show(notification); !shown) {
    return fail(invoke, "notification could not be shown: " + shown.error());
  }
  invoke.resolver->resolve(notify::to_json({true, std::nullopt}));
}

}  // namespace brisca::commands
