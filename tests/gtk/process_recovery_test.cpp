// A window whose web content process is killed reloads its page, and after
// three losses within a minute shows the start page's offline screen, which
// keeps the window's route however often the process is lost.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <brisca/build_config.h>

#include "desktop_harness.h"
#include "platform/log.h"
#include "test_handlers.h"
#include "url/form_urlencoded.h"

namespace {

using desktop::record;

// Live processes below this one whose name is WebKit's web content process;
// a killed one stays a zombie until its parent reaps it.
std::vector<pid_t> web_processes() {
  // Every numeric /proc entry gets its parent recorded, zombies included, so the chain up to this
  // process can still be walked through them. Only processes that are not zombies get a name and
  // so can be returned.
  std::map<pid_t, pid_t> parents;
  std::map<pid_t, std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Entries such as "self" are not processes and are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name sits between parentheses and may itself hold spaces or ')', so the last ')'
    // ends it. The state and parent id follow that ')'.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    pid_t parent = 0;
    std::istringstream(line.substr(close + 1)) >> state >> parent;
    const pid_t pid = std::stoi(name);
    parents[pid] = parent;
    // A zombie is not counted as live, so a killed process that has not been reaped yet is neither
    // killed again nor waited for.
    if (state == 'Z') continue;
    names[pid] = line.substr(line.find('(') + 1, close - line.find('(') - 1);
  }
  std::vector<pid_t> found;
  for (const auto& [pid, name] : names) {
    // The kernel keeps only the first 15 characters of a command name, so "WebKitWebProcess" shows
    // up as "WebKitWebProces".
    if (!name.starts_with("WebKitWebProces")) continue;
    // Walks up the ancestors until pid 1, or until 0. operator[] inserts 0 for a parent that was
    // never seen. Only web processes descended from this test process count.
    for (pid_t up = parents[pid]; up > 1; up = parents[up]) {
      if (up == getpid()) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

// Turns each log line into a recorded line of the form "log LEVEL target message", which the test
// later picks out by prefix.
struct RecordingSink final : platform::log::Sink {
  void write(platform::log::Level level, std::string_view target,
             std::string_view message) override {
    record("log " + std::string(platform::log::level_word(level)) + " " + std::string(target) +
           " " + std::string(message));
  }
};

// Returns the data-state of every section that is not hidden, for example ["offline"].
constexpr const char* VISIBLE_SECTION = R"JS(
return [...document.querySelectorAll('[data-state]')].filter((s) => !s.hidden)
  .map((s) => s.dataset.state);
)JS";

void kill_web_processes() {
  // Waits until at least one web process exists, then sends SIGKILL to each and records how many
  // there were. Both tests expect exactly one every time.
  desktop::when([] { return !web_processes().empty(); }, "a web content process",
                [] {
                  auto pids = web_processes();
                  record("killing " + std::to_string(pids.size()));
                  for (pid_t pid : pids) kill(pid, SIGKILL);
                });
}

TEST(WebProcess, KilledProcessesReloadThePageThenTheOfflineScreenEndsTheLoop) {
  auto result = desktop::run_in_child([] {
    platform::log::install(std::make_shared<RecordingSink>(), platform::log::Level::Info);
    unsigned port = desktop::start_server({{"/page.html", {200, "text/html", "<p>page</p>"}}});
    std::string page = "http://127.0.0.1:" + std::to_string(port) + "/page.html";
    desktop::run_app([page](platform::App& app) -> platform::Status {
      // A window that never recovers ends the case instead of hanging it.
      desktop::after_ms(20000, [] { desktop::quit(); });
      auto settings = desktop::window_settings("main", page);
      settings.on_page_load = [](platform::Window&, const url::Url& url,
                                 platform::PageLoadEvent event) {
        if (event != platform::PageLoadEvent::Finished) return;
        record("loaded " + url.href());
        if (url.href().find("reason=offline") != std::string::npos) {
          // The screen is chosen before the page's load event.
          desktop::eval("main", VISIBLE_SECTION, [](std::string shown) {
            record("shown " + shown);
            desktop::quit();
          });
          return;
        }
        // Every finished load of the page is followed by a kill. The initial load and two reloads
        // each end in a loss, and the third loss brings up the offline page instead of a fourth
        // page load.
        kill_web_processes();
      };
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  const std::string page_prefix = "loaded http://127.0.0.1:";
  auto loads = desktop::lines_with(result.lines, "loaded ");
  // Expects four loads: the page three times (the initial load and two reloads), then the offline
  // start page.
  ASSERT_EQ(loads.size(), 4u) << testing::PrintToString(result.lines);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(loads[i].starts_with(page_prefix)) << loads[i];
  EXPECT_TRUE(loads[3].ends_with("/index.html?reason=offline")) << loads[3];
  EXPECT_EQ(desktop::lines_with(result.lines, "killing "),
            std::vector<std::string>(3, "killing 1"));
  EXPECT_EQ(desktop::lines_with(result.lines, "shown "),
            std::vector<std::string>{R"(shown ["offline"])"});

  // Expects one warning per loss. The first two report a reload; the third reports the offline
  // screen.
  auto warnings =
      desktop::lines_with(result.lines, "log WARN brisca_platform::gtk the web content process");
  ASSERT_EQ(warnings.size(), 3u) << testing::PrintToString(result.lines);
  EXPECT_TRUE(warnings[0].find("of window main crashed; reloading http://127.0.0.1:") !=
              std::string::npos)
      << warnings[0];
  EXPECT_TRUE(warnings[1].find("reloading") != std::string::npos) << warnings[1];
  EXPECT_TRUE(warnings[2].ends_with("crashed, 3 times within a minute; showing the offline screen"))
      << warnings[2];
}

TEST(WebProcess, LossesWhileTheOfflineScreenShowsKeepTheWindowsRoute) {
  // The route is form-encoded as the value of "path", so its '?' and '#' are escaped instead of
  // ending the start page's own query.
  const std::string query = url::form::serialize(
      {{"path", "/dashboard/carriers?view=find#row-3"}, {"reason", "offline"}});
  const std::string offline = std::string(brisca::build::LOCAL_START_PAGE) + "?" + query;
  auto result = desktop::run_in_child([offline] {
    desktop::run_app([offline](platform::App& app) -> platform::Status {
      desktop::after_ms(20000, [] { desktop::quit(); });
      auto settings = desktop::window_settings("main", offline);
      // Four losses: two reloads, then the offline screen twice more.
      settings.on_page_load = [kills = 0](platform::Window&, const url::Url& url,
                                          platform::PageLoadEvent event) mutable {
        if (event != platform::PageLoadEvent::Finished) return;
        record("loaded " + url.href());
        // kills starts at 0. Loads one to four each trigger a kill and the fifth quits, which
        // gives four "killing 1" lines and five loads.
        if (kills++ < 4) {
          kill_web_processes();
        } else {
          desktop::quit();
        }
      };
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(desktop::lines_with(result.lines, "killing "),
            std::vector<std::string>(4, "killing 1"));
  auto loads = desktop::lines_with(result.lines, "loaded ");
  ASSERT_EQ(loads.size(), 5u) << testing::PrintToString(result.lines);
  // The web view shows the start page on its own scheme, with the same path and query.
  EXPECT_TRUE(loads[0].ends_with("/index.html?" + query)) << loads[0];
  // Every reload after a loss, even past the third, must land on exactly the same address, with
  // path and reason kept.
  EXPECT_EQ(loads, std::vector<std::string>(5, loads[0]));
}

}  // namespace
