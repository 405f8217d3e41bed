// The end of the event loop: running tasks finish and their log lines are
// written before the process exits, with the loop's exit code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "desktop_harness.h"
#include "platform/backend.h"
#include "platform/log.h"
#include "test_handlers.h"
#include "test_process.h"

namespace {

using desktop::record;

struct RecordingSink final : platform::log::Sink {
  void write(platform::log::Level, std::string_view, std::string_view message) override {
    record("log " + std::string(message));
  }
};

TEST(Shutdown, ARunningTaskFinishesAndIsLoggedBeforeTheProcessExits) {
  auto result = desktop::run_in_child([] {
    platform::log::install(std::make_shared<RecordingSink>(), platform::log::Level::Info);
    static std::atomic<bool> quitting{false};
    desktop::run_app([](platform::App& app) -> platform::Status {
      // The task is still running when the loop ends: after the quit it stays
      // busy for a while, as a slow task would, and the exit must wait for it.
      app.spawn([] {
        while (!quitting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        platform::log::info("test", "task done");
      });
      desktop::after_ms(100, [] {
        record("quitting");
        quitting = true;
        desktop::quit();
      });
      auto window = app.create_window(desktop::window_settings("main", "about:blank"));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.lines, (std::vector<std::string>{"quitting", "log task done"}));
}

// Answers GApplication's local options with an exit status, so the loop's
// run ends with that code.
class ExitStatusPlugin final : public platform::Plugin {
 public:
  std::string_view name() const override { return "exit-status"; }
  platform::Status start(platform::App&) override {
    g_signal_connect(g_application_get_default(), "handle-local-options",
                     G_CALLBACK(+[](GApplication*, GVariantDict*, gpointer) -> gint { return 5; }),
                     nullptr);
    return {};
  }
};

TEST(Shutdown, TheProcessExitsWithTheLoopsExitCode) {
  auto result = desktop::run_in_child([] {
    auto builder = platform::create_app_builder();
    builder->plugin(std::make_unique<ExitStatusPlugin>());
    auto app = builder->build(desktop::program_context());
    if (!app) _exit(3);
    (*app)->run();
  });
  EXPECT_EQ(result.exit_code, 5) << result.errors;
}

// A second launch while the running copy ends (its loop is over, a task
// still holds the process): nothing would deliver it, so it is not taken;
// the second copy holds the election itself.
TEST(Shutdown, ASecondLaunchWhileTheRunningCopyEndsIsNotTakenButRunsItself) {
  auto result = desktop::run_in_child([] {
    static std::atomic<bool> loop_ended{false};
    auto context = desktop::program_context();
    const std::string identifier = context.config_record.identifier;
    auto builder = platform::create_app_builder();
    builder->plugin(platform::single_instance_plugin(
        [](platform::App&, std::vector<std::string>, std::string) { record("second launch"); }));
    builder->setup([identifier](platform::App& app) -> platform::Status {
      app.spawn([identifier] {
        while (!loop_ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string probe = brisca::test::probe_path();
        char* argv[] = {probe.data(), nullptr};
        char** env = g_environ_setenv(g_get_environ(), "BRISCA_PROBE", "instance", TRUE);
        env = g_environ_setenv(env, "BRISCA_PROBE_IDENTIFIER", identifier.c_str(), TRUE);
        gchar* out = nullptr;
        gint status = 0;
        bool ran = g_spawn_sync(nullptr, argv, env, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr,
                                &out, nullptr, &status, nullptr);
        record(ran ? "second copy exited " + std::to_string(WEXITSTATUS(status)) + " " +
                         g_strchomp(out)
                   : std::string("second copy did not start"));
        g_free(out);
        g_strfreev(env);
      });
      // After the service's own handler: the loop is over.
      g_signal_connect(g_application_get_default(), "shutdown",
                       G_CALLBACK(+[](GApplication*, gpointer) { loop_ended = true; }), nullptr);
      desktop::after_ms(100, [] { desktop::quit(); });
      auto window = app.create_window(desktop::window_settings("main", "about:blank"));
      if (!window) return platform::error(window.error());
      return {};
    });
    auto app = builder->build(std::move(context));
    if (!app) _exit(3);
    (*app)->run();
  });
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  // The probe prints "first" when it holds the election.
  EXPECT_EQ(result.lines, (std::vector<std::string>{"second copy exited 3 first"}));
}

}  // namespace
