#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <brisca/build_config.h>

#include <functional>

#include "case_name.h"
#include "deep_links.h"
#include "navigation.h"
#include "shell_fixture.h"
#include "url/form_urlencoded.h"

namespace brisca::links {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using windows::ShellWindow;
using windows::WindowRoute;

const std::string TMS(build::TMS_ORIGIN);
const std::string START_PAGE(build::LOCAL_START_PAGE);
const std::string WARN = "[brisca_carrier_shell_lib][WARN] ";
const std::string INFO = "[brisca_carrier_shell_lib][INFO] ";
const std::string CARRIER_123 =
    "/dashboard?next=carrier&returnUrl=%2Fdirectory%2Ftrucking-companies%2Fcarrier-usdot-123";

// --- Directory links ------------------------------------------------------

struct AcceptedLink {
  const char* link;
  const char* route;
  ShellWindow window;
};

class AcceptedDirectoryLink : public ::testing::TestWithParam<AcceptedLink> {};

TEST_P(AcceptedDirectoryLink, GivesItsRouteAndWindow) {
  auto parsed = parse_directory_link(GetParam().link);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(*parsed, (WindowRoute{GetParam().route, GetParam().window}));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AcceptedDirectoryLink,
    ::testing::Values(
        AcceptedLink{"brisca://freight-scout", "/dashboard/carriers?view=find",
                     ShellWindow::Directory},
        AcceptedLink{"brisca://freight-scout/", "/dashboard/carriers?view=find",
                     ShellWindow::Directory},
        AcceptedLink{"brisca://freight-scout/directory", "/dashboard/carriers?view=find",
                     ShellWindow::Directory},
        AcceptedLink{"brisca://freight-scout//directory//", "/dashboard/carriers?view=find",
                     ShellWindow::Directory},
        AcceptedLink{"BRISCA://freight-scout/directory", "/dashboard/carriers?view=find",
                     ShellWindow::Directory},
        AcceptedLink{"brisca://freight-scout/dashboard", "/dashboard", ShellWindow::Dashboard},
        AcceptedLink{"brisca://freight-scout//dashboard//", "/dashboard", ShellWindow::Dashboard},
        AcceptedLink{"brisca://freight-scout/carriers/00123", CARRIER_123.c_str(),
                     ShellWindow::Directory},
        AcceptedLink{"brisca://freight-scout/carriers/123/", CARRIER_123.c_str(),
                     ShellWindow::Directory},
        AcceptedLink{"brisca://freight-scout/carriers/99999999",
                     "/dashboard?next=carrier&returnUrl=%2Fdirectory%2Ftrucking-companies%"
                     "2Fcarrier-usdot-99999999",
                     ShellWindow::Directory},
        AcceptedLink{"brisca://freight-scout/dashboard/carriers/42", "/dashboard/carriers/42",
                     ShellWindow::Dashboard},
        AcceptedLink{"brisca://freight-scout/dashboard/carriers/007", "/dashboard/carriers/7",
                     ShellWindow::Dashboard},
        AcceptedLink{"brisca://ann:secret@freight-scout:8080/dashboard", "/dashboard",
                     ShellWindow::Dashboard},
        AcceptedLink{"brisca://ann@freight-scout/carriers/123", CARRIER_123.c_str(),
                     ShellWindow::Directory}),
    [](const auto& info) { return testing::case_name(info.index, info.param.link); });

struct RefusedLink {
  std::string link;
  const char* message;
};

class RefusedDirectoryLink : public ::testing::TestWithParam<RefusedLink> {};

TEST_P(RefusedDirectoryLink, GivesTheMessageOfItsFirstFailedCheck) {
  auto parsed = parse_directory_link(GetParam().link);
  ASSERT_FALSE(parsed) << parsed->route;
  EXPECT_EQ(parsed.error(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, RefusedDirectoryLink,
    ::testing::Values(
        RefusedLink{"", "invalid deep link: relative URL without a base"},
        RefusedLink{"freight-scout/directory", "invalid deep link: relative URL without a base"},
        RefusedLink{"https://freight-scout/directory", "deep link scheme must be brisca"},
        RefusedLink{"mailto:freight-scout", "deep link scheme must be brisca"},
        RefusedLink{"brisca:freight-scout/directory", "not a Brisca Directory link"},
        RefusedLink{"brisca:///directory", "not a Brisca Directory link"},
        RefusedLink{"brisca://FREIGHT-SCOUT/directory", "not a Brisca Directory link"},
        RefusedLink{"brisca://freight-scout.evil/directory", "not a Brisca Directory link"},
        RefusedLink{"brisca://load/ABC", "not a Brisca Directory link"},
        RefusedLink{"brisca://freight-scout/directory?",
                    "deep link must not carry a query or fragment"},
        RefusedLink{"brisca://freight-scout/directory#",
                    "deep link must not carry a query or fragment"},
        RefusedLink{"brisca://freight-scout/directory?x=1#y",
                    "deep link must not carry a query or fragment"},
        RefusedLink{"brisca://freight-scout/./directory?q",
                    "deep link must not carry a query or fragment"},
        RefusedLink{"brisca://freight-scout/.hidden", "deep link must not contain dot segments"},
        RefusedLink{"brisca://freight-scout/dashboard/.",
                    "deep link must not contain dot segments"},
        RefusedLink{"brisca://freight-scout/%2E%2E/dashboard",
                    "deep link must not contain dot segments"},
        RefusedLink{"brisca://freight-scout/carriers/1%2e2",
                    "deep link must not contain dot segments"},
        RefusedLink{"brisca://freight-scout/Dashboard", "unsupported deep link"},
        RefusedLink{"brisca://freight-scout/DIRECTORY", "unsupported deep link"},
        RefusedLink{"brisca://freight-scout/directory/extra", "unsupported deep link"},
        RefusedLink{"brisca://freight-scout/carriers", "unsupported deep link"},
        RefusedLink{"brisca://freight-scout/dashboard/carriers", "unsupported deep link"},
        RefusedLink{"brisca://freight-scout/carriers/123/extra", "unsupported deep link"},
        RefusedLink{"brisca://freight-scout/dashboard/carriers/1/2", "unsupported deep link"},
        RefusedLink{"brisca://freight-scout/%64ashboard", "unsupported deep link"},
        RefusedLink{"brisca://freight-scout/carriers/0", "USDOT number must be positive"},
        RefusedLink{"brisca://freight-scout/dashboard/carriers/00000000",
                    "USDOT number must be positive"},
        RefusedLink{"brisca://freight-scout/carriers/123456789",
                    "USDOT number must be 1 to 8 digits"},
        RefusedLink{"brisca://freight-scout/carriers/%31", "USDOT number must be 1 to 8 digits"},
        RefusedLink{"brisca://freight-scout/dashboard/carriers/+12",
                    "USDOT number must be 1 to 8 digits"},
        RefusedLink{"brisca://freight-scout/carriers/" + std::string(100000, '9'),
                    "USDOT number must be 1 to 8 digits"}),
    [](const auto& info) { return testing::case_name(info.index, info.param.link); });

TEST(UsdotNumber, AcceptsOneToEightDigitsAboveZero) {
  const struct {
    const char* segment;
    std::optional<std::uint64_t> value;
    const char* message;
  } cases[] = {
      {"1", 1, ""},
      {"007", 7, ""},
      {"99999999", 99999999, ""},
      {"0", {}, "USDOT number must be positive"},
      {"00000000", {}, "USDOT number must be positive"},
      {"", {}, "USDOT number must be 1 to 8 digits"},
      {"123456789", {}, "USDOT number must be 1 to 8 digits"},
      {"12a", {}, "USDOT number must be 1 to 8 digits"},
      {"+12", {}, "USDOT number must be 1 to 8 digits"},
      {" 12", {}, "USDOT number must be 1 to 8 digits"},
      {"%31", {}, "USDOT number must be 1 to 8 digits"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_usdot_number(c.segment);
    if (c.value) {
      ASSERT_TRUE(parsed) << c.segment;
      EXPECT_EQ(*parsed, *c.value);
    } else {
      ASSERT_FALSE(parsed) << c.segment;
      EXPECT_EQ(parsed.error(), c.message) << c.segment;
    }
  }
}

TEST(NonemptySegments, KeepsTheNonEmptyPiecesStillEncoded) {
  const struct {
    const char* link;
    std::vector<std::string_view> segments;
  } cases[] = {
      {"brisca://freight-scout", {}},
      {"brisca://freight-scout/", {}},
      {"brisca://freight-scout//a//b/", {"a", "b"}},
      {"brisca://freight-scout/a%20b/c", {"a%20b", "c"}},
      {"brisca:opaque/path", {}},
  };
  for (const auto& c : cases) {
    auto parsed = url::Url::parse(c.link);
    ASSERT_TRUE(parsed) << c.link;
    EXPECT_EQ(nonempty_segments(*parsed), c.segments) << c.link;
  }
}

// --- Announcements --------------------------------------------------------

// A load link that makes the announcement `size` bytes long.
std::string link_filling(std::size_t size) {
  const std::string prefix = "brisca://load/";
  return prefix + std::string(size - prefix.size() - 4, 'A');
}

std::string announcement_of(const std::string& link) { return "[\"" + link + "\"]"; }

TEST(Announcement, ReadsOnlyAJsonArrayOfUrlStrings) {
  const std::string at_cap = link_filling(MAX_ANNOUNCEMENT_BYTES);
  const std::string over_cap = link_filling(MAX_ANNOUNCEMENT_BYTES + 1);
  const struct {
    std::string payload;
    std::optional<std::vector<std::string>> urls;
  } cases[] = {
      {R"(["brisca://freight-scout/dashboard"])", {{"brisca://freight-scout/dashboard"}}},
      {" \t\r\n[ \"BRISCA://load/A\" ,\n\"brisca://open?path=/\" ] \n",
       {{"brisca://load/A", "brisca://open?path=/"}}},
      {"[]", {{}}},
      {"", {}},
      {" ", {}},
      {"null", {}},
      {R"("brisca://freight-scout")", {}},
      {R"({"url":"brisca://freight-scout"})", {}},
      {R"(["brisca://freight-scout", 1])", {}},
      {R"(["brisca://freight-scout", null])", {}},
      {R"([["brisca://freight-scout"]])", {}},
      {R"(["brisca://freight-scout", "no url"])", {}},
      {R"(["brisca://freight-scout" "brisca://load/A"])", {}},
      {R"(["brisca://freight-scout")", {}},
      {R"(["brisca://freight-scout"] [])", {}},
      {R"(["brisca://freight-scout"] x)", {}},
      {R"(["brisca://freight-scout",])", {}},
      {"[\"brisca://freight-scout/\xff\"]", {}},
      {"\v[\"brisca://freight-scout\"]", {}},
      {std::string(50000, '[') + std::string(50000, ']'), {}},
      {"[" + std::string(2 * 1024 * 1024, ' ') + "]", {}},
      {announcement_of(at_cap), {{at_cap}}},
      {announcement_of(over_cap), {}},
      {"\xEF\xBB\xBF[\"brisca://freight-scout\"]", {}},
      {std::string("[\"brisca://freight-scout\"]\0", 27), {}},
      {std::string("[\"brisca://freight-scout\"]\0 junk", 32), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.substr(0, 80));
    auto urls = read_deep_link_announcement(c.payload);
    ASSERT_EQ(urls.has_value(), c.urls.has_value());
    if (!urls) continue;
    std::vector<std::string> hrefs;
    for (const auto& u : *urls) hrefs.push_back(u.href());
    EXPECT_EQ(hrefs, *c.urls);
  }
}

// --- Transport-management links --------------------------------------------

struct TmsCase {
  std::string link;
  std::string outcome;  // the URL that reaches the opener, or the warning's message
};

class TmsLinkTest : public testing::ShellTest, public ::testing::WithParamInterface<TmsCase> {};

TEST_P(TmsLinkTest, ForwardsTheResolvedUrlOrWarns) {
  auto& app = start();
  app.clear_effects();
  platform::testing::LogCapture log;
  forward_tms_link(app, GetParam().link);
  const auto& outcome = GetParam().outcome;
  if (outcome.starts_with("https://")) {
    EXPECT_THAT(app.effects(), ElementsAre("open " + outcome));
    EXPECT_THAT(log.lines(), ElementsAre(INFO + "forwarded a TMS link to the browser"));
  } else {
    EXPECT_THAT(app.effects(), IsEmpty());
    EXPECT_THAT(log.lines(), ElementsAre(WARN + "ignored a deep link: " + outcome));
    EXPECT_FALSE(app.state<navigation::ExternalOpenThrottle>().last_open)
        << "the throttle is not consulted";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Routes, TmsLinkTest,
    ::testing::Values(
        TmsCase{"brisca://load/ABC-123_x", TMS + "/dispatch/orders/ABC-123_x"},
        TmsCase{"brisca://load//ABC//", TMS + "/dispatch/orders/ABC"},
        TmsCase{"brisca://load/ABC?ignored=1#and-this", TMS + "/dispatch/orders/ABC"},
        TmsCase{"brisca://open?x=1&&path=%2Fdispatch%2Fboard%3Fday%3D1&path=/other",
                TMS + "/dispatch/board?day=1"},
        TmsCase{"brisca://open/ignored?path=/#ignored", TMS + "/"},
        TmsCase{"brisca://open?path=/a+b", TMS + "/a%20b"},
        TmsCase{"brisca://open?path=/%E2%82%AC", TMS + "/%E2%82%AC"},
        TmsCase{"brisca://open?path=/%FF", TMS + "/%EF%BF%BD"},
        TmsCase{"brisca://open?path=/a%C2%A0b", TMS + "/a%C2%A0b"},
        TmsCase{"brisca://open?path=/a%7Eb%7B", TMS + "/a~b%7B"},
        TmsCase{"brisca://open?path=/x/../../y", TMS + "/y"},
        TmsCase{"brisca://load", "load link must contain one plain ID"},
        TmsCase{"brisca://load/", "load link must contain one plain ID"},
        TmsCase{"brisca://load/a/b", "load link must contain one plain ID"},
        TmsCase{"brisca://load/a%20b", "load link must contain one plain ID"},
        TmsCase{"brisca://load/a.b", "load link must contain one plain ID"},
        TmsCase{"brisca://open", "open link must contain a path"},
        TmsCase{"brisca://open?route=/x&Path=/y", "open link must contain a path"},
        TmsCase{"brisca://open?path", "TMS path must be one same-origin path"},
        TmsCase{"brisca://open?path=", "TMS path must be one same-origin path"},
        TmsCase{"brisca://open?path=dispatch", "TMS path must be one same-origin path"},
        TmsCase{"brisca://open?path=//elsewhere.example", "TMS path must be one same-origin path"},
        TmsCase{"brisca://open?path=/a://b", "TMS path must be one same-origin path"},
        TmsCase{"brisca://open?path=/a%5Cb", "TMS path must be one same-origin path"},
        TmsCase{"brisca://open?path=/%5C%5Celsewhere.example",
                "TMS path must be one same-origin path"},
        TmsCase{"brisca://open?path=/a%0Ab", "TMS path must be one same-origin path"},
        TmsCase{"brisca://open?path=/a%09b", "TMS path must be one same-origin path"},
        TmsCase{"brisca://open?path=/a%7Fb", "TMS path must be one same-origin path"},
        TmsCase{"brisca://open?path=/a%C2%80b", "TMS path must be one same-origin path"},
        TmsCase{"brisca://open?path=/a%C2%85b", "TMS path must be one same-origin path"},
        TmsCase{"brisca://open?path=/a%C2%9Fb", "TMS path must be one same-origin path"},
        TmsCase{"brisca://open?path=https://elsewhere.example",
                "TMS path must be one same-origin path"},
        TmsCase{"brisca://LOAD/ABC", "not a TMS link"},
        TmsCase{"brisca://Open?path=/", "not a TMS link"},
        TmsCase{"brisca:load/ABC", "not a TMS link"},
        TmsCase{"brisca://freight-scout/carriers/123456789", "not a TMS link"},
        TmsCase{"https://load/ABC", "deep link scheme must be brisca"},
        TmsCase{"load/ABC", "invalid deep link: relative URL without a base"}),
    [](const auto& info) { return testing::case_name(info.index, info.param.link); });

TEST_F(TmsLinkTest, TheOpenersFailureIsAWarningAndTheAdmissionStays) {
  auto& app = start();
  env().opener_error = "no handler for https";
  platform::testing::LogCapture log;
  forward_tms_link(app, "brisca://load/A");
  EXPECT_THAT(log.lines(),
              ElementsAre(WARN + "could not forward a TMS link: no handler for https"));
  EXPECT_TRUE(app.state<navigation::ExternalOpenThrottle>().last_open);
}

// The forwarder and the windows' navigation policy hand off under the one
// throttle: whichever goes first, the other is dropped a second later and
// admitted two seconds after the first.
TEST_F(TmsLinkTest, SharesTheThrottleWithTheWindowsExternalOpens) {
  const std::string LINK_DROPPED =
      "[brisca_carrier_shell_lib::windows][WARN] dropped a rapid external open for host "
      "Some(\"example.com\")";
  const std::string OPEN_TMS = "open " + TMS + "/dispatch/orders/A";
  const std::string OPEN_WEB = "open https://example.com/";
  const struct {
    const char* name;
    bool forward_first;
    std::vector<std::string> effects;
    std::vector<std::string> log;
  } orders[] = {
      {"forward, then follow a link",
       true,
       {OPEN_TMS, OPEN_WEB},
       {INFO + "forwarded a TMS link to the browser", LINK_DROPPED}},
      {"follow a link, then forward",
       false,
       {OPEN_WEB, OPEN_TMS},
       {WARN + "dropped a rapid TMS link forward", INFO + "forwarded a TMS link to the browser"}},
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(order.name);
    platform::testing::reset_environment();
    auto& app = start();
    app.clear_effects();
    platform::testing::LogCapture log;
    std::function<void()> forward = [&] { forward_tms_link(app, "brisca://load/A"); };
    std::function<void()> follow = [&] {
      EXPECT_FALSE(app.request_navigation("main", "https://example.com/"));
    };
    auto first = order.forward_first ? forward : follow;
    auto second = order.forward_first ? follow : forward;

    first();
    app.advance_clock(platform::Duration::from_millis(1000));
    second();
    app.advance_clock(platform::Duration::from_millis(1000));
    second();
    EXPECT_THAT(app.effects(), ElementsAreArray(order.effects));
    EXPECT_THAT(log.lines(), ElementsAreArray(order.log));
  }
}

TEST_F(TmsLinkTest, ALinkOfASecondLaunchMeetsTheSameThrottle) {
  auto& app = start();
  forward_tms_link(app, "brisca://load/A");
  app.advance_clock(platform::Duration::from_millis(500));
  app.clear_effects();
  platform::testing::LogCapture log;
  app.second_launch({"/usr/bin/brisca-directory", "brisca://load/C"}, "/");
  EXPECT_THAT(app.effects(), ElementsAre("second launch", "unminimize main", "focus main"));
  EXPECT_THAT(log.lines(), ElementsAre(WARN + "dropped a rapid TMS link forward"));
}

// --- The listener ---------------------------------------------------------

using ListenerTest = testing::ShellTest;

TEST_F(ListenerTest, HandlesEachUrlOfAnAnnouncementInOrder) {
  auto& app = start();
  app.page_load("main", START_PAGE, platform::PageLoadEvent::Started);
  app.clear_effects();
  platform::testing::LogCapture log(platform::log::Level::Debug);
  app.announce_deep_links(
      R"(["brisca://freight-scout/dashboard", "brisca://load/A", "brisca://load/B",
                              "brisca://freight-scout/carriers/123", "brisca://freight-scout/nowhere"])");
  const std::string origin(build::SHELL_ORIGIN);
  EXPECT_THAT(app.effects(), ElementsAre("create dashboard " + START_PAGE + "?path=%2Fdashboard",
                                         "unminimize dashboard", "show dashboard",
                                         "focus dashboard", "open " + TMS + "/dispatch/orders/A",
                                         "navigate main " + origin + CARRIER_123, "unminimize main",
                                         "show main", "focus main"));
  EXPECT_THAT(log.lines(),
              ElementsAre("[brisca_carrier_shell_lib][DEBUG] deep link to the Dashboard window",
                          INFO + "forwarded a TMS link to the browser",
                          WARN + "dropped a rapid TMS link forward",
                          "[brisca_carrier_shell_lib][DEBUG] deep link to the Directory window",
                          WARN + "ignored a deep link: not a TMS link"));
}

TEST_F(ListenerTest, HoldsTheRouteOfAWindowWhosePageHasNotStarted) {
  auto& app = start();
  app.clear_effects();
  app.announce_deep_links(R"(["brisca://freight-scout/carriers/123"])");
  EXPECT_EQ(app.windows_created(), 1u);
  EXPECT_EQ(app.state<windows::PendingRoutes>().held_routes.at("main"), CARRIER_123);
}

TEST_F(ListenerTest, AWindowThatCannotOpenIsAWarningAndTheNextUrlIsStillHandled) {
  auto& app = start();
  env().window_creation_error = "no web view";
  platform::testing::LogCapture log;
  app.announce_deep_links(R"(["brisca://freight-scout/dashboard", "brisca://load/A"])");
  EXPECT_THAT(log.lines(), ElementsAre(WARN + "could not open a deep link: no web view",
                                       INFO + "forwarded a TMS link to the browser"));
}

TEST_F(ListenerTest, DropsAMalformedAnnouncementWholeAndSilently) {
  auto& app = start();
  app.clear_effects();
  platform::testing::LogCapture log(platform::log::Level::Trace);
  for (const char* payload :
       {"", "not json", R"({"url":"brisca://load/A"})", R"(["brisca://load/A", 2])",
        R"(["brisca://load/A", "brisca://freight-scout/dashboard")",
        R"(["brisca://load/A" "brisca://freight-scout/dashboard"])"}) {
    app.announce_deep_links(payload);
  }
  EXPECT_THAT(app.effects(), IsEmpty());
  EXPECT_THAT(log.lines(), IsEmpty());
}

// --- Launch links ---------------------------------------------------------

struct LaunchCase {
  const char* name;
  std::vector<std::string> args;
  std::size_t links;  // how many the deep-link service takes from the arguments
  std::vector<std::string> effects;
  std::vector<std::string> log;
};

class LaunchLinkTest : public testing::ShellTest,
                       public ::testing::WithParamInterface<LaunchCase> {};

const std::string PROGRAM = "/usr/bin/brisca-directory";

const std::string DEBUG = "[brisca_carrier_shell_lib][DEBUG] ";

TEST_P(LaunchLinkTest, ChoosesTheFirstWindow) {
  env().launch_args = GetParam().args;
  auto& app = build();
  platform::testing::LogCapture log(platform::log::Level::Debug);
  app.ready();
  EXPECT_THAT(app.effects(), ElementsAreArray(GetParam().effects));
  auto expected_log = GetParam().log;
  expected_log.insert(expected_log.begin(),
                      DEBUG + "launch deep links: " + std::to_string(GetParam().links));
  EXPECT_THAT(log.lines(), ElementsAreArray(expected_log));
}

std::vector<std::string> first_window(const std::string& label, const std::string& route) {
  return {"set menu",
          "register scheme brisca",
          "create " + label + " " + START_PAGE + "?path=" + url::form::encode(route),
          "unminimize " + label,
          "show " + label,
          "focus " + label};
}

std::vector<std::string> with_open_before_window(std::string url) {
  auto effects = first_window("main", "/dashboard/carriers?view=find");
  effects.insert(effects.begin() + 2, "open " + url);
  return effects;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, LaunchLinkTest,
    ::testing::Values(
        LaunchCase{
            "NoArgument", {PROGRAM}, 0, first_window("main", "/dashboard/carriers?view=find"), {}},
        LaunchCase{"DirectoryLink",
                   {PROGRAM, "brisca://freight-scout/carriers/123"},
                   1,
                   first_window("main", CARRIER_123),
                   {}},
        LaunchCase{"DashboardLink",
                   {PROGRAM, "brisca://freight-scout/dashboard"},
                   1,
                   first_window("dashboard", "/dashboard"),
                   {}},
        LaunchCase{"TransportLinkIsForwardedBeforeTheFirstWindow",
                   {PROGRAM, "brisca://load/ABC"},
                   1,
                   with_open_before_window(TMS + "/dispatch/orders/ABC"),
                   {INFO + "forwarded a TMS link to the browser"}},
        LaunchCase{"NineDigitUsdotNumber",
                   {PROGRAM, "brisca://freight-scout/carriers/123456789"},
                   1,
                   first_window("main", "/dashboard/carriers?view=find"),
                   {WARN + "ignored a deep link: not a TMS link"}},
        LaunchCase{"TwoArguments",
                   {PROGRAM, "brisca://freight-scout/dashboard", "x"},
                   0,
                   first_window("main", "/dashboard/carriers?view=find"),
                   {}},
        LaunchCase{"AnotherScheme",
                   {PROGRAM, "https://freight-scout/dashboard"},
                   0,
                   first_window("main", "/dashboard/carriers?view=find"),
                   {}}),
    [](const auto& info) { return info.param.name; });

using DeepLinkSetupTest = testing::ShellTest;

TEST_F(DeepLinkSetupTest, TheFirstValidDirectoryLinkWinsAndEveryOtherLinkIsForwarded) {
  env().launch_links = {"brisca://freight-scout/nowhere", "brisca://freight-scout/dashboard",
                        "brisca://load/A", "brisca://freight-scout/carriers/123",
                        "brisca://load/B"};
  auto& app = build();
  platform::testing::LogCapture log(platform::log::Level::Debug);
  app.ready();
  auto effects = first_window("dashboard", "/dashboard");
  effects.insert(effects.begin() + 2, "open " + TMS + "/dispatch/orders/A");
  EXPECT_THAT(app.effects(), ElementsAreArray(effects));
  EXPECT_THAT(log.lines(), ElementsAre(DEBUG + "launch deep links: 5",
                                       WARN + "ignored a deep link: not a TMS link",
                                       INFO + "forwarded a TMS link to the browser",
                                       WARN + "dropped a rapid TMS link forward"));
}

TEST_F(DeepLinkSetupTest, AFailedRegistrationIsOneWarningAndTheFirstWindowStillOpens) {
  env().scheme_registration_error = "mimeapps.list is read-only";
  auto& app = build();
  platform::testing::LogCapture log;
  app.ready();
  EXPECT_THAT(
      log.lines(),
      ElementsAre(WARN + "brisca:// link registration skipped: mimeapps.list is read-only"));
  EXPECT_TRUE(app.get_window("main"));
}

TEST_F(DeepLinkSetupTest, LaunchLinksThatCannotBeReadStopTheProgram) {
  env().launch_links_error = "launch links unavailable";
  EXPECT_DEATH(
      start(),
      "^Failed to setup app: error encountered during setup hook: launch links unavailable\n$");
}

TEST_F(DeepLinkSetupTest, TheLaunchLinkIsHandledOnceAndTheListenerHearsLaterLinks) {
  env().launch_args = {PROGRAM, "brisca://load/A"};
  auto& app = start();
  app.advance_clock({5, 0});
  app.clear_effects();
  app.second_launch({PROGRAM, "brisca://freight-scout/dashboard"}, "/");
  EXPECT_THAT(app.effects(),
              ElementsAre("second launch", "create dashboard " + START_PAGE + "?path=%2Fdashboard",
                          "unminimize dashboard", "show dashboard", "focus dashboard",
                          "unminimize main", "focus main"));
}

// --- Second launch --------------------------------------------------------

using SecondLaunchTest = testing::ShellTest;

TEST_F(SecondLaunchTest, RestoresAndFocusesTheDirectoryWindowAfterTheLink) {
  auto& app = start();
  ASSERT_TRUE(windows::open_route_window(app, {"/dashboard", ShellWindow::Dashboard}));
  app.minimize_window("main");
  app.clear_effects();
  app.second_launch({PROGRAM, "brisca://freight-scout/dashboard/carriers/42"}, "/home/ann");
  EXPECT_THAT(app.effects(), ElementsAre("second launch", "unminimize dashboard", "show dashboard",
                                         "focus dashboard", "unminimize main", "focus main"));
  EXPECT_FALSE(app.window("main")->minimized);
  EXPECT_EQ(app.state<windows::PendingRoutes>().held_routes.at("dashboard"),
            "/dashboard/carriers/42");
}

TEST_F(SecondLaunchTest, ArgumentsThatAreNoLinkOnlyBringTheDirectoryWindowBack) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{PROGRAM},
                                             {PROGRAM, "brisca://freight-scout/dashboard", "--x"},
                                             {PROGRAM, "https://example.com/"},
                                             {PROGRAM, "not a url"}}) {
    platform::testing::reset_environment();
    auto& app = start();
    app.minimize_window("main");
    app.clear_effects();
    app.second_launch(args, "/");
    EXPECT_THAT(app.effects(), ElementsAre("second launch", "unminimize main", "focus main"))
        << args.back();
    EXPECT_EQ(app.windows_created(), 1u);
  }
}

TEST_F(SecondLaunchTest, OneFailingStepDoesNotStopTheOther) {
  const struct {
    std::optional<std::string> unminimize, focus;
    std::vector<std::string> effects;
  } cases[] = {
      {"cannot unminimize", {}, {"second launch", "focus main"}},
      {{}, "cannot focus", {"second launch", "unminimize main"}},
      {"cannot unminimize", "cannot focus", {"second launch"}},
  };
  for (const auto& c : cases) {
    platform::testing::reset_environment();
    auto& app = start();
    app.clear_effects();
    env().unminimize_error = c.unminimize;
    env().focus_error = c.focus;
    platform::testing::LogCapture log;
    app.second_launch({PROGRAM}, "/");
    EXPECT_THAT(app.effects(), ElementsAreArray(c.effects));
    EXPECT_THAT(log.lines(), IsEmpty());
  }
}

TEST_F(SecondLaunchTest, WithoutADirectoryWindowNothingIsCreated) {
  env().launch_args = {PROGRAM, "brisca://freight-scout/dashboard"};
  auto& app = start();
  app.clear_effects();
  app.second_launch({PROGRAM}, "/");
  EXPECT_THAT(app.effects(), ElementsAre("second launch"));
  EXPECT_FALSE(app.get_window("main"));

  app.close_window("dashboard");
  ASSERT_TRUE(windows::open_route_window(app, {"/directory", ShellWindow::Directory}));
  app.close_window("main");
  app.clear_effects();
  app.second_launch({PROGRAM}, "/");
  EXPECT_THAT(app.effects(), ElementsAre("second launch"));
}

}  // namespace
}  // namespace brisca::links
