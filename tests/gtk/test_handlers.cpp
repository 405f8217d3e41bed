/*
 * Gives the desktop tests' child processes a command handler that records each call and answers
 * only native_info, and a context that adds a loopback grant for native_info. It also gives a
 * prefix filter over the recorded lines.
 */
#include "test_handlers.h"

#include <nlohmann/json.hpp>

#include "desktop_harness.h"
#include "platform/window.h"
#include "url/label_pattern.h"
#include "url/url_pattern.h"

namespace desktop {

platform::CommandHandler recording_handler() {
  return [](platform::Invoke& invoke) {
    using nlohmann::json;
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&invoke.body);
    // A byte body becomes a JSON array of numbers, so bytes 1, 2, 255 are recorded and echoed as
    // [1,2,255].
    json body = bytes ? json(*bytes) : std::get<json>(invoke.body);
    record("handler " + invoke.command + " " + invoke.webview.label() + " " + body.dump());
    // The call was already recorded above, so declined commands still show in the log.
    if (invoke.command != "native_info") return false;
    if (body.is_object() && body.value("fail", false)) {
      invoke.resolver->reject(json{{"reason", "handler failed"}});
    } else {
      // resolve takes text, so the answer is dumped here, while reject takes JSON directly.
      invoke.resolver->resolve(json{{"got", body}}.dump());
    }
    return true;
  };
}

context::ShellContext context_granting_loopback() {
  auto context = program_context();
  url::UrlPatternInit init;
  init.protocol = "http";
  init.hostname = "127.0.0.1";
  init.pathname = "*";
  auto pattern = url::UrlPattern::parse(init);
  context::AccessEntry entry{context::RemotePage{"http://127.0.0.1:*/*", *pattern},
                             {*url::LabelPattern::compile("main")},
                             {},
                             std::nullopt};
  context.access_table.allowed_commands["native_info"].push_back(std::move(entry));
  return context;
}

std::vector<std::string> lines_with(const std::vector<std::string>& lines,
                                    std::string_view prefix) {
  std::vector<std::string> found;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
               [&](const std::string& line) { return line.starts_with(prefix); });
  return found;
}

}  // namespace desktop
