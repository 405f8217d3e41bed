// The start page on the local asset origin, in a real web view: served with
// its policy, and its page commands meet the access check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "desktop_harness.h"
#include "platform/os.h"
#include "test_handlers.h"

namespace {

using desktop::record;
using nlohmann::json;

// Collects policy violations from document start, before the page's own script.
constexpr const char* VIOLATION_RECORDER = R"JS(
window.__violations = [];
document.addEventListener('securitypolicyviolation',
  (e) => window.__violations.push(e.effectiveDirective + ' ' + e.blockedURI));
)JS";

// Runs after the page has finished loading. It appends an inline script to see whether the policy
// refuses it, and waits for the logo so that its natural width is real. It fetches its own URL
// again to read the policy header the origin sends, then makes five bridge calls. settle turns
// each call's promise into {value} or {error}, so a rejected call becomes data in the returned
// object instead of ending the probe.
constexpr const char* START_PAGE_PROBE = R"JS(
const ipc = window.__BRISCA_IPC__;
const settle = (p) => p.then((value) => ({ value }), (error) => ({ error }));
const inline = document.createElement('script');
inline.textContent = 'window.__inlineRan = true;';
document.head.append(inline);
const logo = document.querySelector('img.boot__logo');
if (!logo.complete) await new Promise((r) => logo.addEventListener('load', r));
const policy = (await fetch(location.href)).headers.get('content-security-policy');
// Polls, for at most 5 s, until the page's probe of the product has ended:
// no event tells it, and only then has the probe met the policy.
const probing = () => document.querySelector('[data-state=loading]').hidden === false;
for (let i = 0; i < 50 && probing(); i++) {
  await new Promise((r) => setTimeout(r, 100));
}
return {
  probeEnded: !probing(),
  href: location.href,
  origin: location.origin,
  secure: isSecureContext,
  title: document.title,
  logoWidth: logo.naturalWidth,
  inlineRan: window.__inlineRan === true,
  policy,
  violations: window.__violations,
  enumerable: Object.keys(window).includes('__BRISCA_IPC__'),
  info: await settle(ipc.invoke('native_info', { a: 1 })),
  failing: await settle(ipc.invoke('native_info', { fail: true })),
  declined: await settle(ipc.invoke('native_notify', { request: { title: 't' } })),
  foreign: await settle(ipc.invoke('plugin:opener|open_url', { url: 'https://example.com' })),
  bytes: await settle(ipc.invoke('native_info', new Uint8Array([1, 2, 255]))),
};
)JS";

// Runs a whole app in a child process with one window under the given label and returns the
// probe's JSON. The handler's call lines and the navigation starts are added to it. Returns null
// JSON when the child gave no single result, so each caller's ASSERT_TRUE(is_object()) stops
// there.
json probe_start_page(const std::string& label) {
  auto result = desktop::run_in_child([label] {
    desktop::run_app(
        [label](platform::App& app) -> platform::Status {
          auto settings =
              desktop::window_settings(label, "index.html?path=%2Fdashboard%2Fcarriers");
          // The recorder runs as a main-frame init script so that its listener exists before any
          // refusal happens, including the refusal of the probe's own inline script.
          settings.main_frame_init_scripts = {VIOLATION_RECORDER};
          settings.on_page_load = [label](platform::Window&, const url::Url& url,
                                          platform::PageLoadEvent event) {
            // Every load event is recorded as "<event name> <href>". The caller keeps only the
            // "Started " lines, to prove there was exactly one navigation and no redirect.
            record(std::string(platform::page_load_event_name(event)) + " " + url.href());
            // An earlier event would run the probe before the document and its logo exist.
            if (event != platform::PageLoadEvent::Finished) return;
            desktop::eval(label, START_PAGE_PROBE, [](std::string page) {
              record("page " + page);
              // Quitting only after the result is recorded lets the child exit with 0 and still
              // hand the line to the parent.
              desktop::quit();
            });
          };
          auto window = app.create_window(std::move(settings));
          if (!window) return platform::error(window.error());
          return {};
        },
        desktop::recording_handler());
  });
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  auto page = desktop::lines_with(result.lines, "page ");
  // Zero lines means the probe never answered. Two would mean it ran on a second Finished event.
  if (page.size() != 1) {
    ADD_FAILURE() << "no page result; lines:\n" << testing::PrintToString(result.lines);
    return json();
  }
  auto handled = desktop::lines_with(result.lines, "handler ");
  // substr(5) drops the five characters of the "page " prefix.
  json out = json::parse(page[0].substr(5));
  out["handled"] = handled;
  out["loads"] = desktop::lines_with(result.lines, "Started ");
  return out;
}

TEST(StartPage, LoadsOnTheAssetOriginUnderItsPolicy) {
  auto page = probe_start_page("main");
  ASSERT_TRUE(page.is_object());
  EXPECT_EQ(page["origin"], "brisca-asset://localhost");
  EXPECT_EQ(page["href"], "brisca-asset://localhost/index.html?path=%2Fdashboard%2Fcarriers");
  EXPECT_EQ(
      page["loads"],
      json::array({"Started brisca-asset://localhost/index.html?path=%2Fdashboard%2Fcarriers"}));
  EXPECT_EQ(page["secure"], true);
  EXPECT_EQ(page["title"], "Brisca Directory");
  // The probe waited for the load event, so a width of 0 here would mean the image failed to load
  // under the policy.
  EXPECT_EQ(page["logoWidth"], 175);
  auto context = desktop::program_context();
  EXPECT_EQ(page["policy"], context::policy_header(context, "/index.html"));
  // The policy is enforced: an inline script is refused ...
  EXPECT_EQ(page["inlineRan"], false);
  ASSERT_TRUE(page["violations"].is_array()) << "the init script did not run";
  // The probe's inline script must be among the refusals, which shows the policy is enforced and
  // not only sent.
  EXPECT_TRUE(std::any_of(page["violations"].begin(), page["violations"].end(), [](const json& v) {
    return v.get<std::string>().starts_with("script-src");
  }));
  // ... while the probe to the product origin is not.
  EXPECT_EQ(page["probeEnded"], true);
  for (const auto& violation : page["violations"]) {
    EXPECT_FALSE(violation.get<std::string>().starts_with("connect-src")) << violation;
  }
  // Object.keys lists only enumerable own properties, so the bridge object is on window but not
  // enumerable.
  EXPECT_EQ(page["enumerable"], false);
  // The web view keeps its profile in the per-user folder named after the identifier.
  EXPECT_TRUE(std::filesystem::is_directory(platform::os::local_data_dir() /
                                            context.config_record.identifier / "webview" / "data"));
}

TEST(StartPage, CommandsMeetTheAccessCheck) {
  auto page = probe_start_page("main");
  ASSERT_TRUE(page.is_object());
  EXPECT_EQ(page["info"], json::parse(R"({"value":{"got":{"a":1}}})"));
  EXPECT_EQ(page["failing"], json::parse(R"({"error":{"reason":"handler failed"}})"));
  // native_notify passed the access check, since its call appears in handled below. The handler
  // declined it by returning false, and that surfaces as "not found".
  EXPECT_EQ(page["declined"], json::parse(R"({"error":"Command native_notify not found"})"));
  // This command is outside the grant, so it is refused before any handler and has no line in
  // handled.
  EXPECT_EQ(page["foreign"],
            json::parse(R"({"error":"Command plugin:opener|open_url not allowed by ACL"})"));
  // The Uint8Array arrives as a byte body, and recording_handler echoes it as a JSON array of
  // numbers.
  EXPECT_EQ(page["bytes"], json::parse(R"({"value":{"got":[1,2,255]}})"));
  EXPECT_EQ(page["handled"], json::array({
                                 R"(handler native_info main {"a":1})",
                                 R"(handler native_info main {"fail":true})",
                                 R"(handler native_notify main {"request":{"title":"t"}})",
                                 R"(handler native_info main [1,2,255])",
                             }));
}

// "Main" differs from the granted label "main" only in case, yet no grant matches it, so not even
// native_info reaches the handler.
TEST(StartPage, AWindowOutsideTheGrantIsRefused) {
  auto page = probe_start_page("Main");
  ASSERT_TRUE(page.is_object());
  EXPECT_EQ(page["info"], json::parse(R"({"error":"Command native_info not allowed by ACL"})"));
  EXPECT_EQ(page["handled"], json::array());
}

}  // namespace
