// Page commands from pages off the local asset origin, and from child frames.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "desktop_harness.h"
#include "test_handlers.h"

namespace {

using desktop::record;
using nlohmann::json;

// Settles the invoke into {value} or {error}, so a refused command becomes a recorded reply
// instead of a rejected eval.
constexpr const char* INVOKE_INFO = R"JS(
return await window.__BRISCA_IPC__.invoke('native_info', { from: 'top' })
  .then((value) => ({ value }), (error) => ({ error }));
)JS";

// Loads each address in turn in the window "main" and invokes native_info there.
desktop::ChildResult invoke_on_pages(std::vector<std::string> (*addresses)(unsigned port),
                                     context::ShellContext context) {
  return desktop::run_in_child([addresses, &context] {
    unsigned port = desktop::start_server({
        {"/plain.html", {200, "text/html", "<p>plain</p>"}},
    });
    // The addresses are built only once the server's port is known.
    auto pages = addresses(port);
    desktop::run_app(
        [pages](platform::App& app) -> platform::Status {
          auto settings = desktop::window_settings("main", pages.front());
          // Shared by the load callback and every eval reply. It holds the index of the next page
          // to visit and starts at 1, because pages.front() is the window's first address.
          auto next = std::make_shared<std::size_t>(1);
          settings.on_page_load = [pages, next, &app](platform::Window&, const url::Url& url,
                                                      platform::PageLoadEvent event) {
            if (event != platform::PageLoadEvent::Finished) return;
            desktop::eval("main", INVOKE_INFO,
                          [pages, next, &app, href = url.href()](std::string reply) {
                            record("reply " + href + " " + reply);
                            // With two pages: page 0 replies and page 1 is opened (next becomes
                            // 2); page 1 replies, 2 equals the size, and the app quits.
                            if (*next == pages.size()) {
                              desktop::quit();
                              return;
                            }
                            // Navigating fires another finished load, and that load runs the next
                            // invoke.
                            auto target = url::Url::parse(pages[(*next)++]);
                            (void)app.get_window("main")->webview().navigate(*target);
                          });
          };
          auto window = app.create_window(std::move(settings));
          if (!window) return platform::error(window.error());
          return {};
        },
        desktop::recording_handler(), std::move(context));
  });
}

// Expects both a loopback page under the program context and a data: page to get the ACL error.
TEST(RemotePage, CommandsFromOtherOriginsAreRefused) {
  auto result = invoke_on_pages(
      [](unsigned port) {
        return std::vector<std::string>{
            "http://127.0.0.1:" + std::to_string(port) + "/plain.html",
            "data:text/html,<p>data</p>",
        };
      },
      desktop::program_context());
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  auto replies = desktop::lines_with(result.lines, "reply ");
  ASSERT_EQ(replies.size(), 2u) << testing::PrintToString(result.lines);
  for (const auto& reply : replies) {
    EXPECT_TRUE(reply.ends_with(R"( {"error":"Command native_info not allowed by ACL"})")) << reply;
  }
  // The handler records a line only for a command that reaches it. No such line means neither
  // refused call got through.
  EXPECT_TRUE(desktop::lines_with(result.lines, "handler ").empty());
}

TEST(RemotePage, AChildFrameNeverPassesAsTheTopLevelPage) {
  auto result = desktop::run_in_child([] {
    // From a frame on another origin, the script checks each path to the native side. It records
    // the type each attempt yields or the name of the error it throws. It also sends requests as
    // document events and as messages posted to the parent, none of which may be handled.
    std::string frame = R"(<script>
const report = [];
const attempt = (name, fn) => {
  try { const r = fn(); report.push(name + ':' + (r === undefined ? 'undefined' : typeof r)); }
  catch (e) { report.push(name + ':' + e.name); }
};
const request = (id) => new CustomEvent('brisca-ipc:request', {
  detail: JSON.stringify({ id, cmd: 'native_info', args: { from: 'frame' } }) });
attempt('own', () => window.__BRISCA_IPC__);
attempt('init', () => window.__initRan);
attempt('handler', () => window.webkit && window.webkit.messageHandlers &&
  window.webkit.messageHandlers.brisca_ipc);
attempt('parentObject', () => parent.__BRISCA_IPC__.invoke('native_info', { from: 'frame' }));
attempt('parentDocument', () => parent.document.dispatchEvent(request(901)));
document.dispatchEvent(request(902));
parent.postMessage({ id: 903, cmd: 'native_info', args: { from: 'frame' } }, '*');
parent.postMessage({ report }, '*');
</script>)";
    // The frame comes from the other loopback name: another origin.
    unsigned port = desktop::start_server({
        {"/top.html", {200, "text/html", R"(<script>
window.frameReport = new Promise((r) => addEventListener('message', (e) => e.data.report && r(e.data.report)));
</script><iframe src="http://localhost:{PORT}/frame.html"></iframe>)"}},
        {"/frame.html", {200, "text/html", frame}},
    });
    std::string top = "http://127.0.0.1:" + std::to_string(port) + "/top.html";
    desktop::run_app(
        [top](platform::App& app) -> platform::Status {
          auto settings = desktop::window_settings("main", top);
          // The init script runs only in the main frame. The top page must see __initRan as true,
          // and the frame must see undefined.
          settings.main_frame_init_scripts = {"window.__initRan = true;"};
          settings.on_page_load = [](platform::Window&, const url::Url&,
                                     platform::PageLoadEvent event) {
            if (event != platform::PageLoadEvent::Finished) return;
            desktop::reply_and_quit("main", R"JS(
const report = await window.frameReport;
// The frame made its attempts before it reported. Messages reach the handler
// in the order they were posted, so any that got through is handled before
// this call, which is answered after it.
const own = await window.__BRISCA_IPC__.invoke('native_info', { from: 'top' });
return { report, own, init: window.__initRan === true };
)JS");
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
  // substr(6) drops the "reply " prefix.
  auto reply = json::parse(replies[0].substr(6));
  EXPECT_EQ(reply["init"], true);
  // The frame must find no IPC object, no init flag and no message handler of its own. Reaching
  // into the parent must throw SecurityError.
  EXPECT_EQ(reply["report"], json::parse(R"(["own:undefined","init:undefined","handler:undefined",
      "parentObject:SecurityError","parentDocument:SecurityError"])"));
  EXPECT_EQ(reply["own"], json::parse(R"({"got":{"from":"top"}})"));
  // Exactly one command reached the handler: the top page's own. Requests 901 to 903 from the
  // frame never arrived.
  EXPECT_EQ(desktop::lines_with(result.lines, "handler "),
            std::vector<std::string>{R"(handler native_info main {"from":"top"})"});
}

}  // namespace
