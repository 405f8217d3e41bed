// What any page can send down the command channel: the process survives it,
// the handler never sees it, and the channel keeps working.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "desktop_harness.h"
#include "test_handlers.h"

namespace {

using nlohmann::json;

// Dispatches raw request texts as the relay receives them, then makes one
// proper call.
constexpr const char* HOSTILE_REQUESTS = R"JS(
const replies = [];
document.addEventListener('brisca-ipc:reply', (e) => replies.push(JSON.parse(e.detail)));
const send = (detail) => document.dispatchEvent(new CustomEvent('brisca-ipc:request', { detail }));
const deep = (n) => '['.repeat(n) + ']'.repeat(n);
send('{"id":' + deep(50000) + ',"cmd":"native_info"}');
send('{"id":101,"cmd":"native_info","args":' + deep(50000) + '}');
send('{"id":102,"cmd":"native_info","args":' + '{"a":'.repeat(50000) + '1' + '}'.repeat(50000) + '}');
send('{"id":103,"cmd":{"length":11},"args":{}}');
send('{"id":104,"cmd":"native_info","args":{"a":1}');
send('{"id":105,"cmd":"native_info","args":"' + 'x'.repeat(2 * 1024 * 1024) + '"}');
send('{"id":"' + 'i'.repeat(65) + '","cmd":"native_info"}');
await new Promise((r) => setTimeout(r, 1000));
const own = await window.__BRISCA_IPC__.invoke('native_info', { after: 'requests' })
  .then((value) => ({ value }), (error) => ({ error }));
const big = await window.__BRISCA_IPC__.invoke('native_info', 'x'.repeat(2 * 1024 * 1024))
  .then((value) => ({ value }), (error) => ({ error }));
return { replies: replies.filter((r) => r.id !== 1), own, big };
)JS";

TEST(CommandChannel, HostileRequestsAreRefusedAndTheWindowKeepsWorking) {
  auto result = desktop::run_in_child([] {
    unsigned port = desktop::start_server({{"/page.html", {200, "text/html", "<p>page</p>"}}});
    std::string page = "http://127.0.0.1:" + std::to_string(port) + "/page.html";
    desktop::run_app(
        [page](platform::App& app) -> platform::Status {
          auto settings = desktop::window_settings("main", page);
          settings.on_page_load = [](platform::Window&, const url::Url&,
                                     platform::PageLoadEvent event) {
            if (event != platform::PageLoadEvent::Finished) return;
            desktop::reply_and_quit("main", HOSTILE_REQUESTS);
          };
          auto window = app.create_window(std::move(settings));
          if (!window) return platform::error(window.error());
          return {};
        },
        desktop::recording_handler(), desktop::context_granting_loopback());
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  auto replies = desktop::lines_with(result.lines, "reply ");
  ASSERT_EQ(replies.size(), 1u) << testing::PrintToString(result.lines);
  auto reply = json::parse(replies[0].substr(6));
  // The over-long request is dropped in the page; the others are answered,
  // by their id where it could be read before the fault.
  EXPECT_EQ(reply["replies"], json::parse(R"([
      {"id":null,"ok":false,"error":"malformed command request"},
      {"id":101,"ok":false,"error":"malformed command request"},
      {"id":102,"ok":false,"error":"malformed command request"},
      {"id":103,"ok":false,"error":"malformed command request"},
      {"id":104,"ok":false,"error":"malformed command request"},
      {"id":null,"ok":false,"error":"malformed command request"}])"));
  EXPECT_EQ(reply["own"], json::parse(R"({"value":{"got":{"after":"requests"}}})"));
  EXPECT_EQ(reply["big"], json::parse(R"({"error":"malformed command request"})"));
  EXPECT_EQ(desktop::lines_with(result.lines, "handler "),
            std::vector<std::string>{R"(handler native_info main {"after":"requests"})"});
}

}  // namespace
