/*
 * Tests how route windows are opened. A route either navigates an existing window, is held for a
 * label that has not yet seen a Started page load, or creates a new window on the start page with
 * the route in its query. A held route is applied by a task that the Started load queues. Also
 * checks window settings, the dashboard window, failure paths that reveal nothing, and how
 * start-page and product addresses are encoded; the fixture records effects as strings, compared
 * in order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <brisca/build_config.h>

#include "shell_fixture.h"
#include "windows.h"

namespace brisca::windows {
namespace {

using platform::PageLoadEvent;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Product origin and local start page from the build configuration, the two address bases a route
// can end up on.
const std::string ORIGIN(build::SHELL_ORIGIN);
const std::string START_PAGE(build::LOCAL_START_PAGE);

// Effects expected when a window is brought forward, in this order.
std::vector<std::string> revealed(std::string_view label) {
  std::string l(label);
  return {"unminimize " + l, "show " + l, "focus " + l};
}

// Appends next to first and returns the joined list.
std::vector<std::string> then(std::vector<std::string> first,
                              const std::vector<std::string>& next) {
  first.insert(first.end(), next.begin(), next.end());
  return first;
}

using RouteWindowTest = testing::ShellTest;

// One lifecycle state: whether main's label has seen a Started load, whether the window exists,
// the expected effects, and the route expected to be held for main, if any.
struct LifecycleCase {
  const char* name;
  bool started;
  bool exists;
  std::vector<std::string> effects;
  std::optional<std::string> held;
};

TEST_F(RouteWindowTest, FollowsTheLifecycleOfItsLabel) {
  // Only a started label with a live window navigates straight to the product origin. An unstarted
  // live window keeps the route held and is only revealed. With no window, the route goes into a
  // new window's start-page query and nothing is held.
  const std::vector<LifecycleCase> cases = {
      {"not started, no window",
       false,
       false,
       then({"create main " + START_PAGE + "?path=%2Fdirectory"}, revealed("main")),
       {}},
      {"not started, window", false, true, revealed("main"), "/directory"},
      {"started, window",
       true,
       true,
       then({"navigate main " + ORIGIN + "/directory"}, revealed("main")),
       {}},
      {"started, window closed since",
       true,
       false,
       then({"create main " + START_PAGE + "?path=%2Fdirectory"}, revealed("main")),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh environment and app, so no state carries over between cases.
    platform::testing::reset_environment();
    auto& app = build();
    // Opening the default route creates main, which a started case needs before its load.
    if (c.exists || c.started) {
      ASSERT_TRUE(
          open_route_window(app, {"/dashboard/carriers?view=find", ShellWindow::Directory}));
    }
    if (c.started) app.page_load("main", START_PAGE, PageLoadEvent::Started);
    // The label stays started after this close, but the next open has to create a new window.
    if (c.started && !c.exists) app.close_window("main");
    // Only the effects of the call under test are compared.
    app.clear_effects();

    ASSERT_TRUE(open_route_window(app, {"/directory", ShellWindow::Directory}));

    EXPECT_THAT(app.effects(), ElementsAreArray(c.effects));
    auto& held_routes = app.state<PendingRoutes>().held_routes;
    if (c.held) {
      EXPECT_EQ(held_routes.at("main"), *c.held);
    } else {
      EXPECT_FALSE(held_routes.contains("main"));
    }
  }
}

TEST_F(RouteWindowTest, NewWindowHasTheRouteWindowSettings) {
  auto& app = start();
  auto main = app.window("main");
  ASSERT_TRUE(main);
  const auto& s = main->settings();
  EXPECT_EQ(s.label, "main");
  EXPECT_EQ(main->webview().label(), "main");
  EXPECT_EQ(s.title, "Brisca Directory");
  // The start address is relative: index.html plus the form-encoded default route.
  EXPECT_EQ(s.start_address, "index.html?path=%2Fdashboard%2Fcarriers%3Fview%3Dfind");
  EXPECT_EQ(s.inner_size, (platform::LogicalSize{1280, 860}));
  EXPECT_EQ(s.min_inner_size, (platform::LogicalSize{390, 640}));
  EXPECT_TRUE(s.resizable);
  EXPECT_TRUE(s.focused);
  EXPECT_TRUE(s.on_page_load);
  ASSERT_TRUE(s.on_new_window);
  // The new-window handler denies requests to open other pages.
  EXPECT_EQ(app.request_new_window("main", "https://example.com/"),
            platform::NewWindowResponse::Deny);
}

TEST_F(RouteWindowTest, DashboardRouteCreatesItsOwnWindowAndLeavesMainAlone) {
  auto& app = start();
  app.clear_effects();
  ASSERT_TRUE(open_route_window(app, {"/dashboard", ShellWindow::Dashboard}));
  EXPECT_THAT(app.effects(),
              ElementsAreArray(then({"create dashboard " + START_PAGE + "?path=%2Fdashboard"},
                                    revealed("dashboard"))));
  // A dashboard route gets its own label and title, leaving main untouched.
  EXPECT_EQ(app.window("dashboard")->settings().title, "Brisca Directory Dashboard");
}

TEST_F(RouteWindowTest, SecondHeldRouteWinsAndArrivesThroughTheStartPage) {
  auto& app = start();
  ASSERT_TRUE(open_route_window(app, {"/directory", ShellWindow::Directory}));
  // A second route opened while unstarted replaces the first in held_routes.
  ASSERT_TRUE(open_route_window(app, {"/dashboard/carriers?view=watched", ShellWindow::Directory}));
  app.clear_effects();

  // The Started handler only queues the held route, which then runs as one task.
  app.page_load("main", START_PAGE + "?path=%2F", PageLoadEvent::Started);
  EXPECT_THAT(app.effects(), IsEmpty()) << "the held route waits until the handler returned";
  EXPECT_EQ(app.run_tasks(), 1u);

  // The held route is applied through the start page's query rather than the product origin, and
  // is then removed.
  EXPECT_THAT(app.effects(), ElementsAre("navigate main " + START_PAGE +
                                         "?path=%2Fdashboard%2Fcarriers%3Fview%3Dwatched"));
  EXPECT_FALSE(app.state<PendingRoutes>().held_routes.contains("main"));
}

TEST_F(RouteWindowTest, FinishedLoadNeitherMarksTheLabelNorAppliesTheHeldRoute) {
  auto& app = start();
  ASSERT_TRUE(open_route_window(app, {"/directory", ShellWindow::Directory}));
  // Only Started loads count: a Finished load queues nothing and leaves the route held.
  app.page_load("main", START_PAGE, PageLoadEvent::Finished);
  EXPECT_EQ(app.run_tasks(), 0u);
  auto& pending = app.state<PendingRoutes>();
  EXPECT_FALSE(pending.started_labels.contains("main"));
  EXPECT_TRUE(pending.held_routes.contains("main"));
}

TEST_F(RouteWindowTest, ClosedWindowKeepsItsLabelStarted) {
  auto& app = start();
  app.page_load("main", START_PAGE, PageLoadEvent::Started);
  app.close_window("main");
  ASSERT_TRUE(open_route_window(app, {"/directory", ShellWindow::Directory}));
  // Started belongs to the label, not the window: main was created twice, yet the next route
  // navigates it directly.
  EXPECT_EQ(app.windows_created(), 2u);
  app.clear_effects();

  // The recreated window has not loaded a page yet, but its label is started.
  ASSERT_TRUE(open_route_window(app, {"/dashboard", ShellWindow::Directory}));
  EXPECT_THAT(app.effects(),
              ElementsAreArray(then({"navigate main " + ORIGIN + "/dashboard"}, revealed("main"))));
}

TEST_F(RouteWindowTest, HeldRouteOutlivesItsWindowAndWinsInTheNextOne) {
  auto& app = start();
  ASSERT_TRUE(open_route_window(app, {"/directory", ShellWindow::Directory}));
  app.close_window("main");
  // Main closed while its route was held, so this creates a new main and keeps the held
  // /directory.
  ASSERT_TRUE(open_route_window(app, {"/dashboard", ShellWindow::Directory}));
  app.clear_effects();

  app.page_load("main", START_PAGE + "?path=%2Fdashboard", PageLoadEvent::Started);
  app.run_tasks();
  // The new window loaded /dashboard, yet the held /directory wins and is navigated to.
  EXPECT_THAT(app.effects(), ElementsAre("navigate main " + START_PAGE + "?path=%2Fdirectory"));
}

TEST_F(RouteWindowTest, WindowClosedBeforeTheTaskRunsIsSkippedSilently) {
  auto& app = start();
  // Trace level captures every line, showing the skipped task logs nothing of its own beside the
  // load's debug line.
  platform::testing::LogCapture logs(platform::log::Level::Trace);
  ASSERT_TRUE(open_route_window(app, {"/directory", ShellWindow::Directory}));
  app.page_load("main", START_PAGE, PageLoadEvent::Started);
  app.close_window("main");
  app.clear_effects();

  // The queued task still runs once, but it finds no window and produces no effect.
  EXPECT_EQ(app.run_tasks(), 1u);
  EXPECT_THAT(app.effects(), IsEmpty());
  EXPECT_THAT(logs.lines(), ElementsAre(::testing::HasSubstr("[DEBUG] page load Started")));
}

TEST_F(RouteWindowTest, FailedDeferredNavigationIsLogged) {
  auto& app = start();
  platform::testing::LogCapture logs;
  ASSERT_TRUE(open_route_window(app, {"/directory", ShellWindow::Directory}));
  app.window("main")->test_webview().navigate_error = "web view refused";
  app.page_load("main", START_PAGE, PageLoadEvent::Started);
  app.run_tasks();
  // The task's failure is logged as a warning under the windows target, after the open call had
  // already succeeded.
  EXPECT_THAT(logs.lines(), ElementsAre("[brisca_carrier_shell_lib::windows][WARN] could not "
                                        "navigate a shell window: web view refused"));
}

TEST_F(RouteWindowTest, FailuresOfAStartedWindowRevealNothing) {
  auto& app = start();
  app.page_load("main", START_PAGE, PageLoadEvent::Started);
  app.clear_effects();

  // An address that fails to parse returns its error text.
  auto invalid = open_route_window(app, {"https://", ShellWindow::Directory});
  EXPECT_EQ(invalid, std::unexpected<std::string>("invalid app path: empty host"));

  // A started window navigates directly, so the injected refusal comes back from the call itself.
  app.window("main")->test_webview().navigate_error = "web view refused";
  auto refused = open_route_window(app, {"/directory", ShellWindow::Directory});
  EXPECT_EQ(refused, std::unexpected<std::string>("web view refused"));
  // Neither failure reveals the window.
  EXPECT_THAT(app.effects(), IsEmpty());
}

TEST_F(RouteWindowTest, FailedCreationRevealsNothingAndHoldsNothing) {
  auto& app = build();
  // Set after build, so only the window creation fails.
  env().window_creation_error = "no web-view runtime";
  auto opened = open_route_window(app, {"/directory", ShellWindow::Directory});
  EXPECT_EQ(opened, std::unexpected<std::string>("no web-view runtime"));
  EXPECT_THAT(app.effects(), IsEmpty());
  // Nothing is held for a window that was never made.
  EXPECT_TRUE(app.state<PendingRoutes>().held_routes.empty());
}

TEST_F(RouteWindowTest, MinimizedWindowIsRestoredWhetherRouteIsNavigatedOrHeld) {
  auto& app = start();
  for (bool started : {false, true}) {
    SCOPED_TRACE(started ? "navigated" : "held");
    // The unstarted pass holds the route and the started pass navigates, and both must restore and
    // focus.
    if (started) app.page_load("main", START_PAGE, PageLoadEvent::Started);
    app.minimize_window("main");
    ASSERT_TRUE(open_route_window(app, {"/directory", ShellWindow::Directory}));
    EXPECT_FALSE(app.window("main")->minimized);
    EXPECT_TRUE(app.window("main")->focused);
  }
}

// The start page's query is written by the form-urlencoded serializer.
TEST(StartPageAddress, FormEncodesTheRoute) {
  // Spaces become +, non-ASCII bytes are percent-encoded, and of the marks only *, -, . and _ stay
  // literal, so ~ becomes %7E; an empty route still writes path=.
  const struct {
    const char* route;
    const char* query;
  } cases[] = {
      {"/dashboard/carriers?view=find", "path=%2Fdashboard%2Fcarriers%3Fview%3Dfind"},
      {"/", "path=%2F"},
      {"", "path="},
      {"/a b", "path=%2Fa+b"},
      {"/caf\xC3\xA9", "path=%2Fcaf%C3%A9"},
      {"/*-._~", "path=%2F*-._%7E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    EXPECT_EQ(local_page_url("path", c.route).href(), START_PAGE + "?" + c.query);
    // window_url gives the same query behind the relative index.html.
    EXPECT_EQ(window_url(c.route), std::string("index.html?") + c.query);
  }
  // Other keys are written the same way, and this value needs no escaping.
  EXPECT_EQ(local_page_url("reason", "browser-sign-in").href(),
            START_PAGE + "?reason=browser-sign-in");
}

TEST(ShellUrl, JoinsARouteToTheProductOrigin) {
  EXPECT_EQ(shell_url("/dashboard/carriers?view=find")->href(),
            ORIGIN + "/dashboard/carriers?view=find");
  // The product address uses path encoding, so a space becomes %20 here rather than +.
  EXPECT_EQ(shell_url("/a b")->href(), ORIGIN + "/a%20b");
}

}  // namespace
}  // namespace brisca::windows
