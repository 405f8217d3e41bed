// The shell's navigation policy in a real window on the start page: a link
// out reaches the default handler once in two seconds, and a sign-in
// provider's page turns into the start page's sign-in help screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtk/gtk.h>

#include "desktop_handlers.h"
#include "desktop_harness.h"
#include "navigation.h"
#include "platform/backend.h"
#include "platform/log.h"
#include "test_handlers.h"
#include "windows.h"

namespace {

using desktop::record;

// The harness finds a window by its title.
constexpr const char* TITLE = "Brisca Directory";

bool warned = false;

struct RecordingSink final : platform::log::Sink {
  void write(platform::log::Level level, std::string_view, std::string_view message) override {
    warned = warned || level == platform::log::Level::Warn;
    record(std::string(platform::log::level_word(level)) + " " + std::string(message));
  }
};

// Links out to pages of a local server, which answer at once: the policy
// hands them off as it would any other site.
unsigned server_port = 0;

std::string go_to(std::string_view host, std::string_view path) {
  return "location.href = 'http://" + std::string(host) + ":" + std::to_string(server_port) +
         std::string(path) + "';";
}

// Runs `then` once the window has drawn what the page has rendered by now.
void after_next_paint(std::function<void()> then) {
  auto* view = GTK_WIDGET(desktop::web_view(TITLE));
  auto* clock = gtk_widget_get_frame_clock(view);
  auto* held = new std::function<void()>(std::move(then));
  g_signal_connect_data(clock, "after-paint",
                        G_CALLBACK(+[](GdkFrameClock* clock, std::function<void()>* then) {
                          g_signal_handlers_disconnect_by_data(clock, then);
                          g_idle_add_once(
                              [](gpointer data) {
                                std::unique_ptr<std::function<void()>> task(
                                    static_cast<std::function<void()>*>(data));
                                (*task)();
                              },
                              then);
                        }),
                        held, nullptr, GConnectFlags{});
  gtk_widget_queue_draw(view);
}

// With BRISCA_TEST_ARTIFACTS set, keeps a screenshot of the screen once the
// page has rendered two frames since it was asked and the window has drawn
// them; then runs `then`.
void after_screenshot(std::function<void()> then) {
  const char* folder = std::getenv("BRISCA_TEST_ARTIFACTS");
  if (!folder) return then();
  std::string shot = std::string("import -window root ") + folder + "/sign-in-help.png";
  desktop::when_page(
      TITLE,
      "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));"
      "return true;",
      "the page to render", [folder = std::string(folder), shot, then = std::move(then)] {
        after_next_paint([folder, shot, then] {
          std::filesystem::create_directories(folder);
          g_spawn_command_line_sync(shot.c_str(), nullptr, nullptr, nullptr, nullptr);
          then();
        });
      });
}

// Waits for the sign-in help screen, keeps a screenshot, reports, quits.
void report_sign_in_help(int tries_left) {
  desktop::eval(TITLE, R"JS(
const help = document.querySelector('[data-state="browser-sign-in"]');
return {search: location.search, shown: !!help && !help.hidden};
)JS",
                [tries_left](std::string state) {
                  if (state.find("browser-sign-in") == std::string::npos && tries_left > 0) {
                    desktop::after_ms(250, [tries_left] { report_sign_in_help(tries_left - 1); });
                    return;
                  }
                  record("state " + state);
                  after_screenshot([] {
                    auto* application = GTK_APPLICATION(g_application_get_default());
                    record("windows " +
                           std::to_string(g_list_length(gtk_application_get_windows(application))));
                    desktop::quit();
                  });
                });
}

bool handed_off() {
  const char* record_file = std::getenv("BRISCA_PROBE_RECORD");
  std::error_code ec;
  return record_file && std::filesystem::file_size(record_file, ec) > 0 && !ec;
}

void after_drop(int tries_left);

// A second link out within two seconds of the first hand-off; once it is
// dropped, a sign-in provider's page.
void after_first_hand_off(int tries_left) {
  if (!handed_off() && tries_left > 0) {
    desktop::after_ms(100, [tries_left] { after_first_hand_off(tries_left - 1); });
    return;
  }
  desktop::eval(TITLE, go_to("localhost", "/second"), [](std::string) { after_drop(100); });
}

void after_drop(int tries_left) {
  if (!warned && tries_left > 0) {
    desktop::after_ms(100, [tries_left] { after_drop(tries_left - 1); });
    return;
  }
  desktop::eval(TITLE, "location.href = 'https://accounts.google.com/signin';",
                [](std::string) { report_sign_in_help(40); });
}

TEST(ShellPolicy, HandsOffOnceInTwoSecondsAndShowsTheSignInHelp) {
  brisca::test::RecordingDesktop recorder({"http"});
  auto result = desktop::run_in_child([&recorder] {
    for (const auto& [name, value] : recorder.env()) ::setenv(name.c_str(), value->c_str(), 1);
    server_port = desktop::start_server(
        {{"/rates", {200, "text/html", "rates"}}, {"/second", {200, "text/html", "second"}}});
    auto builder = platform::create_app_builder();
    builder->manage<brisca::navigation::ExternalOpenThrottle>();
    builder->manage<brisca::windows::PendingRoutes>();
    builder->plugin(platform::opener_plugin());
    builder->setup([](platform::App& app) -> platform::Status {
      platform::log::install(std::make_shared<RecordingSink>(), platform::log::Level::Info);
      auto opened = brisca::windows::open_route_window(
          app, {"/dashboard", brisca::windows::ShellWindow::Directory});
      if (!opened) return platform::error(opened.error());
      // The start page settles on its offline screen first. A link out is
      // judged when its load fails or answers, so the second one follows
      // once the default handler has been started.
      desktop::when_page(
          TITLE, "return document.querySelector('[data-state=\"offline\"]')?.hidden === false;",
          "the offline screen", [] {
            desktop::eval(TITLE, go_to("127.0.0.1", "/rates?lane=7"),
                          [](std::string) { after_first_hand_off(100); });
          });
      return {};
    });
    auto app = builder->build(desktop::program_context());
    if (!app) _exit(3);
    (*app)->run();
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  auto first = recorder.recorded(1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(first[0].starts_with("http://127.0.0.1:") && first[0].ends_with("/rates?lane=7"))
      << first[0];
  EXPECT_EQ(
      desktop::lines_with(result.lines, "WARN "),
      std::vector<std::string>{R"(WARN dropped a rapid external open for host Some("localhost"))"})
      << testing::PrintToString(result.lines);
  auto state = desktop::lines_with(result.lines, "state ");
  ASSERT_EQ(state.size(), 1u) << testing::PrintToString(result.lines);
  EXPECT_NE(state[0].find(R"("search":"?reason=browser-sign-in")"), std::string::npos) << state[0];
  EXPECT_NE(state[0].find(R"("shown":true)"), std::string::npos) << state[0];
  EXPECT_EQ(desktop::lines_with(result.lines, "windows "), std::vector<std::string>{"windows 1"});
}

}  // namespace
