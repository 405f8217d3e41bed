/*
 * Tests how shell windows treat navigations. Each requested URL is allowed, handed off externally,
 * sent to a sign-in help page, denied, or repaired as a doubled redirect. One table drives two
 * checks: the return value, effects and exact log lines of request_navigation, and agreement
 * between the window's in-place target set and the policy. Further tests cover the shared
 * two-second throttle on external hand-offs, the deferred sign-in help navigation, and new-window
 * requests, which load in place or hand off and never create a window.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <brisca/build_config.h>

#include "navigation_policy.h"
#include "shell_fixture.h"
#include "windows.h"

namespace brisca::windows {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const std::string PRODUCT(build::SHELL_ORIGIN);
const std::string ASSET_HOST(build::ASSET_HOST);
const std::string SIGN_IN_HELP = std::string(build::LOCAL_START_PAGE) + "?reason=browser-sign-in";
// Every captured line must begin with this module prefix; messages() strips it off.
const std::string TARGET = "[brisca_carrier_shell_lib::windows]";

// The window's log lines without their target, which is always the windows module.
std::vector<std::string> messages(const platform::testing::LogCapture& logs) {
  std::vector<std::string> out;
  for (auto line : logs.lines()) {
    // With a Trace-level capture, this also catches a debug line from any other module.
    EXPECT_TRUE(line.starts_with(TARGET)) << line;
    out.push_back(line.substr(TARGET.size()));
  }
  return out;
}

std::string debug_line(std::string_view scheme_and_host, std::string_view decision) {
  return "[DEBUG] navigation " + std::string(scheme_and_host) + " -> " + std::string(decision);
}

struct PolicyCase {
  std::string name;
  std::string url;
  // This is the expected return of request_navigation: true only when the web view may load the
  // URL in place.
  bool loads;
  // What follows once the async tasks have run.
  std::vector<std::string> effects;
  // These are the expected lines once messages() has removed the module prefix.
  std::vector<std::string> log;
};

// gtest prints a failing parameter through this overload, so only the URL is shown.
void PrintTo(const PolicyCase& c, std::ostream* out) { *out << c.url; }

// A doubled redirect location is a path on the product origin made of two identical halves joined
// by a comma and an encoded space. It is refused, and main navigates to one half, keeping the
// port, query and fragment, so "/a,%20/a" becomes "/a". Different halves, three copies, a
// separator inside the query, another host, or plain http all fall through to the ordinary
// decision.
std::vector<PolicyCase> policy_cases() {
  // In the allow outcome the URL loads, nothing else happens, and only the decision line is
  // logged.
  auto allow = [](std::string name, std::string url, std::string scheme_host) {
    return PolicyCase{
        std::move(name), std::move(url), true, {}, {debug_line(scheme_host, "allow")}};
  };
  // url is copied rather than moved into the case because the effect text below reads it again.
  auto external = [](std::string name, std::string url, std::string scheme_host) {
    return PolicyCase{
        std::move(name), url, false, {"open " + url}, {debug_line(scheme_host, "external")}};
  };
  // In the sign-in outcome the URL is refused and the main window is sent to the sign-in help page
  // instead.
  auto sign_in = [](std::string name, std::string url, std::string scheme_host) {
    return PolicyCase{std::move(name),
                      std::move(url),
                      false,
                      {"navigate main " + SIGN_IN_HELP},
                      {debug_line(scheme_host, "browser-only-sign-in")}};
  };
  // In the deny outcome the URL is refused with no effect, and a WARN naming only the scheme
  // follows the decision line.
  auto deny = [](std::string name, std::string url, std::string scheme_host, std::string scheme) {
    return PolicyCase{
        std::move(name),
        std::move(url),
        false,
        {},
        {debug_line(scheme_host, "deny"), "[WARN] blocked navigation with scheme " + scheme}};
  };
  const std::string product_host = PRODUCT.substr(PRODUCT.find("://") + 3);
  // The logged scheme and host leave out the port, path, query and fragment. URLs without an
  // authority, such as about:, mailto:, data: or javascript:, log their scheme followed by "://"
  // and an empty host. The asset host is allowed on any port over http or https, while a subdomain
  // or a longer host ending in it goes external. about:blank and about:srcdoc pass only with
  // nothing after them.
  return {
      allow("StartPage", "http://" + ASSET_HOST + "/index.html?path=%2F", "http://" + ASSET_HOST),
      allow("AssetHostHttpsAnyPort", "https://" + ASSET_HOST + ":8443/boot.js",
            "https://" + ASSET_HOST),
      allow("AssetHostHttpPort", "http://" + ASSET_HOST + ":81/", "http://" + ASSET_HOST),
      allow("CustomAssetScheme", "brisca-asset://localhost/index.html", "brisca-asset://localhost"),
      deny("CustomAssetSchemeOtherHost", "brisca-asset://evil/index.html", "brisca-asset://evil",
           "brisca-asset"),
      external("AssetLookAlikeSubdomain", "http://x." + ASSET_HOST + "/", "http://x." + ASSET_HOST),
      external("AssetLookAlikeSuffix", "http://" + ASSET_HOST + ".evil/",
               "http://" + ASSET_HOST + ".evil"),
      allow("AboutBlank", "about:blank", "about://"),
      allow("AboutSrcdoc", "about:srcdoc", "about://"),
      deny("AboutBlankWithFragment", "about:blank#x", "about://", "about"),
      deny("AboutBlankWithQuery", "about:blank?x", "about://", "about"),
      deny("AboutSrcdocWithFragment", "about:srcdoc#top", "about://", "about"),
      deny("OtherAboutPage", "about:config", "about://", "about"),
      {"DoubledRedirectIsRepaired",
       PRODUCT + "/dashboard,%20/dashboard?view=find#top",
       false,
       {"navigate main " + PRODUCT + "/dashboard?view=find#top"},
       {"[DEBUG] repaired a doubled redirect location"}},
      {"DoubledRedirectOnAnotherPortIsRepaired",
       PRODUCT + ":8443/a,%20/a",
       false,
       {"navigate main " + PRODUCT + ":8443/a"},
       {"[DEBUG] repaired a doubled redirect location"}},
      allow("DifferentHalvesAreNotRepaired", PRODUCT + "/a,%20/b", "https://" + product_host),
      allow("DoubledTwiceIsNotRepaired", PRODUCT + "/a,%20/a,%20/a", "https://" + product_host),
      allow("SeparatorInTheQueryIsNotLookedAt", PRODUCT + "/a?next=/a,%20/a",
            "https://" + product_host),
      {"RootDoubledIsRepaired",
       PRODUCT + "/,%20/",
       false,
       {"navigate main " + PRODUCT + "/"},
       {"[DEBUG] repaired a doubled redirect location"}},
      allow("AuthSubdomainIsNotRepaired", "https://auth.briscatms.com/a,%20/a",
            "https://auth.briscatms.com"),
      external("HttpProductHostIsNotRepaired", "http://" + product_host + "/a,%20/a",
               "http://" + product_host),
      allow("ProductOnAnotherPort", PRODUCT + ":8443/dashboard", "https://" + product_host),
      external("ProductOverHttp", "http://" + product_host + "/dashboard",
               "http://" + product_host),
      allow("AccountsSubdomain", "https://accounts.briscatms.com/profile",
            "https://accounts.briscatms.com"),
      allow("PaymentCheckout", "https://checkout.stripe.com/c/pay/cs_1",
            "https://checkout.stripe.com"),
      allow("PaymentBilling", "https://billing.stripe.com/p/session/1",
            "https://billing.stripe.com"),
      allow("BotChallenge", "https://challenges.cloudflare.com/cdn-cgi/challenge-platform/h/b",
            "https://challenges.cloudflare.com"),
      external("InAppHostOverHttp", "http://checkout.stripe.com/c/pay",
               "http://checkout.stripe.com"),
      external("TransportManagementHost", std::string(build::TMS_ORIGIN) + "/loads",
               std::string(build::TMS_ORIGIN)),
      external("OtherSite", "https://example.com/page?q=1", "https://example.com"),
      sign_in("CodeHostLogin", "https://github.com/login", "https://github.com"),
      sign_in("CodeHostLogins", "https://github.com/logins", "https://github.com"),
      sign_in("CodeHostOauth", "https://github.com/login/oauth/authorize?client_id=1&scope=user",
              "https://github.com"),
      external("CodeHostRepository", "https://github.com/brisca/shell", "https://github.com"),
      external("CodeHostRoot", "https://github.com/", "https://github.com"),
      external("CodeHostLookAlikeLogin", "https://notgithub.com/login", "https://notgithub.com"),
      external("CodeHostLoginOverHttp", "http://github.com/login", "http://github.com"),
      sign_in("Google", "https://accounts.google.com/o/oauth2/v2/auth?x=1",
              "https://accounts.google.com"),
      sign_in("Apple", "https://appleid.apple.com/", "https://appleid.apple.com"),
      sign_in("Microsoft", "https://login.microsoftonline.com/common/oauth2",
              "https://login.microsoftonline.com"),
      external("GoogleOverHttp", "http://accounts.google.com/", "http://accounts.google.com"),
      external("Mail", "mailto:dispatch@example.com?subject=Load", "mailto://"),
      external("Telephone", "tel:+15551234567", "tel://"),
      deny("Data", "data:text/html,<b>hi</b>", "data://", "data"),
      deny("Blob", "blob:" + PRODUCT + "/0b1c", "blob://", "blob"),
      deny("File", "file:///etc/passwd", "file://", "file"),
      deny("Ftp", "ftp://files.example.com/rates.csv", "ftp://files.example.com", "ftp"),
      deny("Javascript", "javascript:alert(1)", "javascript://", "javascript"),
  };
}

// Each PolicyCase becomes its own test instance, and each instance gets a fresh shell from the
// fixture.
class NavigationPolicyTest : public testing::ShellTest,
                             public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(NavigationPolicyTest, DecidesAndCarriesOutTheEffect) {
  const auto& c = GetParam();
  auto& app = start();
  // The effects of start() are cleared so only this navigation's effects are compared.
  app.clear_effects();
  // Trace level is needed because the decisions and repairs are logged at DEBUG.
  platform::testing::LogCapture logs(platform::log::Level::Trace);

  EXPECT_EQ(app.request_navigation("main", c.url), c.loads);
  // Some effects, such as the sign-in help navigation, happen only in queued tasks, so effects are
  // compared after the tasks have run.
  app.run_tasks();
  EXPECT_THAT(app.effects(), ElementsAreArray(c.effects));
  EXPECT_THAT(messages(logs), ElementsAreArray(c.log));
}

// The web view lets the window's in-place targets through before asking and
// stops the rest, so the set holds exactly what the policy allows; a doubled
// redirect location reaches the product origin and is repaired on its response.
TEST_P(NavigationPolicyTest, InPlaceTargetsHoldExactlyTheAllowedTargets) {
  const auto& c = GetParam();
  auto& app = start();
  const auto& targets = app.window("main")->settings().in_place_targets;
  // repaired is read from the table's expected log rather than from the policy, so both tests rest
  // on the same cases.
  bool repaired = !c.log.empty() && c.log.front().ends_with("repaired a doubled redirect location");
  // The parse result is dereferenced without a check, so every URL in the table must parse.
  EXPECT_EQ(targets.contains(*url::Url::parse(c.url)), c.loads || repaired);
}

// The case name becomes the test name, so names must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Targets, NavigationPolicyTest, ::testing::ValuesIn(policy_cases()),
                         [](const auto& info) { return info.param.name; });

// Host and path are judged separately. On the code host, /login and paths that begin with it
// count, as /logins and /login/oauth/authorize in the table show. The accounts host counts on any
// path. Hosts are matched exactly, so a parent domain or a subdomain does not count.
TEST(NavigationPolicy, BrowserOnlySignInLooksAtTheCodeHostsPathOnly) {
  EXPECT_TRUE(is_browser_only_sign_in("github.com", "/login"));
  EXPECT_FALSE(is_browser_only_sign_in("github.com", "/"));
  EXPECT_FALSE(is_browser_only_sign_in("github.com", "/brisca/login"));
  EXPECT_TRUE(is_browser_only_sign_in("accounts.google.com", "/"));
  EXPECT_FALSE(is_browser_only_sign_in("google.com", "/login"));
  EXPECT_FALSE(is_browser_only_sign_in("x.accounts.google.com", "/"));
}

using HandOffTest = testing::ShellTest;

// second is the follow-up URL. warning is the expected drop text, whose host reads None for
// schemes without a host.
struct ThrottledCase {
  const char* name;
  const char* second;
  const char* warning;
};

// The first hand-off is at time zero. 1999 ms later the second is dropped with one WARN, and 1 ms
// after that, at exactly 2000 ms, it goes through. The window therefore runs from the first
// hand-off, and the dropped attempt does not restart it.
TEST_F(HandOffTest, ASecondHandOffWithinTwoSecondsIsDropped) {
  const std::vector<ThrottledCase> cases = {
      {"web", "https://example.org/x",
       R"(dropped a rapid external open for host Some("example.org"))"},
      {"mail", "mailto:a@example.com", "dropped a rapid external open for host None"},
      {"telephone", "tel:+1555", "dropped a rapid external open for host None"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& app = start();
    app.clear_effects();
    platform::testing::LogCapture logs;
    // External URLs never load in place, so the call returns false, and the hand-off appears as an
    // "open" effect without any tasks being run.
    EXPECT_FALSE(app.request_navigation("main", "https://example.com/"));
    app.advance_clock(platform::Duration::from_millis(1999));
    EXPECT_FALSE(app.request_navigation("main", c.second));
    EXPECT_THAT(app.effects(), ElementsAre("open https://example.com/"));
    // The capture runs at its default level, which leaves out the DEBUG decision lines, so only
    // the drop warning remains.
    EXPECT_THAT(messages(logs), ElementsAre(std::string("[WARN] ") + c.warning));

    app.advance_clock(platform::Duration::from_millis(1));
    EXPECT_FALSE(app.request_navigation("main", c.second));
    EXPECT_THAT(app.effects(),
                ElementsAre("open https://example.com/", std::string("open ") + c.second));
    // The fixture is rebuilt so the next case does not start inside this case's throttle window.
    TearDown();
    SetUp();
  }
}

// The failed open is logged but still starts the throttle, so the identical request straight
// after, with no clock advance, is dropped.
TEST_F(HandOffTest, AFailedHandOffIsLoggedAndStillCounts) {
  auto& app = start();
  platform::testing::LogCapture logs;
  env().opener_error = "no handler for https";
  EXPECT_FALSE(app.request_navigation("main", "https://example.com/"));
  EXPECT_FALSE(app.request_navigation("main", "https://example.com/"));
  EXPECT_THAT(messages(logs),
              ElementsAre("[WARN] could not open an external link: no handler for https",
                          R"([WARN] dropped a rapid external open for host Some("example.com"))"));
}

// A hand-off from the dashboard at time zero blocks one from main 1000 ms later, so the throttle
// belongs to the app, not to each window.
TEST_F(HandOffTest, BothWindowsShareTheOneThrottle) {
  auto& app = start();
  ASSERT_TRUE(open_route_window(app, {"/dashboard", ShellWindow::Dashboard}));
  app.clear_effects();
  EXPECT_FALSE(app.request_navigation("dashboard", "https://example.com/"));
  app.advance_clock(platform::Duration::from_millis(1000));
  EXPECT_FALSE(app.request_navigation("main", "https://example.org/"));
  EXPECT_THAT(app.effects(), ElementsAre("open https://example.com/"));
}

using SignInHelpTest = testing::ShellTest;

// The help page navigation runs as a task, and a web view refusal becomes one WARN. In the second
// round main is closed before the task runs, so the task has no effect and logs nothing, leaving
// the single earlier line.
TEST_F(SignInHelpTest, FailureIsLoggedAndAClosedWindowIsSkipped) {
  auto& app = start();
  platform::testing::LogCapture logs;
  app.window("main")->test_webview().navigate_error = "web view refused";
  EXPECT_FALSE(app.request_navigation("main", "https://accounts.google.com/"));
  app.run_tasks();
  EXPECT_THAT(messages(logs),
              ElementsAre("[WARN] could not show the sign-in help page: web view refused"));

  // Clearing the refusal means that in the second round only the closed window can stop the
  // navigation.
  app.window("main")->test_webview().navigate_error.reset();
  EXPECT_FALSE(app.request_navigation("main", "https://accounts.google.com/"));
  app.close_window("main");
  app.clear_effects();
  app.run_tasks();
  EXPECT_THAT(app.effects(), IsEmpty());
  EXPECT_EQ(logs.lines().size(), 1u);
}

using NewWindowTest = testing::ShellTest;

// effects lists what follows, once tasks have run, from one new-window request made from main.
struct NewWindowCase {
  const char* name;
  std::string url;
  std::vector<std::string> effects;
};

// For every case windows_created stays at 1, the main window from start. Allowed targets and
// repaired locations load in main, external ones are handed off, sign-ins go to the help page, and
// denied ones do nothing.
TEST_F(NewWindowTest, NeverOpensAWindowAndLoadsAnAllowedTargetInPlace) {
  const std::vector<NewWindowCase> cases = {
      {"allowed", PRODUCT + "/carriers/42", {"navigate main " + PRODUCT + "/carriers/42"}},
      {"about:blank", "about:blank", {"navigate main about:blank"}},
      {"external", "https://example.com/", {"open https://example.com/"}},
      {"sign-in", "https://github.com/login", {"navigate main " + SIGN_IN_HELP}},
      {"repair", PRODUCT + "/a,%20/a?q=1", {"navigate main " + PRODUCT + "/a?q=1"}},
      {"denied", "data:text/html,x", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& app = start();
    app.clear_effects();
    app.request_new_window("main", c.url);
    app.run_tasks();
    EXPECT_THAT(app.effects(), ElementsAreArray(c.effects));
    EXPECT_EQ(app.windows_created(), 1u);
    TearDown();
    SetUp();
  }
}

// A request for a closed window has no effect and logs no warning, even though no tasks are run.
TEST_F(NewWindowTest, AfterItsWindowClosedNothingHappensAndNothingIsLogged) {
  auto& app = start();
  app.close_window("main");
  app.clear_effects();
  platform::testing::LogCapture logs;
  app.request_new_window("main", PRODUCT + "/carriers");
  EXPECT_THAT(app.effects(), IsEmpty());
  EXPECT_THAT(logs.lines(), IsEmpty());
}

// The count of 2 is main plus the dashboard from open_route_window. The request adds no window and
// navigates the dashboard itself.
TEST_F(NewWindowTest, AnAllowedTargetLoadsInTheRequestingWindow) {
  auto& app = start();
  ASSERT_TRUE(open_route_window(app, {"/dashboard", ShellWindow::Dashboard}));
  app.clear_effects();
  app.request_new_window("dashboard", PRODUCT + "/carriers/7");
  app.run_tasks();
  EXPECT_THAT(app.effects(), ElementsAre("navigate dashboard " + PRODUCT + "/carriers/7"));
  EXPECT_EQ(app.windows_created(), 2u);
}

// The warning is expected without running tasks: the in-place load for a new-window request is
// attempted at once, and its failure is logged, not returned.
TEST_F(NewWindowTest, AFailedInPlaceLoadIsLogged) {
  auto& app = start();
  app.window("main")->test_webview().navigate_error = "web view refused";
  platform::testing::LogCapture logs;
  app.request_new_window("main", PRODUCT + "/carriers");
  EXPECT_THAT(messages(logs),
              ElementsAre("[WARN] could not open a new-window request in place: web view refused"));
}

}  // namespace
}  // namespace brisca::windows
