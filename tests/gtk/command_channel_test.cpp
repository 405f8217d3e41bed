// What any page can send down the command channel: the process survives it,
// the handler never sees it, and the channel keeps working.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "desktop_harness.h"
#include "platform/command_request.h"
#include "test_handlers.h"

namespace {

using nlohmann::json;

// The script with the size cap in its first line.
std::string with_cap(std::string_view script) {
  return "const cap = " + std::to_string(platform::MAX_COMMAND_REQUEST_BYTES) + ";\n" +
         std::string(script);
}

// Runs `script` (with the size cap) on a loopback page once it has loaded,
// with `handler` answering its calls; the script's answer is recorded under
// "reply ". A call that never settles ends the case.
desktop::ChildResult run_on_page(std::string_view script, platform::CommandHandler handler) {
  return desktop::run_in_child([script = with_cap(script), &handler] {
    unsigned port = desktop::start_server({{"/page.html", {200, "text/html", "<p>page</p>"}}});
    std::string page = "http://127.0.0.1:" + std::to_string(port) + "/page.html";
    desktop::run_app(
        [page, script](platform::App& app) -> platform::Status {
          auto settings = desktop::window_settings("main", page);
          settings.on_page_load = [script](platform::Window&, const url::Url&,
                                           platform::PageLoadEvent event) {
            if (event != platform::PageLoadEvent::Finished) return;
            desktop::reply_and_quit("main", script);
            desktop::when([] { return desktop::recorded("reply ") > 0; }, "every call to settle",
                          [] {});
          };
          auto window = app.create_window(std::move(settings));
          if (!window) return platform::error(window.error());
          return {};
        },
        handler, desktop::context_granting_loopback());
  });
}

// Dispatches raw request texts as the relay receives them, then makes one
// proper call. Requests are answered in the order they are posted, so once
// that call is answered every earlier request has been. `cap` is the size cap.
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
// Exactly the cap in UTF-16 units passes the relay, and is refused natively
// when its UTF-8 bytes are more; one unit over is dropped.
const fill = (id, text) => '{"id":' + id + ',"cmd":"native_unknown","args":"' + text + '"}';
const sized = (id, units, unit) => fill(id, unit.repeat(units - fill(id, '').length));
send(sized(106, cap, 'x'));
send(sized(107, cap, '\u00e9'));
send(sized(108, cap + 1, 'x'));
const own = await window.__BRISCA_IPC__.invoke('native_info', { after: 'requests' })
  .then((value) => ({ value }), (error) => ({ error }));
const big = await window.__BRISCA_IPC__.invoke('native_info', 'x'.repeat(2 * 1024 * 1024))
  .then((value) => ({ value }), (error) => ({ error }));
return { replies: replies.filter((r) => r.id !== 1), own, big };
)JS";

TEST(CommandChannel, HostileRequestsAreRefusedAndTheWindowKeepsWorking) {
  auto result = run_on_page(HOSTILE_REQUESTS, desktop::recording_handler());
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  auto replies = desktop::lines_with(result.lines, "reply ");
  ASSERT_EQ(replies.size(), 1u) << testing::PrintToString(result.lines);
  auto reply = json::parse(replies[0].substr(6));
  // The requests over the cap in UTF-16 units are dropped in the page; the
  // others are answered, by their id where it could be read before the fault.
  EXPECT_EQ(reply["replies"], json::parse(R"([
      {"id":null,"ok":false,"error":"malformed command request"},
      {"id":101,"ok":false,"error":"malformed command request"},
      {"id":102,"ok":false,"error":"malformed command request"},
      {"id":103,"ok":false,"error":"malformed command request"},
      {"id":104,"ok":false,"error":"malformed command request"},
      {"id":null,"ok":false,"error":"malformed command request"},
      {"id":106,"ok":false,"error":"Command native_unknown not allowed by ACL"},
      {"id":null,"ok":false,"error":"malformed command request"}])"));
  EXPECT_EQ(reply["own"], json::parse(R"({"value":{"got":{"after":"requests"}}})"));
  EXPECT_EQ(reply["big"], json::parse(R"({"error":"malformed command request"})"));
  EXPECT_EQ(desktop::lines_with(result.lines, "handler "),
            std::vector<std::string>{R"(handler native_info main {"after":"requests"})"});
}

// Calls whose request text is exactly the cap in UTF-8 bytes, and one byte
// over it, in ASCII and in two-byte characters; then one whose answer is a
// script. Ids run 1, 2, … in a fresh document. `sent` holds the sizes of the
// requests that reached the relay.
constexpr const char* EDGE_CALLS = R"JS(
const sent = [];
addEventListener('brisca-ipc:request', (e) => sent.push(new TextEncoder().encode(e.detail).length), true);
const call = (args) => window.__BRISCA_IPC__.invoke('native_info', args)
  .then((value) => ({ value }), (error) => ({ error }));
const frame = (id) => JSON.stringify({ id, cmd: 'native_info', args: '' }).length;
const ascii = (id, bytes) => 'x'.repeat(bytes - frame(id));
const twoByte = (id, bytes) => {
  const fill = bytes - frame(id);
  return '\u00e9'.repeat(fill >> 1) + 'x'.repeat(fill & 1);
};
return {
  ascii: [await call(ascii(1, cap)), await call(ascii(2, cap + 1))],
  twoByte: [await call(twoByte(3, cap)), await call(twoByte(4, cap + 1))],
  script: await call({ reply: 'window.ran = true' }),
  ran: window.ran === true,
  sent,
};
)JS";

TEST(CommandChannel, EveryCallSettlesAtTheSizeCapAndWithAnAnswerThatIsNotJson) {
  // {"ok":true}, or the text under "reply" as it is.
  auto result = run_on_page(EDGE_CALLS, [](platform::Invoke& invoke) {
    const auto& args = std::get<json>(invoke.body);
    invoke.resolver->resolve(args.is_object() ? args.value("reply", "") : R"({"ok":true})");
    return true;
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  auto replies = desktop::lines_with(result.lines, "reply ");
  ASSERT_EQ(replies.size(), 1u) << testing::PrintToString(result.lines);
  auto reply = json::parse(replies[0].substr(6));
  const json at_cap = json::parse(R"({"value":{"ok":true}})");
  const json over_cap = json::parse(R"({"error":"malformed command request"})");
  EXPECT_EQ(reply["ascii"], json::array({at_cap, over_cap}));
  EXPECT_EQ(reply["twoByte"], json::array({at_cap, over_cap}));
  EXPECT_EQ(reply["script"],
            json::parse(R"({"error":"the command answered with malformed JSON"})"));
  EXPECT_EQ(reply["ran"], false);
  const auto cap = platform::MAX_COMMAND_REQUEST_BYTES;
  EXPECT_EQ(reply["sent"].size(), 3u);
  EXPECT_EQ(reply["sent"][0], cap);
  EXPECT_EQ(reply["sent"][1], cap);
}

// Ids start again at 1 in every document: the first call of the second page
// has the id of the first page's kept call, which is answered late.
TEST(CommandChannel, ALateAnswerNeverSettlesACallOfTheNextPage) {
  auto result = desktop::run_in_child([] {
    unsigned port = desktop::start_server({{"/page.html", {200, "text/html", "<p>page</p>"}}});
    std::string page = "http://127.0.0.1:" + std::to_string(port) + "/page.html";
    static std::vector<std::shared_ptr<platform::InvokeResolver>> kept;
    desktop::run_app(
        [page](platform::App& app) -> platform::Status {
          auto settings = desktop::window_settings("main", page + "?n=1");
          settings.on_page_load = [&app, page](platform::Window&, const url::Url& url,
                                               platform::PageLoadEvent event) {
            if (event != platform::PageLoadEvent::Finished) return;
            desktop::eval("main",
                          "window.call = window.__BRISCA_IPC__.invoke('native_info', {});"
                          "return 0;",
                          [](std::string) {});
            if (url.query() == "n=1") {
              desktop::when([] { return kept.size() == 1; }, "the first page's call",
                            [&app, page] {
                              (void)app.get_window("main")->webview().navigate(
                                  *url::Url::parse(page + "?n=2"));
                            });
              return;
            }
            desktop::when([] { return kept.size() == 2; }, "the second page's call",
                          [] {
                            kept[0]->resolve(R"({"for":"the first page"})");
                            kept[1]->resolve(R"({"for":"the second page"})");
                            desktop::reply_and_quit("main",
                                                    "return [location.search, await window.call];");
                          });
          };
          auto window = app.create_window(std::move(settings));
          if (!window) return platform::error(window.error());
          return {};
        },
        [](platform::Invoke& invoke) {
          kept.push_back(invoke.resolver);
          return true;
        },
        desktop::context_granting_loopback());
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  auto replies = desktop::lines_with(result.lines, "reply ");
  ASSERT_EQ(replies.size(), 1u) << testing::PrintToString(result.lines);
  EXPECT_EQ(json::parse(replies[0].substr(6)),
            json::parse(R"(["?n=2",{"for":"the second page"}])"));
}

}  // namespace
