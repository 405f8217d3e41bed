// The "Go" menu's keys, pressed with xdotool in the private desktop: each
// opens its route in its window (checked by the window's title and address).
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include "desktop_harness.h"
#include "desktop_views.h"
#include "lib.h"
#include "menu.h"
#include "navigation.h"
#include "notify.h"
#include "platform/backend.h"
#include "windows.h"

namespace {

using desktop::record;

constexpr const char* DIRECTORY = "Brisca Directory";
constexpr const char* DASHBOARD = "Brisca Directory Dashboard";

using brisca::test::window_titled;

std::string address_of(std::string_view title) {
  auto* view = desktop::web_view(title);
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri ? uri : "";
}

bool active(std::string_view title) {
  auto* window = window_titled(title);
  return window && gtk_window_is_active(window);
}

void press(const char* keys) {
  std::string command = std::string("xdotool key --clearmodifiers ") + keys;
  g_spawn_command_line_async(command.c_str(), nullptr);
}

// Presses the keys in the active window `from`, waits for the window `title`
// to show `path` (the start page's query) and records what it shows.
void step(const char* from, const char* keys, const char* title, std::string query,
          std::function<void()> then) {
  desktop::when([from] { return active(from); }, std::string("focus on ") + from,
                [=] {
                  press(keys);
                  desktop::when(
                      [title, query] { return address_of(title).find(query) != std::string::npos; },
                      std::string(title) + " on " + query,
                      [=] {
                        record(std::string(keys) + " " + title + " " + address_of(title));
                        then();
                      });
                });
}

TEST(GoMenu, EachKeyOpensItsRouteInItsWindow) {
  auto result = desktop::run_in_child([] {
    auto builder = platform::create_app_builder();
    builder->manage<brisca::notify::NotifyLimiter>();
    builder->manage<brisca::navigation::ExternalOpenThrottle>();
    builder->manage<brisca::windows::PendingRoutes>();
    builder->setup([](platform::App& app) -> platform::Status {
      if (auto built = brisca::menu::build_menu(app); !built) return built;
      app.on_menu_event(brisca::menu::on_menu_event);
      auto opened = brisca::windows::open_route_window(
          app, {"/dashboard/carriers?view=find", brisca::windows::ShellWindow::Directory});
      if (!opened) return platform::error(opened.error());
      auto close = [](const char* title) { gtk_window_close(window_titled(title)); };
      step(DIRECTORY, "ctrl+1", DASHBOARD, "?path=%2Fdashboard%2Fcarriers", [=] {
        close(DASHBOARD);
        step(DIRECTORY, "ctrl+2", DASHBOARD, "?path=%2Fdashboard", [=] {
          close(DASHBOARD);
          step(DIRECTORY, "ctrl+3", DASHBOARD, "?path=%2Fdashboard%2Fcarriers%3Fview%3Dwatched",
               [=] {
                 close(DIRECTORY);
                 step(DASHBOARD, "ctrl+k", DIRECTORY, "?path=%2Fdashboard%2Fcarriers%3Fview%3Dfind",
                      [] { desktop::quit(); });
               });
        });
      });
      return {};
    });
    auto app = builder->build(desktop::program_context());
    if (!app) {
      record("build failed: " + app.error());
      _exit(3);
    }
    (*app)->run();
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  const std::string start = "brisca-asset://localhost/index.html";
  EXPECT_EQ(result.lines,
            (std::vector<std::string>{
                "ctrl+1 Brisca Directory Dashboard " + start + "?path=%2Fdashboard%2Fcarriers",
                "ctrl+2 Brisca Directory Dashboard " + start + "?path=%2Fdashboard",
                "ctrl+3 Brisca Directory Dashboard " + start +
                    "?path=%2Fdashboard%2Fcarriers%3Fview%3Dwatched",
                "ctrl+k Brisca Directory " + start + "?path=%2Fdashboard%2Fcarriers%3Fview%3Dfind",
            }));
}

}  // namespace
