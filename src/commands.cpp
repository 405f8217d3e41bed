/*
 * Implements the two page commands. native_info answers with a compact JSON object whose keys keep
 * their insertion order. native_notify reads the request and validates the title and body against
 * their limits. Only then does it ask the shared limiter for a slot and hand the notification to
 * the platform service, answering from the service's callback. Failures reach the page as rejected
 * JSON strings.
 */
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
void fail(platform::InvokeResolver& resolver, std::string message) {
  resolver.reject(nlohmann::json(std::move(message)));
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
  if (!request) return fail(*invoke.resolver, request.error());

  auto title = notify::validated_text(request->title, notify::TITLE_MAX, "title");
  if (!title) return fail(*invoke.resolver, title.error());
  // An empty title after validation is rejected, while an empty body is simply dropped.
  if (title->empty()) return fail(*invoke.resolver, "title is required");
  std::optional<std::string> body;
  if (request->body) {
    auto validated = notify::validated_text(*request->body, notify::BODY_MAX, "body");
    if (!validated) return fail(*invoke.resolver, validated.error());
    if (!validated->empty()) body = std::move(*validated);
  }

  auto& service = app.state<platform::NotificationService>();
  // Every validation check comes before this call, so an invalid request never reaches the
  // limiter. A refusal is a resolved reply saying not shown, not a rejection.
  if (!limiter.admit(app.clock().now())) {
    invoke.resolver->resolve(notify::to_json({false, "rate-limited"}));
    return;
  }
  platform::Notification notification;
  notification.title = std::move(*title);
  notification.body = std::move(body);
  // Answered when the daemon has taken it or failed; the slot stays used either way.
  service.show(notification, [resolver = invoke.resolver](platform::Status shown) {
    if (!shown) return fail(*resolver, "notification could not be shown: " + shown.error());
    resolver->resolve(notify::to_json({true, std::nullopt}));
  });
}

}  // namespace brisca::commands
