/*
 * Drives shell startup through the fixture's build, start and run steps and checks what each
 * leaves behind. The checks cover the registered states, the thread stack size, the started
 * plugins and the first window's effects. They also cover the exit paths for a second copy and for
 * failures, the log output and file, and the access check on page commands. build stops before any
 * window or menu exists, so it records no effects; start also runs the setup that opens the
 * directory window.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <brisca/build_config.h>

#include "navigation.h"
#include "notify.h"
#include "platform/log_file.h"
#include "shell_fixture.h"
#include "stack_size_probe.h"
#include "windows.h"

namespace brisca {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Start page address from the build configuration; expected window addresses are this plus a
// form-encoded path query.
const std::string START_PAGE(build::LOCAL_START_PAGE);

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StartupTest : public testing::ShellTest {
 protected:
  // Path of the log file under the fixture's data directory; tests check both its presence and its
  // content.
  std::filesystem::path log_file() const {
    return data_dir() / "com.briscatms.freightscout" / "logs" / "Brisca Directory.log";
  }
};

TEST_F(StartupTest, RegistersTheThreeStatesAtTheirStartValues) {
  auto& app = build();
  EXPECT_TRUE(app.state<notify::NotifyLimiter>().recent.empty());
  auto& throttle = app.state<navigation::ExternalOpenThrottle>();
  EXPECT_FALSE(throttle.last_open);
  // The minimum gap between external opens starts at two seconds, with no open recorded yet.
  EXPECT_EQ(throttle.min_interval, (platform::Duration{2, 0}));
  auto& pending = app.state<windows::PendingRoutes>();
  EXPECT_TRUE(pending.started_labels.empty());
  EXPECT_TRUE(pending.held_routes.empty());
}

TEST_F(StartupTest, BuildsTheContextOnAThreadWithAnEightMebibyteStack) {
  // The probe is process-wide, so it is cleared first; afterwards exactly one requested size, 8
  // MiB, may appear.
  testing::requested_stack_sizes().clear();
  build();
  EXPECT_THAT(testing::requested_stack_sizes(), ElementsAre(8u * 1024 * 1024));
}

TEST_F(StartupTest, StartsEveryPluginService) {
  auto& app = build();
  EXPECT_TRUE(app.try_state<platform::DeepLinkService>());
  EXPECT_TRUE(app.try_state<platform::NotificationService>());
  EXPECT_TRUE(app.try_state<platform::Opener>());
  EXPECT_THAT(app.effects(), ::testing::IsEmpty()) << "no window or menu before the loop is ready";
  // Plugins start in this order, with the single-instance check first.
  EXPECT_THAT(app.started_plugins(),
              ElementsAre("single-instance", "deep-link", "notification", "opener", "log"));
}

TEST_F(StartupTest, WithoutALaunchLinkTheDirectoryWindowOpensOnTheDefaultRoute) {
  auto& app = start();
  // The default route /dashboard/carriers?view=find is form-encoded into the path query, and the
  // window is created before it is unminimized, shown and focused.
  EXPECT_THAT(app.effects(), ElementsAre("set menu", "register scheme brisca",
                                         "create main " + START_PAGE +
                                             "?path=%2Fdashboard%2Fcarriers%3Fview%3Dfind",
                                         "unminimize main", "show main", "focus main"));
  EXPECT_EQ(app.windows_created(), 1u);
}

TEST_F(StartupTest, SecondCopyEndsWithCodeZeroBeforeAnythingElseStarts) {
  env().another_copy_running = true;
  // An empty pattern accepts any stderr, so only exit code 0 is checked.
  EXPECT_EXIT(build(), ::testing::ExitedWithCode(0), "");
  // A missing log file shows the process ended before the log plugin wrote anything.
  EXPECT_FALSE(std::filesystem::exists(log_file())) << "no log line of its own";
}

TEST_F(StartupTest, FailedBuildIsAFatalStop) {
  env().build_error = "event loop could not be created";
  // The anchors require stderr to be exactly this one line, with the build error quoted after the
  // prefix.
  EXPECT_DEATH(build(), "^Brisca shell failed to start: event loop could not be created\n$");
}

TEST_F(StartupTest, FailedFirstWindowStopsTheProgramWithItsText) {
  env().window_creation_error = "the web-view runtime is missing";
  // The window creation error surfaces wrapped in the setup-hook message.
  EXPECT_DEATH(start(),
               "^Failed to setup app: error encountered during setup hook: "
               "the web-view runtime is missing\n$");
}

TEST_F(StartupTest, RunEndsWithTheLoopsExitCode) {
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// The page load is a debug line, the failed navigation a warning.
TEST_F(StartupTest, InfoLevelWritesWarningsToStdoutAndTheFileButNoDebugLines) {
  ::testing::internal::CaptureStdout();
  auto& app = start();
  // A route opened before the first load is held, so the Started load below queues a navigation
  // that fails with the injected error and logs the warning.
  ASSERT_TRUE(windows::open_route_window(app, {"/directory", windows::ShellWindow::Directory}));
  app.window("main")->test_webview().navigate_error = "refused";
  app.page_load("main", START_PAGE, platform::PageLoadEvent::Started);
  app.run_tasks();
  std::string out = ::testing::internal::GetCapturedStdout();

  // Date and time brackets, then the logging target and level; the debug page-load line must
  // appear neither here nor in the file.
  const std::string line =
      R"(\[[0-9]{4}-[0-9]{2}-[0-9]{2}\]\[[0-9]{2}:[0-9]{2}:[0-9]{2}\])"
      R"(\[brisca_carrier_shell_lib::windows\]\[WARN\] could not navigate a shell window: refused)"
      "\n";
  // Anchored at both ends, so stdout must hold this warning and nothing else.
  EXPECT_THAT(out, ::testing::ContainsRegex("^" + line + "$"));
  // MatchesRegex matches the whole file, so the file also holds only this one line.
  EXPECT_THAT(read_file(log_file()), ::testing::MatchesRegex(line));
}

TEST_F(StartupTest, LogFileFromAnEarlierRunIsBegunAnewPastTheLimit) {
  std::filesystem::create_directories(log_file().parent_path());
  // An earlier run's file of 39990 bytes; afterwards no 'x' may remain and the content must open
  // with a log line's '[', so the old text was dropped rather than appended to.
  std::ofstream(log_file(), std::ios::binary) << std::string(39990, 'x');
  auto& app = start();
  ASSERT_TRUE(windows::open_route_window(app, {"/directory", windows::ShellWindow::Directory}));
  app.window("main")->test_webview().navigate_error = "refused";
  app.page_load("main", START_PAGE, platform::PageLoadEvent::Started);
  app.run_tasks();

  std::string content = read_file(log_file());
  EXPECT_EQ(content.find('x'), std::string::npos);
  EXPECT_THAT(content, ::testing::StartsWith("["));
  EXPECT_THAT(content, ::testing::EndsWith("could not navigate a shell window: refused\n"));
}

TEST_F(StartupTest, PageCommandsPassTheAccessCheckBeforeTheHandler) {
  auto& app = start();
  // The product's own page, used when a case gives no page.
  const std::string product = std::string(build::SHELL_ORIGIN) + "/dashboard";
  // Each case pairs a calling page with a command that page may not use: a foreign origin calling
  // native_info, and the product page calling the opener's open_url.
  const struct {
    const char* page;
    const char* command;
    const char* rejection;
  } cases[] = {
      {"https://elsewhere.example/", "native_info", R"("Command native_info not allowed by ACL")"},
      {nullptr, "plugin:opener|open_url", R"("Command plugin:opener|open_url not allowed by ACL")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto outcome =
        app.invoke("main", c.page ? c.page : product, c.command, nlohmann::json::object());
    // Each refusal leaves the outcome unresolved, with the JSON-quoted ACL text as its value.
    EXPECT_FALSE(outcome.resolved);
    EXPECT_EQ(outcome.value, c.rejection);
  }
}

}  // namespace
}  // namespace brisca
