// The navigation, new-window and page-load handlers in a real web view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

#include <gtk/gtk.h>

#include "desktop_harness.h"
#include "platform/local_assets.h"
#include "test_handlers.h"

namespace {

using desktop::record;

std::string loopback(unsigned port, std::string_view path) {
  return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}

// The window on the server's /product.html, recording every navigation,
// new-window request and page-load event; `loaded` runs once the product
// page finished.
platform::WindowSettings recording_product_window(unsigned port, std::function<void()> loaded) {
  auto settings = desktop::window_settings("main", loopback(port, "/product.html"));
  settings.on_navigation = [](const url::Url& target) {
    record("navigate " + target.href());
    return target.scheme() != "about";
  };
  settings.on_new_window = [](url::Url target, const platform::NewWindowFeatures&) {
    record("new-window " + target.href());
    return platform::NewWindowResponse::Deny;
  };
  settings.on_page_load = [loaded = std::move(loaded)](platform::Window&, const url::Url& url,
                                                       platform::PageLoadEvent event) {
    record(std::string(platform::page_load_event_name(event)) + " " + url.href());
    if (event == platform::PageLoadEvent::Finished && url.path() == "/product.html") loaded();
  };
  return settings;
}

void record_windows() {
  auto* application = GTK_APPLICATION(g_application_get_default());
  record("windows " + std::to_string(g_list_length(gtk_application_get_windows(application))));
}

// Once the window has no load in flight: a load that a judgement let
// through has started by the time a page script answers, so one round trip
// comes first.
void when_still(std::function<void()> then) {
  desktop::eval("main", "return 0;", [then = std::move(then)](std::string) {
    desktop::when([] { return !webkit_web_view_is_loading(desktop::web_view("main")); },
                  "the window's load to end", then);
  });
}

// Once the window is still, records the page script's answer after `prefix`
// and ends the case.
void record_when_still(std::string script, std::string prefix) {
  when_still([script = std::move(script), prefix = std::move(prefix)] {
    desktop::eval("main", script, [prefix](std::string answer) {
      record(prefix + answer);
      desktop::quit();
    });
  });
}

// A real Ctrl+click on the link that covers the page; once its request has
// reached the handler, a request that the handler loads in place.
void ctrl_click_then_open_in_place() {
  g_spawn_command_line_sync(
      "xdotool search --name ^main$ windowactivate --sync %1 "
      "mousemove --window %1 200 200 keydown ctrl click 1 keyup ctrl",
      nullptr, nullptr, nullptr, nullptr);
  desktop::when([] { return desktop::recorded("new-window ") == 4; }, "the Ctrl+click's request",
                [] { desktop::eval("main", "window.open('/in-place');", [](std::string) {}); });
}

TEST(Navigation, NewWindowRequestsReachTheHandlerAndOpenNothing) {
  auto result = desktop::run_in_child([] {
    unsigned port = desktop::start_server({
        {"/in-place", {200, "text/html", "in place"}},
        {"/opener.html",
         {200, "text/html",
          R"(<a id="blank" href="/blank-target" target="_blank">new</a>
<a id="plain" href="/ctrl-target" style="position:fixed;inset:0">plain</a>)"}},
    });
    desktop::run_app([port](platform::App& app) -> platform::Status {
      auto settings = desktop::window_settings("main", loopback(port, "/opener.html"));
      settings.on_new_window = [&app](url::Url target, const platform::NewWindowFeatures&) {
        record("new-window " + target.href());
        // As the shell does for an allowed target: load it in place, at once.
        if (target.path() == "/in-place") {
          auto loaded = app.get_window("main")->webview().navigate(target);
          record(loaded ? "loaded in place" : "not loaded: " + loaded.error());
        }
        return platform::NewWindowResponse::Deny;
      };
      settings.on_page_load = [](platform::Window&, const url::Url& url,
                                 platform::PageLoadEvent event) {
        record(std::string(platform::page_load_event_name(event)) + " " + url.href());
        if (event != platform::PageLoadEvent::Finished) return;
        if (url.path() == "/in-place") {
          // Where the window is and how many windows there are.
          desktop::eval("main", "return location.pathname;", [](std::string path) {
            record("path " + path);
            record_windows();
            desktop::quit();
          });
          return;
        }
        desktop::eval("main", R"JS(
window.open('/popup');
window.open();
document.getElementById('blank').click();
)JS",
                      [](std::string) { ctrl_click_then_open_in_place(); });
      };
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  auto base = std::string("new-window http://127.0.0.1:");
  // A script run by the shell counts as the user's doing, so even a bare
  // window.open(), which carries no Referer, reaches the handler.
  auto requests = desktop::lines_with(result.lines, "new-window ");
  ASSERT_EQ(requests.size(), 5u) << testing::PrintToString(result.lines);
  EXPECT_TRUE(requests[0].starts_with(base) && requests[0].ends_with("/popup")) << requests[0];
  EXPECT_EQ(requests[1], "new-window about:blank");
  EXPECT_TRUE(requests[2].starts_with(base) && requests[2].ends_with("/blank-target"))
      << requests[2];
  EXPECT_TRUE(requests[3].starts_with(base) && requests[3].ends_with("/ctrl-target"))
      << requests[3];
  EXPECT_TRUE(requests[4].starts_with(base) && requests[4].ends_with("/in-place")) << requests[4];
  EXPECT_EQ(desktop::lines_with(result.lines, "loaded "),
            std::vector<std::string>{"loaded in place"});
  EXPECT_EQ(desktop::lines_with(result.lines, "path "),
            std::vector<std::string>{R"(path "/in-place")"});
  EXPECT_EQ(desktop::lines_with(result.lines, "windows "), std::vector<std::string>{"windows 1"});
  EXPECT_EQ(desktop::lines_with(result.lines, "Started ").size(), 2u);
}

// Starts on /start.html; a worker sends the window to /redirect (302 to
// /target.html); that page goes on to /page2.html by itself; then a worker
// sends the window to /blocked.html, which the handler refuses. The handler
// judges each main-frame load once its response names the frame, so it sees
// where a redirect ends, and a refused load reports no page-load event.
TEST(Navigation, RedirectTargetsReachTheHandlerAndARefusalCancels) {
  auto result = desktop::run_in_child([] {
    unsigned port = desktop::start_server({
        {"/start.html", {200, "text/html", "start"}},
        {"/redirect", {302, "text/plain", "", "http://127.0.0.1:{PORT}/target.html"}},
        {"/target.html", {200, "text/html", "target"}},
        {"/page2.html", {200, "text/html", "page2"}},
        {"/blocked.html", {200, "text/html", "blocked"}},
    });
    desktop::run_app([port](platform::App& app) -> platform::Status {
      auto settings = desktop::window_settings("main", loopback(port, "/start.html"));
      settings.on_navigation = [](const url::Url& target) {
        record("navigate " + std::string(target.path()));
        return target.path() != "/blocked.html";
      };
      settings.on_page_load = [&app, port](platform::Window&, const url::Url& url,
                                           platform::PageLoadEvent event) {
        record(std::string(platform::page_load_event_name(event)) + " " + std::string(url.path()));
        if (event != platform::PageLoadEvent::Finished) return;
        auto go = [&app](std::string address) {
          app.spawn([&app, address] {
            auto window = app.get_window("main");
            auto status = window->webview().navigate(*url::Url::parse(address));
            record(status ? "sent" : "not sent: " + status.error());
          });
        };
        if (url.path() == "/start.html") go(loopback(port, "/redirect"));
        if (url.path() == "/target.html") {
          desktop::eval("main", "location.assign('/page2.html');", [](std::string) {});
        }
        if (url.path() == "/page2.html") {
          go(loopback(port, "/blocked.html"));
          // Once the handler has refused it and the refused load has ended.
          desktop::when(
              [] {
                return desktop::recorded("navigate /blocked.html") == 1 &&
                       !webkit_web_view_is_loading(desktop::web_view("main"));
              },
              "the refusal of /blocked.html",
              [] {
                record(std::string("stays ") + webkit_web_view_get_uri(desktop::web_view("main")));
                desktop::quit();
              });
        }
      };
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(desktop::lines_with(result.lines, "navigate "),
            (std::vector<std::string>{"navigate /start.html", "navigate /target.html",
                                      "navigate /page2.html", "navigate /blocked.html"}));
  EXPECT_EQ(desktop::lines_with(result.lines, "Started "),
            (std::vector<std::string>{"Started /start.html", "Started /redirect",
                                      "Started /page2.html"}));
  EXPECT_EQ(desktop::lines_with(result.lines, "Finished "),
            (std::vector<std::string>{"Finished /start.html", "Finished /target.html",
                                      "Finished /page2.html"}));
  auto stays = desktop::lines_with(result.lines, "stays ");
  ASSERT_EQ(stays.size(), 1u);
  EXPECT_TRUE(stays[0].ends_with("/page2.html")) << stays[0];
}

}  // namespace

namespace {

// Each frame of another origin tries one way out of its frame.
constexpr const char* FRAME_PAGE =
    R"HTML(<a id="blank" href="http://127.0.0.1:{PORT}/frame-blank" target="_blank">b</a>
<script>
const to = new URLSearchParams(location.search).get('to');
const targets = {
  asset: 'http://{ASSET}/index.html?reason=browser-sign-in',
  scheme: 'brisca-asset://localhost/index.html?reason=browser-sign-in',
  next: '/next.html',
  mail: 'mailto:dispatch@example.com',
};
setTimeout(() => {
  if (to === 'open') {
    window.open('http://127.0.0.1:{PORT}/frame-popup');
    window.open();
    document.getElementById('blank').click();
  } else {
    location.href = targets[to];
  }
}, 200);
</script>)HTML";

std::string with_asset_host(std::string text) {
  const std::string placeholder = "{ASSET}";
  text.replace(text.find(placeholder), placeholder.size(), platform::local_asset_host());
  return text;
}

// The requests the frames of FRAME_PAGE make of the program, each seen at
// its last step: the two http asset loads never get an answer from the
// network, the start page on its scheme answers in its frame.
bool every_frame_has_asked() {
  struct Asked {
    const char* kind;
    const char* ending;
    std::size_t count;
  };
  static const Asked ASKED[] = {
      {"navigation", "/index.html?reason=browser-sign-in", 3},
      {"response", "brisca-asset://localhost/index.html?reason=browser-sign-in", 1},
      {"navigation", "mailto:dispatch@example.com", 1},
      {"create", "/frame-popup", 1},
      {"create", "", 2},
      {"new-window", "/frame-blank", 1},
  };
  return std::all_of(std::begin(ASKED), std::end(ASKED), [](const Asked& asked) {
    return desktop::requests(asked.kind, asked.ending) >= asked.count;
  });
}

}  // namespace

// A product page with frames of another origin, one of them sandboxed
// without top navigation: none of their navigations or new-window requests
// reaches the window's handlers, the window stays on its page, and a frame's
// ordinary navigation loads inside the frame.
TEST(Navigation, ChildFramesStayInTheirFrames) {
  auto result = desktop::run_in_child([] {
    unsigned port = desktop::start_server({
        {"/product.html", {200, "text/html", R"HTML(<p>product</p>
<script>window.__messages = []; addEventListener('message', (e) => __messages.push(String(e.data)));</script>
<iframe src="http://localhost:{PORT}/frame.html?to=asset"></iframe>
<iframe sandbox="allow-scripts" src="http://localhost:{PORT}/frame.html?to=asset"></iframe>
<iframe src="http://localhost:{PORT}/frame.html?to=scheme"></iframe>
<iframe src="http://localhost:{PORT}/frame.html?to=next"></iframe>
<iframe src="http://localhost:{PORT}/frame.html?to=mail"></iframe>
<iframe src="http://localhost:{PORT}/frame.html?to=open"></iframe>)HTML"}},
        {"/frame.html", {200, "text/html", with_asset_host(FRAME_PAGE)}},
        {"/next.html",
         {200, "text/html", "<script>parent.postMessage('next loaded', '*')</script>"}},
    });
    desktop::run_app([port](platform::App& app) -> platform::Status {
      desktop::watch_requests();
      auto settings = recording_product_window(port, [] {
        // Every frame's attempt has been put to the program and answered,
        // and the ordinary navigation's page has spoken.
        desktop::when(every_frame_has_asked, "every frame's attempt", [] {
          desktop::when_page("main", "return window.__messages.includes('next loaded');",
                             "the next page in its frame", [] {
                               desktop::eval(
                                   "main",
                                   "return location.pathname + ' ' + window.__messages.join(',');",
                                   [](std::string state) {
                                     record("state " + state);
                                     record_windows();
                                     desktop::quit();
                                   });
                             });
        });
      });
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  auto navigations = desktop::lines_with(result.lines, "navigate ");
  ASSERT_EQ(navigations.size(), 1u) << testing::PrintToString(result.lines);
  EXPECT_TRUE(navigations[0].ends_with("/product.html")) << navigations[0];
  EXPECT_EQ(desktop::lines_with(result.lines, "new-window "), std::vector<std::string>{});
  EXPECT_EQ(desktop::lines_with(result.lines, "state "),
            std::vector<std::string>{R"(state "/product.html next loaded")"});
  EXPECT_EQ(desktop::lines_with(result.lines, "windows "), std::vector<std::string>{"windows 1"});
}

// Loads of the main frame that end without a response still reach the
// handler; the main frame's own load of the http asset address moves onto
// the custom scheme; and the custom scheme answers only on its one host.
TEST(Navigation, MainFrameLoadsWithoutAResponseReachTheHandler) {
  auto result = desktop::run_in_child([] {
    unsigned port = desktop::start_server({{"/page.html", {200, "text/html", "<p>page</p>"}}});
    desktop::run_app([port](platform::App& app) -> platform::Status {
      auto settings = desktop::window_settings("main", loopback(port, "/page.html"));
      // The custom scheme's other host may load, to show that nothing answers there.
      settings.in_place_targets.sites.push_back({"brisca-asset", "elsewhere"});
      settings.on_navigation = [mails = 0](const url::Url& target) mutable {
        record("navigate " + target.href());
        if (target.scheme() != "mailto") return true;
        // Refused, and judged again the second time; then the page sends
        // itself to the http asset address.
        auto next = ++mails == 1
                        ? std::string("location.href = 'mailto:dispatch@example.com';")
                        : with_asset_host("location.href = 'http://{ASSET}/index.html?path=%2F';");
        when_still([next] { desktop::eval("main", next, [](std::string) {}); });
        return false;
      };
      settings.on_page_load = [&app](platform::Window&, const url::Url& url,
                                     platform::PageLoadEvent event) {
        if (event != platform::PageLoadEvent::Finished) return;
        if (url.path() == "/page.html") {
          desktop::eval("main", "location.href = 'mailto:dispatch@example.com';",
                        [](std::string) {});
        } else if (url.host() == "localhost") {
          desktop::eval("main", "return location.pathname + ' ' + document.body.innerText;",
                        [&app](std::string state) {
                          record("state " + state);
                          auto other = *url::Url::parse("brisca-asset://elsewhere/index.html");
                          (void)app.get_window("main")->webview().navigate(other);
                        });
        } else if (url.host() == "elsewhere") {
          desktop::eval("main", "return location.href + ' ' + document.body.innerText;",
                        [](std::string state) {
                          record("other host " + state);
                          desktop::quit();
                        });
        }
      };
      desktop::after_ms(20000, [] { desktop::quit(); });
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  auto navigations = desktop::lines_with(result.lines, "navigate ");
  ASSERT_EQ(navigations.size(), 5u) << testing::PrintToString(result.lines);
  EXPECT_EQ(navigations[1], "navigate mailto:dispatch@example.com");
  EXPECT_EQ(navigations[2], "navigate mailto:dispatch@example.com");
  EXPECT_EQ(navigations[3], "navigate brisca-asset://localhost/index.html?path=%2F");
  EXPECT_EQ(navigations[4], "navigate brisca-asset://elsewhere/index.html");
  auto state = desktop::lines_with(result.lines, "state ");
  ASSERT_EQ(state.size(), 1u);
  EXPECT_TRUE(state[0].starts_with(R"(state "/index.html )")) << state[0];
  EXPECT_EQ(
      desktop::lines_with(result.lines, "other host "),
      std::vector<std::string>{R"(other host "brisca-asset://elsewhere/index.html not found")"});
}

// A main-frame load that the navigation filter stopped before it was sent,
// and that the handler then allowed, leaves the page as it was: WebKit
// shows no error page in its place.
TEST(Navigation, AnAllowedLoadThatTheFilterStoppedLeavesThePage) {
  auto result = desktop::run_in_child([] {
    unsigned port = desktop::start_server({{"/page.html", {200, "text/html", "<p>page</p>"}}});
    desktop::run_app([port](platform::App& app) -> platform::Status {
      auto settings = desktop::window_settings("main", loopback(port, "/page.html"));
      settings.on_navigation = [](const url::Url& target) {
        record("navigate " + std::string(target.host().value_or("")));
        return true;
      };
      settings.on_page_load = [port, first = true](platform::Window&, const url::Url&,
                                                   platform::PageLoadEvent event) mutable {
        if (event != platform::PageLoadEvent::Finished || !std::exchange(first, false)) return;
        auto outside = "location.href = 'http://127.0.0.2:" + std::to_string(port) + "/outside';";
        desktop::eval("main", outside, [](std::string) {});
        desktop::when([] { return desktop::recorded("navigate 127.0.0.2") == 1; },
                      "the judgement of the outside address",
                      [] {
                        record_when_still(
                            "return location.pathname + ' ' + document.body.innerText;", "state ");
                      });
      };
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(desktop::lines_with(result.lines, "state "),
            std::vector<std::string>{R"(state "/page.html page")"});
}

namespace {

// Frames of another origin try to move the window or open one without a
// click: into the product (in place) and out of it.
constexpr const char* TOP_MOVER =
    R"HTML(<script>
let outcome = 'sent';
try {
  top.location = new URLSearchParams(location.search).get('to');
} catch (error) {
  outcome = error.name;
}
parent.postMessage('mover ' + outcome, '*');
</script>)HTML";

const std::string REFUSAL = "refused a frame's navigation of the window without a click";
const std::string REFUSAL_BESIDE_A_SANDBOX =
    "refused a navigation of the window without a click while its page holds a sandboxed frame";

// Where the window is; then an about: address, judged at once, and where
// the window is once the judgement has had its effect.
void about_address_then_report() {
  desktop::eval("main", "return location.href;", [](std::string state) {
    record("state " + state);
    desktop::eval("main", "location.href = 'about:blank#x';", [](std::string) {});
    desktop::when([] { return desktop::recorded("navigate about:blank#x") == 1; },
                  "the judgement of about:blank#x",
                  [] { record_when_still("return location.href;", "after about "); });
  });
}

}  // namespace

// Without a click a frame neither moves the window, in place or out, nor
// reaches the new-window handler: not from another host, not from the same
// host on another port. about: addresses with a query or a fragment are judged.
TEST(Navigation, FramesActOnlyOnAClick) {
  auto result = desktop::run_in_child([] {
    unsigned frames = desktop::start_server({
        {"/opener.html", {200, "text/html", "<script>window.open('/from-frame');</script>"}},
    });
    std::string product = R"HTML(<p>product</p>
<script>window.__messages = []; addEventListener('message', (e) => __messages.push(String(e.data)));</script>
<iframe src="http://localhost:{PORT}/mover.html?to=/moved.html"></iframe>
<iframe src="http://localhost:{PORT}/mover.html?to=http://127.0.0.2:{PORT}/outside"></iframe>
<iframe src="http://127.0.0.1:FRAMES/opener.html"></iframe>)HTML";
    product.replace(product.find("FRAMES"), 6, std::to_string(frames));
    unsigned port = desktop::start_server({
        {"/product.html", {200, "text/html", product}},
        {"/moved.html", {200, "text/html", "moved"}},
        {"/mover.html", {200, "text/html", TOP_MOVER}},
    });
    desktop::record_log();
    desktop::run_app([port](platform::App& app) -> platform::Status {
      desktop::watch_requests();
      auto settings = recording_product_window(port, [] {
        // Each mover says how its move ended: refused by the web engine at
        // once, or sent to the program, which must refuse it.
        desktop::when_page("main", "return __messages.length === 2;", "the movers' word", [] {
          desktop::eval("main", "return __messages.filter((m) => m === 'mover sent').length;",
                        [](std::string sent) {
                          record("moves sent " + sent);
                          auto refused = [sent = std::stoul(sent)] {
                            return desktop::recorded("log WARN " + REFUSAL) == sent &&
                                   desktop::requests("create", "/from-frame") == 1;
                          };
                          desktop::when(refused, "the frames' attempts", about_address_then_report);
                        });
        });
      });
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  auto navigations = desktop::lines_with(result.lines, "navigate ");
  ASSERT_EQ(navigations.size(), 2u) << testing::PrintToString(result.lines);
  EXPECT_TRUE(navigations[0].ends_with("/product.html")) << navigations[0];
  EXPECT_EQ(navigations[1], "navigate about:blank#x");
  auto state = desktop::lines_with(result.lines, "state ");
  ASSERT_EQ(state.size(), 1u);
  EXPECT_TRUE(state[0].ends_with("/product.html\"")) << state[0];
  auto after = desktop::lines_with(result.lines, "after about ");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(after[0].ends_with("/product.html\"")) << after[0];
  EXPECT_EQ(desktop::lines_with(result.lines, "new-window "), std::vector<std::string>{});
  // A move the web engine let through is one the program refused.
  auto sent = desktop::lines_with(result.lines, "moves sent ");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ("moves sent " + std::to_string(desktop::lines_with(result.lines, "log WARN ").size()),
            sent[0]);
}

namespace {

// A page on 127.0.0.1 that asks for a new window or a move without a click,
// itself or from a sandboxed frame; the request the program sees for it
// ("create /path", or a move of the window refused); and the new-window requests
// that reach the handler (paths).
struct UnclickedRequest {
  const char* name;
  const char* page;
  const char* asked;
  std::vector<std::string> new_windows;
};

constexpr std::string_view MOVE_REFUSED = "move refused";

bool has_asked(std::string_view asked) {
  // The move came from a sandboxed frame or from the page, which look the same.
  if (asked == MOVE_REFUSED) return desktop::recorded("log WARN " + REFUSAL_BESIDE_A_SANDBOX) == 1;
  auto space = asked.find(' ');
  return desktop::requests(asked.substr(0, space), asked.substr(space + 1)) >= 1;
}

void PrintTo(const UnclickedRequest& request, std::ostream* out) { *out << request.name; }

class PageWithoutAClick : public testing::TestWithParam<UnclickedRequest> {};

// The page's own request reaches the handler; a sandboxed frame sends the
// page's Referer, yet neither opens nor moves anything.
TEST_P(PageWithoutAClick, OnlyThePageItselfReachesTheHandler) {
  std::string page = GetParam().page;
  std::string asked = GetParam().asked;
  auto result = desktop::run_in_child([&page, &asked] {
    desktop::record_log();
    unsigned port = desktop::start_server({
        {"/page.html", {200, "text/html", page}},
        {"/opener.html", {200, "text/html", "<script>window.open('/from-frame');</script>"}},
        {"/moved.html", {200, "text/html", "moved"}},
    });
    desktop::run_app([port, asked](platform::App& app) -> platform::Status {
      desktop::watch_requests();
      auto settings = desktop::window_settings("main", loopback(port, "/page.html"));
      settings.on_navigation = [](const url::Url& target) {
        record("navigate " + std::string(target.path()));
        return true;
      };
      settings.on_new_window = [](url::Url target, const platform::NewWindowFeatures&) {
        record("new-window " + std::string(target.path()));
        return platform::NewWindowResponse::Deny;
      };
      settings.on_page_load = [asked](platform::Window&, const url::Url& url,
                                      platform::PageLoadEvent event) {
        if (event != platform::PageLoadEvent::Finished || url.path() != "/page.html") return;
        desktop::when([asked] { return has_asked(asked); }, "the request: " + asked,
                      [] { record_when_still("return location.pathname;", "path "); });
      };
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  std::vector<std::string> expected;
  for (const auto& path : GetParam().new_windows) expected.push_back("new-window " + path);
  EXPECT_EQ(desktop::lines_with(result.lines, "new-window "), expected)
      << testing::PrintToString(result.lines);
  EXPECT_EQ(desktop::lines_with(result.lines, "navigate "),
            std::vector<std::string>{"navigate /page.html"});
  EXPECT_EQ(desktop::lines_with(result.lines, "path "),
            std::vector<std::string>{R"(path "/page.html")"});
}

// The page comes back from the back-forward cache with its sandboxed frame,
// whose timer keeps asking for new windows: still none reaches the handler.
TEST(Navigation, ASandboxedFrameBackFromHistoryStillActsOnlyOnAClick) {
  auto result = desktop::run_in_child([] {
    unsigned port = desktop::start_server({
        {"/page.html", {200, "text/html", R"(<iframe sandbox="allow-scripts allow-popups"
 srcdoc="<script>setInterval(() => window.open('/tick'), 200)</script>"></iframe>)"}},
        {"/other.html", {200, "text/html", "other"}},
    });
    desktop::run_app([port](platform::App& app) -> platform::Status {
      desktop::watch_requests();
      auto settings = desktop::window_settings("main", loopback(port, "/page.html"));
      settings.on_new_window = [](url::Url target, const platform::NewWindowFeatures&) {
        record("new-window " + std::string(target.path()));
        return platform::NewWindowResponse::Deny;
      };
      auto pages = std::make_shared<int>(0);
      settings.on_page_load = [&app, port, pages](platform::Window&, const url::Url& url,
                                                  platform::PageLoadEvent event) {
        if (event != platform::PageLoadEvent::Finished) return;
        record("finished " + std::string(url.path()));
        // Two more of the frame's requests put to the program each time the page shows.
        auto ticks = [seen = desktop::requests("create", "/tick")] {
          return desktop::requests("create", "/tick") >= seen + 2;
        };
        switch (++*pages) {
          case 1:
            desktop::when(ticks, "the frame's requests", [&app, port] {
              auto other = url::Url::parse(loopback(port, "/other.html"));
              (void)app.get_window("main")->webview().navigate(*other);
            });
            return;
          case 2:
            desktop::eval("main", "history.back();", [](std::string) {});
            return;
          default:
            desktop::when(ticks, "the frame's requests after coming back", [] { desktop::quit(); });
            return;
        }
      };
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(desktop::lines_with(result.lines, "finished "),
            (std::vector<std::string>{"finished /page.html", "finished /other.html",
                                      "finished /page.html"}));
  EXPECT_EQ(desktop::lines_with(result.lines, "new-window "), std::vector<std::string>{});
}

const UnclickedRequest UNCLICKED_REQUESTS[] = {
    // From a timer, so that the open carries no click.
    {"PageOpensFromATimer",
     "<script>setTimeout(() => window.open('/own-popup'), 100);</script>",
     "create /own-popup",
     {"/own-popup"}},
    {"SandboxedSrcdocOpens",
     R"(<iframe sandbox="allow-scripts allow-popups"
 srcdoc="<script>window.open('/from-srcdoc')</script>"></iframe>)",
     "create /from-srcdoc",
     {}},
    {"SandboxedSrcdocFollowsABlankLink",
     R"(<iframe sandbox="allow-scripts allow-popups"
 srcdoc="<a id=out target=_blank href='/from-link'>out</a><script>out.click()</script>"></iframe>)",
     "new-window /from-link",
     {}},
    {"SandboxedSrcdocMovesTheTop",
     R"(<iframe sandbox="allow-scripts allow-top-navigation"
 srcdoc="<script>top.location = '/moved.html'</script>"></iframe>)",
     MOVE_REFUSED.data(),
     {}},
    {"SandboxedSameOriginPageOpens",
     R"(<iframe sandbox="allow-scripts allow-popups" src="/opener.html"></iframe>)",
     "create /from-frame",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Navigation, PageWithoutAClick, testing::ValuesIn(UNCLICKED_REQUESTS),
                         [](const testing::TestParamInfo<UnclickedRequest>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

namespace {

// The frame rules in one table. The product page on 127.0.0.1 holds a frame
// of another origin (localhost) that covers the window, so a real click lands
// in it. The frame calls ready(act): `act` runs at once, or on a click.
struct FrameRule {
  const char* name;
  const char* frame;  // the frame's script
  const char* page;   // the page's own script
  bool click;
  const char* end_path;      // where the window ends
  bool opens_reach_handler;  // whether the frame's window.open of an outside page is heard
};

constexpr const char* FRAME_RULE_PAGE = R"HTML(<p>product</p>
<script>window.__messages = []; addEventListener('message', (e) => __messages.push(String(e.data)));</script>
<iframe src="http://localhost:{PORT}/rule-frame.html" style="position:fixed;inset:0;width:100%;height:100%;border:0"></iframe>
<script>PAGE</script>)HTML";

constexpr const char* FRAME_RULE_FRAME =
    R"HTML(<button id="go" style="position:fixed;inset:0;width:100%;height:100%">go</button>
<script>
const MOVED = 'http://127.0.0.1:{PORT}/moved.html';
const OUTSIDE = 'http://127.0.0.2:{PORT}/outside';
const CLICK = CLICKED;
// Once per frame, across its reloads and steps.
function ready(act) {
  if (window.name === 'acted') return;
  const once = () => { window.name = 'acted'; act(); };
  if (CLICK) go.onclick = once; else setTimeout(once, 50);
  parent.postMessage('frame ready', '*');
}
FRAME
</script>)HTML";

// A sandboxed frame on the product's own address moves the top there, then
// reloads itself: the same address, asked for by the frame twice.
constexpr const char* SANDBOXED_MOVER = R"HTML(<script>
if (window.name !== 'acted') { window.name = 'acted'; top.location.href = location.href; location.reload(); }
</script>)HTML";

std::string filled(std::string text, std::string_view placeholder, std::string_view value) {
  text.replace(text.find(placeholder), placeholder.size(), value);
  return text;
}

const std::string SIGN_IN_HOST = "signin.example";
const std::string_view HELP_PAGE = "brisca-asset://localhost/index.html?reason=browser-sign-in";

void PrintTo(const FrameRule& rule, std::ostream* out) { *out << rule.name; }

class FrameRules : public testing::TestWithParam<FrameRule> {};

// The attempt has been answered: the window moved, its move was refused, or
// the sign-in help page shows.
bool frame_rule_answered() {
  return desktop::recorded("Finished ") > 1 || desktop::recorded("log WARN refused a") >= 1;
}

TEST_P(FrameRules, AFrameActsOnlyOnAClick) {
  const auto& rule = GetParam();
  auto result = desktop::run_in_child([&rule] {
    desktop::record_log();
    unsigned port = desktop::start_server({
        {"/product.html",
         {200, "text/html",
          filled(FRAME_RULE_PAGE, "PAGE",
                 std::string_view(rule.page).contains("{ASSET}") ? with_asset_host(rule.page)
                                                                 : rule.page)}},
        {"/rule-frame.html",
         {200, "text/html",
          filled(filled(FRAME_RULE_FRAME, "CLICKED", rule.click ? "true" : "false"), "FRAME",
                 rule.frame)}},
        {"/moved.html", {200, "text/html", "moved"}},
        {"/sandboxed.html", {200, "text/html", SANDBOXED_MOVER}},
    });
    desktop::run_app([port, &rule](platform::App& app) -> platform::Status {
      desktop::watch_requests();
      auto settings = desktop::window_settings("main", loopback(port, "/product.html"));
      // As the shell does for a browser-only sign-in host: its help page, later.
      settings.on_navigation = [&app](const url::Url& target) {
        record("navigate " + target.href());
        if (target.host() != SIGN_IN_HOST) return true;
        record("opens before help " + std::to_string(desktop::requests("create", "/outside")));
        app.spawn([&app] {
          (void)app.get_window("main")->webview().navigate(*url::Url::parse(HELP_PAGE));
        });
        return false;
      };
      settings.on_new_window = [](url::Url target, const platform::NewWindowFeatures&) {
        record("new-window " + std::string(target.path()));
        return platform::NewWindowResponse::Deny;
      };
      settings.on_page_load = [&rule](platform::Window&, const url::Url& url,
                                      platform::PageLoadEvent event) {
        record(std::string(platform::page_load_event_name(event)) + " " + url.href());
        if (event != platform::PageLoadEvent::Finished) return;
        auto report = [] { record_when_still("return location.pathname;", "path "); };
        if (url.href() == HELP_PAGE) {
          record("opens at help " + std::to_string(desktop::requests("create", "/outside")));
        }
        if (url.path() != "/product.html") return;
        auto act = [report] {
          desktop::when([] { return frame_rule_answered(); }, "the frame's attempt", report);
        };
        if (!rule.click) return act();
        desktop::when_page("main", "return __messages.includes('frame ready');", "the frame",
                           [act] {
                             g_spawn_command_line_sync(
                                 "xdotool search --name ^main$ windowactivate --sync %1 "
                                 "mousemove --window %1 200 200 click 1",
                                 nullptr, nullptr, nullptr, nullptr);
                             act();
                           });
      };
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors << testing::PrintToString(result.lines);
  EXPECT_EQ(desktop::lines_with(result.lines, "path "),
            std::vector<std::string>{"path \"" + std::string(rule.end_path) + "\""})
      << testing::PrintToString(result.lines);
  auto opens = desktop::lines_with(result.lines, "new-window /outside");
  EXPECT_EQ(!opens.empty(), rule.opens_reach_handler) << testing::PrintToString(result.lines);
  // The frame kept opening while the sign-in help page was loading.
  auto before = desktop::lines_with(result.lines, "opens before help ");
  auto at_help = desktop::lines_with(result.lines, "opens at help ");
  if (!rule.click && !before.empty()) {
    ASSERT_EQ(at_help.size(), 1u);
    EXPECT_GT(std::stoul(at_help[0].substr(14)), std::stoul(before[0].substr(18)));
  }
}

const FrameRule FRAME_RULES[] = {
    {"ReloadAfterTopMove", "ready(() => { top.location.href = MOVED; location.reload(); });", "",
     false, "/product.html", false},
    {"ReloadAfterTopMoveOnAClick",
     "ready(() => { top.location.href = MOVED; location.reload(); });", "", true, "/moved.html",
     false},
    // The frame first takes a step of its own, so that history.back() is the frame's.
    {"BackAfterTopMove",
     "if (location.search) ready(() => { top.location.href = MOVED; history.back(); }); "
     "else if (!window.name) location.href = '?second';",
     "", false, "/product.html", false},
    {"BackAfterTopMoveOnAClick",
     "if (location.search) ready(() => { top.location.href = MOVED; history.back(); }); "
     "else if (!window.name) location.href = '?second';",
     "", true, "/moved.html", false},
    {"SandboxedReloadAfterTopMoveToItsAddress", "",
     "onload = () => { const frame = document.createElement('iframe'); "
     "frame.sandbox = 'allow-scripts allow-top-navigation'; frame.src = '/sandboxed.html'; "
     "document.body.append(frame); };",
     false, "/product.html", false},
    {"SandboxedFrameMovesTheTopToTheStartPage", "",
     "onload = () => { const frame = document.createElement('iframe'); "
     "frame.sandbox = 'allow-scripts allow-top-navigation'; "
     "frame.srcdoc = '<script>top.location.href = \\'http://{ASSET}/index.html\\'</' + 'script>'; "
     "document.body.append(frame); };",
     false, "/product.html", false},
    // The page goes to a sign-in host once the frame has begun opening windows.
    {"OpensWhileThePageGoesToSignIn",
     "ready(() => { setInterval(() => window.open(OUTSIDE), 2); parent.postMessage('opening', "
     "'*'); });",
     "addEventListener('message', (e) => { if (e.data === 'opening') location.href = "
     "'https://signin.example/login'; });",
     false, "/index.html", false},
    {"OpensOnAClickWhileThePageGoesToSignIn",
     "ready(() => { window.open(OUTSIDE); parent.postMessage('opening', '*'); });",
     "addEventListener('message', (e) => { if (e.data === 'opening') location.href = "
     "'https://signin.example/login'; });",
     true, "/index.html", true},
    // The page's own move; the frame it inserts next is decided before the move starts.
    {"PageMovesWithABlankFrameInserted", "",
     "onload = () => setTimeout(() => { location.assign('/moved.html'); setTimeout(() => { "
     "const frame = document.createElement('iframe'); frame.src = 'about:blank'; "
     "document.body.append(frame); }); }, 50);",
     false, "/moved.html", false},
};

INSTANTIATE_TEST_SUITE_P(Navigation, FrameRules, testing::ValuesIn(FRAME_RULES),
                         [](const testing::TestParamInfo<FrameRule>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

namespace {

// Outside this window's in-place targets: localhost. The frames of another
// origin come from [::1], inside them.
constexpr const char* UNFILTERED_PAGE = R"HTML(<p>page</p>
<a id="out" href="http://localhost:{PORT}/outside-link">out</a>
<form id="post" method="post" action="http://localhost:{PORT}/outside-post"><input name="a" value="1"></form>
<iframe src="http://localhost:{PORT}/outside-frame"></iframe>
<iframe src="http://[::1]:{PORT}/frame.html?to=assign"></iframe>
<iframe src="http://[::1]:{PORT}/frame.html?to=link"></iframe>
<script>
// A script the test runs counts as a click; a timer set up by the page does not.
const attempts = {
  link: () => document.getElementById('out').click(),
  post: () => document.getElementById('post').submit(),
  assign: () => { location = 'http://localhost:' + location.port + '/outside-assigned'; },
};
setInterval(() => {
  if (window.attempt) attempts[window.attempt]();
  window.attempt = null;
}, 20);
</script>)HTML";

constexpr const char* UNFILTERED_FRAME =
    R"HTML(<a id="out" href="http://localhost:{PORT}/outside-frame-link">out</a>
<script>
if (location.search === '?to=assign') location = 'http://localhost:{PORT}/outside-frame-assigned';
else document.getElementById('out').click();
</script>)HTML";

const std::string UNFILTERED_REFUSAL = "log WARN refused a navigation without a click";

// The page's own attempts without a click, one after the other: each is
// judged or refused before the next starts.
struct Attempt {
  const char* name;
  const char* path;
};
const Attempt PAGE_ATTEMPTS[] = {
    {"link", "/outside-link"},
    {"post", "/outside-post"},
    {"assign", "/outside-assigned"},
};
const char* const FRAME_ATTEMPTS[] = {"/outside-frame", "/outside-frame-assigned",
                                      "/outside-frame-link"};

void attempt_then(std::size_t next, std::function<void()> done) {
  if (next == std::size(PAGE_ATTEMPTS)) return done();
  const auto& attempt = PAGE_ATTEMPTS[next];
  auto answered = [&attempt, refusals = desktop::recorded(UNFILTERED_REFUSAL)] {
    return desktop::recorded(std::string("navigate ") + attempt.path) == 1 ||
           desktop::recorded(UNFILTERED_REFUSAL) > refusals;
  };
  desktop::eval("main", std::string("window.attempt = '") + attempt.name + "';",
                [](std::string) {});
  desktop::when(answered, std::string("the answer to ") + attempt.path,
                [next, done = std::move(done)] {
                  when_still([next, done] { attempt_then(next + 1, done); });
                });
}

std::filesystem::path temporary_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "unfiltered-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace

// The navigation filter cannot be made: its folder is a file, and so is the
// temporary folder. Nothing outside the window's in-place targets is sent,
// in any frame. The page's own link and form reach the handler; the page's
// `location =` (which looks like a frame's first load) and the frames'
// loads and moves are refused with a warning.
TEST(Navigation, WithoutAFilterNothingOutsideTheInPlaceTargetsIsSent) {
  const auto data_home = temporary_folder();
  ASSERT_FALSE(data_home.empty());
  const auto identifier = desktop::program_context().config_record.identifier;
  const auto store = data_home / identifier / "webview" / "cache" / "navigation-filters";
  std::filesystem::create_directories(store.parent_path());
  std::ofstream(store) << "not a folder";
  auto result = desktop::run_in_child([&data_home, &store] {
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    setenv("TMPDIR", store.c_str(), 1);
    desktop::record_log();
    unsigned port = desktop::start_server({
        {"/page.html", {200, "text/html", UNFILTERED_PAGE}},
        {"/frame.html", {200, "text/html", UNFILTERED_FRAME}},
    });
    desktop::run_app([port](platform::App& app) -> platform::Status {
      desktop::watch_requests();
      auto settings = desktop::window_settings("main", loopback(port, "/page.html"));
      std::erase(settings.in_place_targets.sites,
                 platform::InPlaceTargets::Site{"http", "localhost"});
      settings.in_place_targets.sites.push_back({"http", "[::1]"});
      settings.on_navigation = [](const url::Url& target) {
        record("navigate " + std::string(target.path()));
        return target.host() != "localhost";
      };
      settings.on_page_load = [](platform::Window&, const url::Url& url,
                                 platform::PageLoadEvent event) {
        if (event != platform::PageLoadEvent::Finished || url.path() != "/page.html") return;
        auto frames_asked = [] {
          return std::ranges::all_of(FRAME_ATTEMPTS, [](const char* path) {
            return desktop::requests("navigation", path) >= 1;
          });
        };
        desktop::when(frames_asked, "the frames' requests", [] {
          attempt_then(0, [] {
            for (const char* path : FRAME_ATTEMPTS) {
              record(std::string("served ") + path + " " + std::to_string(desktop::served(path)));
            }
            for (const auto& attempt : PAGE_ATTEMPTS) {
              record(std::string("served ") + attempt.path + " " +
                     std::to_string(desktop::served(attempt.path)));
            }
            desktop::eval("main", "return location.pathname;", [](std::string path) {
              record("path " + path);
              desktop::quit();
            });
          });
        });
      };
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  std::filesystem::remove_all(data_home);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  for (const auto& line : desktop::lines_with(result.lines, "served ")) {
    EXPECT_TRUE(line.ends_with(" 0")) << line;
  }
  EXPECT_EQ(desktop::lines_with(result.lines, "navigate "),
            (std::vector<std::string>{"navigate /page.html", "navigate /outside-link",
                                      "navigate /outside-post"}));
  EXPECT_EQ(desktop::lines_with(result.lines, "path "),
            std::vector<std::string>{R"(path "/page.html")"});
  auto filter_warnings =
      desktop::lines_with(result.lines, "log WARN could not make the navigation filter");
  ASSERT_EQ(filter_warnings.size(), 1u) << testing::PrintToString(result.lines);
  EXPECT_TRUE(filter_warnings[0].ends_with("judged before they are sent")) << filter_warnings[0];
  EXPECT_EQ(desktop::lines_with(result.lines, UNFILTERED_REFUSAL).size(), 4u)
      << testing::PrintToString(result.lines);
}
