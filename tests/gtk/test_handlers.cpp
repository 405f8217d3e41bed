#include "test_handlers.h"

#include <nlohmann/json.hpp>

#include "desktop_harness.h"
#include "platform/window.h"

namespace desktop {

platform::CommandHandler recording_handler() {
  return [](platform::Invoke& invoke) {
    using nlohmann::json;
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&invoke.body);
    json body = bytes ? json(*bytes) : std::get<json>(invoke.body);
    record("handler " + invoke.command + " " + invoke.webview.label() + " " + body.dump());
    if (invoke.command != "native_info") return false;
    if (body.is_object() && body.value("fail", false)) {
      invoke.resolver->reject(json{{"reason", "handler failed"}});
    } else {
      invoke.resolver->resolve(json{{"got", body}}.dump());
    }
    return true;
  };
}

std::vector<std::string> lines_with(const std::vector<std::string>& lines, std::string_view prefix) {
  std::vector<std::string> found;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
               [&](const std::string& line) { return line.starts_with(prefix); });
  return found;
}

}  // namespace desktop
