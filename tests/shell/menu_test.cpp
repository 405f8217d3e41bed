/*
 * Tests the application menu built at startup. The platform default menu gains a Go submenu of
 * four items, and its values are made in a fixed order that stops at the first failing step.
 * Choosing an item opens a window at its route, or navigates that window there. Setup failures are
 * checked at two levels: build_menu returns the error and leaves no menu and no effect, while
 * start() ends the process with a setup message. The fixture's record of effects and
 * menu_values_made is the trace that each test compares.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <brisca/build_config.h>

#include "menu.h"
#include "platform/menu_roles.h"
#include "shell_fixture.h"

namespace brisca::menu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Both constants are copied into std::string so the expectations below can join them with labels,
// routes and queries.
const std::string START_PAGE(build::LOCAL_START_PAGE);
const std::string ORIGIN(build::SHELL_ORIGIN);

using MenuTest = testing::ShellTest;

// The recorded values show the four items are made in the order go-directory, go-dashboard,
// find-carrier, open-watches, and the submenu only after all of them. The submenu itself lists
// find-carrier first, as the expected table below checks.
TEST_F(MenuTest, TheDefaultMenuGainsGoWithItsFourItemsInOrder) {
  auto& app = start();
  EXPECT_THAT(app.menu_values_made(),
              ElementsAre("default menu", "item go-directory", "item go-dashboard",
                          "item find-carrier", "item open-watches", "submenu Go"));
  ASSERT_TRUE(app.menu());
  const auto& top = app.menu()->entries;
  // The top level must be the platform default menu for the app's package, unchanged and in order,
  // with Go added as the one extra entry at the end.
  auto defaults = platform::default_menu(app.context().package).entries;
  ASSERT_EQ(top.size(), defaults.size() + 1);
  for (std::size_t i = 0; i < defaults.size(); ++i) EXPECT_EQ(top[i].text, defaults[i].text);
  const auto& go = top.back();
  EXPECT_EQ(go.text, "Go");
  EXPECT_TRUE(go.enabled);
  struct Expected {
    const char* id;
    const char* text;
    const char* key;
  };
  const Expected expected[] = {
      {"find-carrier", "Find a carrier\xe2\x80\xa6", "K"},
      {"go-directory", "Carrier relationships", "1"},
      {"go-dashboard", "Dashboard", "2"},
      {"open-watches", "Watched carriers", "3"},
  };
  // The size is asserted first so the indexed loop cannot read past the entries.
  ASSERT_EQ(go.entries.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].id);
    // Entries are a variant, so get_if yields null for anything other than a plain MenuItem, and
    // the assertion then ends this case.
    const auto* item = std::get_if<platform::MenuItem>(&go.entries[i]);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, expected[i].id);
    // All four ids are exactly twelve characters long, so an id with an extra or missing letter
    // fails here as well as on the equality above.
    EXPECT_EQ(item->id.size(), 12u);
    EXPECT_EQ(item->text, expected[i].text);
    EXPECT_TRUE(item->enabled);
    // For every item only the first of the four accelerator flags is set, and the key is the
    // single character from the table.
    EXPECT_EQ(item->accelerator,
              (platform::Accelerator{true, false, false, false, expected[i].key}));
  }
  // GO_ITEMS[0] is the find-carrier entry. "Find a carrier" is 14 bytes and the three escaped
  // bytes after it bring the size to 17. Its route carries the view as a query.
  EXPECT_EQ(GO_ITEMS[0].text.size(), 17u);
  EXPECT_EQ(GO_ITEMS[0].route, "/dashboard/carriers?view=find");
  // The menu is set before the first window opens.
  EXPECT_EQ(app.effects().front(), "set menu");
}

// Each case injects one failure and expects build_menu to return that error. The record must hold
// the values made up to and including the failing step and nothing after it. The append and set
// cases fail once the submenu exists, so their record matches a full build, yet no menu is stored
// and no effect is recorded.
TEST_F(MenuTest, AFailingStepStopsTheSetupBeforeAnyLaterStep) {
  using Env = platform::testing::Environment;
  const struct {
    const char* name;
    // A captureless lambda converts to this function pointer; it sets error fields on the
    // environment before the app is built.
    void (*fail)(Env&);
    std::vector<std::string> made;
  } cases[] = {
      {"default menu", [](Env& e) { e.default_menu_error = "boom"; }, {"default menu"}},
      {"first item",
       [](Env& e) {
         e.menu_item_error = "boom";
         // The item error applies only to the named id, so the items made before it still succeed.
         e.failing_menu_item = "go-directory";
       },
       {"default menu", "item go-directory"}},
      {"find-carrier",
       [](Env& e) {
         e.menu_item_error = "boom";
         e.failing_menu_item = "find-carrier";
       },
       {"default menu", "item go-directory", "item go-dashboard", "item find-carrier"}},
      {"last item",
       [](Env& e) {
         e.menu_item_error = "boom";
         e.failing_menu_item = "open-watches";
       },
       {"default menu", "item go-directory", "item go-dashboard", "item find-carrier",
        "item open-watches"}},
      {"submenu",
       [](Env& e) { e.submenu_error = "boom"; },
       {"default menu", "item go-directory", "item go-dashboard", "item find-carrier",
        "item open-watches", "submenu Go"}},
      {"append",
       [](Env& e) { e.append_error = "boom"; },
       {"default menu", "item go-directory", "item go-dashboard", "item find-carrier",
        "item open-watches", "submenu Go"}},
      {"set",
       [](Env& e) { e.set_menu_error = "boom"; },
       {"default menu", "item go-directory", "item go-dashboard", "item find-carrier",
        "item open-watches", "submenu Go"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The environment is reset every round so the failure injected by the previous case does not
    // carry over into this one.
    platform::testing::reset_environment();
    c.fail(env());
    // build() is used instead of start() so build_menu can be called here and its result compared.
    // The empty effects then show that nothing was set or opened.
    auto& app = build();
    EXPECT_EQ(build_menu(app), std::unexpected(std::string("boom")));
    EXPECT_EQ(app.menu_values_made(), c.made);
    EXPECT_FALSE(app.menu());
    EXPECT_THAT(app.effects(), IsEmpty());
  }
}

TEST_F(MenuTest, AFailingMenuEndsTheProgramBeforeAnyWindowOrListener) {
  // The submenu failure is injected before start(), so setup aborts. The death regex is anchored
  // at both ends, so the message must be exactly this one line.
  env().submenu_error = "no submenu today";
  EXPECT_DEATH(start(),
               "^Failed to setup app: error encountered during setup hook: no submenu today\n$");
}

// Main is closed and the effects cleared first, so every item must create its window afresh,
// including find-carrier, whose window is main. The route is passed to the start page as a
// percent-encoded path parameter: "/dashboard" becomes "%2Fdashboard", and "?" and "=" become
// "%3F" and "%3D". Each opening then unminimizes, shows and focuses the window, in that order.
TEST_F(MenuTest, EachItemOpensItsRouteInItsWindow) {
  const struct {
    const char* id;
    const char* label;
    const char* query;
  } cases[] = {
      {"find-carrier", "main", "?path=%2Fdashboard%2Fcarriers%3Fview%3Dfind"},
      {"go-directory", "dashboard", "?path=%2Fdashboard%2Fcarriers"},
      {"go-dashboard", "dashboard", "?path=%2Fdashboard"},
      {"open-watches", "dashboard", "?path=%2Fdashboard%2Fcarriers%3Fview%3Dwatched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // A fresh environment and app per id keeps one item's window from changing the next item's
    // effects.
    platform::testing::reset_environment();
    auto& app = start();
    app.close_window("main");
    app.clear_effects();
    app.choose_menu_item(c.id);
    std::string label = c.label;
    EXPECT_THAT(app.effects(),
                ElementsAre("create " + label + " " + START_PAGE + c.query, "unminimize " + label,
                            "show " + label, "focus " + label));
  }
}

// Once the dashboard has reported its page load as started, a later item no longer recreates the
// window. It navigates the window to the shell origin plus the route, and the main window stays
// open.
TEST_F(MenuTest, AStartedDashboardGoesStraightToTheRoute) {
  auto& app = start();
  app.choose_menu_item("go-dashboard");
  app.page_load("dashboard", START_PAGE, platform::PageLoadEvent::Started);
  app.clear_effects();
  app.choose_menu_item("open-watches");
  EXPECT_THAT(app.effects(),
              ElementsAre("navigate dashboard " + ORIGIN + "/dashboard/carriers?view=watched",
                          "unminimize dashboard", "show dashboard", "focus dashboard"));
  EXPECT_TRUE(app.window("main"));
}

// Ids are matched exactly. Changed case, one letter more or less, the empty id and a trailing
// newline all do nothing, and even at Trace level no line from the menu module appears for them.
TEST_F(MenuTest, OtherIdsAreIgnoredWithoutALogLine) {
  auto& app = start();
  platform::testing::LogCapture log(platform::log::Level::Trace);
  app.clear_effects();
  for (const char* id : {"quit", "about", "FIND-CARRIER", "Go-Dashboard", "find-carriers",
                         "find-carrie", "go-dashboarx", "", "find-carrier\n"}) {
    app.choose_menu_item(id);
  }
  EXPECT_THAT(app.effects(), IsEmpty());
  for (const auto& line : log.lines()) EXPECT_THAT(line, ::testing::Not(HasSubstr("::menu")));
}

// With main closed, find-carrier must create a window. The injected creation error becomes a WARN
// line under the menu module's target instead of ending the program.
TEST_F(MenuTest, AWindowThatCannotOpenIsLoggedAsAWarning) {
  auto& app = start();
  platform::testing::LogCapture log;
  app.close_window("main");
  env().window_creation_error = "no web view";
  app.choose_menu_item("find-carrier");
  EXPECT_THAT(log.lines(),
              ::testing::Contains("[brisca_carrier_shell_lib::menu][WARN] could not open a "
                                  "window from the menu: no web view"));
}

}  // namespace
}  // namespace brisca::menu
