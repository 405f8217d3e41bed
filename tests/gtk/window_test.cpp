// Answers from workers and after closing, the setup hook's failure and the
// default icon, written again only when it changes. Windows by label and
// their operations before and after closing are rows of the conformance table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include <gtk/gtk.h>

#include "desktop_harness.h"
#include "gobject_ptr.h"
#include "platform/os.h"
#include "test_handlers.h"

namespace {

using desktop::record;

// Calls whose answers the handler keeps, by the "n" of their arguments.
using KeptCalls = std::map<int, std::shared_ptr<platform::InvokeResolver>>;

// Never answers a call itself. It keeps each call's resolver under the call's "n" (0 when absent),
// and a repeated n replaces the earlier one. std::get throws if a call arrives with a byte body.
platform::CommandHandler keeping_handler(std::shared_ptr<KeptCalls> kept) {
  return [kept](platform::Invoke& invoke) {
    const auto& args = std::get<nlohmann::json>(invoke.body);
    int n = args.value("n", 0);
    record("call " + std::to_string(n));
    (*kept)[n] = invoke.resolver;
    return true;
  };
}

// Runs next on the event loop once the handler holds the calls.
void when_kept(std::shared_ptr<KeptCalls> kept, std::vector<int> calls,
               std::function<void()> next) {
  // Waits until the handler holds a resolver for every listed n.
  desktop::when(
      [kept, calls = std::move(calls)] {
        return std::all_of(calls.begin(), calls.end(), [&](int n) { return kept->contains(n); });
      },
      "the handler to hold the calls", std::move(next));
}

TEST(Window, AnAnswerFromAWorkerReachesThePageAndAnswersAfterClosingAreDropped) {
  auto result = desktop::run_in_child([] {
    auto kept = std::make_shared<KeptCalls>();
    desktop::run_app(
        [kept](platform::App& app) -> platform::Status {
          auto settings = desktop::window_settings("main", "index.html?path=%2Fa");
          // Guards against a second Finished event starting the whole sequence again.
          auto started = std::make_shared<bool>(false);
          settings.on_page_load = [&app, kept, started](platform::Window&, const url::Url&,
                                                        platform::PageLoadEvent event) {
            if (event != platform::PageLoadEvent::Finished || *started) return;
            *started = true;
            desktop::eval("main",
                          "return await window.__BRISCA_IPC__.invoke('native_info', {n: 1});",
                          [](std::string value) { record("page got " + value); });
            when_kept(kept, {1}, [&app, kept] {
              // Call 1 is answered from a spawned task. The expected "page got" line shows that
              // this answer still reaches the page.
              app.spawn([answer = kept->at(1)] { answer->resolve(R"({"from":"worker"})"); });
            });
            // Two calls stay pending while the window closes.
            desktop::when(
                [] { return desktop::recorded("page got ") > 0; }, "the first answer",
                [&app, kept] {
                  desktop::eval("main",
                                "window.__BRISCA_IPC__.invoke('native_info', {n: 2});"
                                "window.__BRISCA_IPC__.invoke('native_info', {n: 3}); return 0;",
                                [](std::string) {});
                  when_kept(kept, {2, 3}, [&app, kept] {
                    // The loop outlives its last window so that the answers run.
                    g_application_hold(g_application_get_default());
                    auto* windows =
                        gtk_application_get_windows(GTK_APPLICATION(g_application_get_default()));
                    // The first entry in the list is the only window, "main".
                    gtk_window_destroy(GTK_WINDOW(windows->data));
                    // The page is gone, so this answer is dropped. The expected lines contain no
                    // further "page got", and the errors must hold no CRITICAL.
                    kept->at(2)->resolve(R"({"from":"loop"})");
                    // The worker's answer goes to the loop first, then this task,
                    // behind it at a lower priority.
                    app.spawn([answer = kept->at(3)]() mutable {
                      answer->reject("from a worker");
                      answer.reset();
                      g_idle_add_once(
                          [](gpointer) {
                            // Reaching this line proves the loop survived both dropped answers.
                            record("still running");
                            desktop::quit();
                          },
                          nullptr);
                    });
                    // Removes the handler's references, so the resolvers stay alive only through
                    // the spawned task that still holds call 3.
                    kept->erase(2);
                    kept->erase(3);
                  });
                });
          };
          auto window = app.create_window(std::move(settings));
          if (!window) return platform::error(window.error());
          return {};
        },
        keeping_handler(kept));
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.lines, (std::vector<std::string>{"call 1", R"(page got {"from":"worker"})",
                                                    "call 2", "call 3", "still running"}))
      << result.errors;
  // Any GLib CRITICAL message from answering a closed window would appear in the child's errors.
  EXPECT_EQ(result.errors.find("CRITICAL"), std::string::npos) << result.errors;
}

TEST(Window, ASetupHookErrorEndsTheProgram) {
  auto result = desktop::run_in_child([] {
    desktop::run_app([](platform::App&) -> platform::Status { return platform::error("boom"); });
  });
  // Any nonzero code is accepted; only the message text is pinned below.
  EXPECT_NE(result.exit_code, 0);
  EXPECT_NE(result.errors.find("Failed to setup app: error encountered during setup hook: boom"),
            std::string::npos)
      << result.errors;
}

// The tests' build keeps the thread checks in.
TEST(Window, ALoopThreadOperationCalledFromASpawnedTaskIsAFatalStopNamingIt) {
  auto result = desktop::run_in_child([] {
    desktop::run_app([](platform::App& app) -> platform::Status {
      // on_menu_event is a loop-thread operation, and calling it from a spawned task triggers the
      // fatal stop before the idle callback is added.
      app.spawn([&app] {
        app.on_menu_event([](platform::App&, const platform::MenuEvent&) {});
        // Reached only when the call went through.
        g_idle_add_once(
            [](gpointer) {
              record("not stopped");
              desktop::quit();
            },
            nullptr);
      });
      // A window keeps the loop, and so the process, alive until the task has run.
      auto window = app.create_window(desktop::window_settings("main", "about:blank"));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  // 101 is the exit code of that fatal stop, and the empty line list shows the task went no
  // further.
  EXPECT_EQ(result.exit_code, 101) << result.errors;
  EXPECT_NE(result.errors.find("App::on_menu_event was called off the event-loop thread"),
            std::string::npos)
      << result.errors;
  EXPECT_EQ(result.lines, std::vector<std::string>{});
}

TEST(Window, ABuildWithoutADisplayFailsWithoutRunningTheSetupHook) {
  auto result = desktop::run_in_child([] {
    // Both variables are cleared so that GTK can open neither an X11 nor a Wayland display.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    desktop::run_app([](platform::App&) -> platform::Status {
      record("setup ran");
      return {};
    });
  });
  // Exit code 3 with only the build-failure line: "setup ran" is absent, so the hook never
  // started.
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.lines,
            std::vector<std::string>{"build failed: cannot open the display: GTK failed to start"});
}

TEST(Window, TheContextIconBecomesTheDefaultIcon) {
  auto result = desktop::run_in_child([] {
    auto context = desktop::program_context();
    // A 16x16 RGBA icon is 16*16*4 = 1024 bytes, all with the same value.
    context.window_icon = context::IconImage{std::vector<std::uint8_t>(16 * 16 * 4, 0xC0), 16, 16};
    desktop::run_app(
        [](platform::App& app) -> platform::Status {
          // The expected name is the program identifier, falling back to "none" when no default is
          // set.
          const char* name = gtk_window_get_default_icon_name();
          record(std::string("icon ") + (name ? name : "none"));
          auto file = platform::os::local_data_dir() / app.context().config_record.identifier /
                      "icons" / (app.context().config_record.identifier + ".png");
          record(std::string("file ") + (std::filesystem::exists(file) ? "written" : "missing"));
          auto* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
          // Looks the name up at size 48 and scale 1. The check below passes only when the theme
          // resolves that name to the PNG just written.
          auto icon = platform::gtk::adopt(gtk_icon_theme_lookup_icon(
              theme, name, nullptr, 48, 1, GTK_TEXT_DIR_NONE, GtkIconLookupFlags{}));
          auto found = platform::gtk::adopt(gtk_icon_paintable_get_file(icon.get()));
          // When the theme has no file for the icon, path stays null and the result reads "lacks
          // it".
          platform::gtk::GMemoryPtr<char> path(found ? g_file_get_path(found.get()) : nullptr);
          record(std::string("theme ") + (path && file == path.get() ? "finds it" : "lacks it"));
          desktop::quit();
          return {};
        },
        {}, std::move(context));
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  auto identifier = desktop::program_context().config_record.identifier;
  EXPECT_EQ(result.lines,
            (std::vector<std::string>{"icon " + identifier, "file written", "theme finds it"}));
}

// Each start installs the icon; the PNG is left alone while the pixels are
// the ones it was written from. A marker in its place shows whether it was.
TEST(Window, TheIconFileIsWrittenAgainOnlyWhenThePixelsChange) {
  auto identifier = desktop::program_context().config_record.identifier;
  // The same path the child computes, from the same program context.
  auto file = platform::os::local_data_dir() / identifier / "icons" / (identifier + ".png");
  // Each start is a separate child process whose icon has every byte set to shade.
  auto start_with = [](std::uint8_t shade) {
    return desktop::run_in_child([shade] {
      auto context = desktop::program_context();
      context.window_icon =
          context::IconImage{std::vector<std::uint8_t>(16 * 16 * 4, shade), 16, 16};
      desktop::run_app(
          [](platform::App&) -> platform::Status {
            desktop::quit();
            return {};
          },
          {}, std::move(context));
    });
  };
  auto contents = [&file] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string marker = "left alone";

  // The first start writes the PNG; the marker then replaces its contents.
  ASSERT_EQ(start_with(0x40).exit_code, 0);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << marker;
  // The same pixels again: the marker must survive, so the file was not rewritten.
  ASSERT_EQ(start_with(0x40).exit_code, 0);
  EXPECT_EQ(contents(), marker) << "same pixels";
  // New pixels: the file must start with the PNG signature again.
  ASSERT_EQ(start_with(0x80).exit_code, 0);
  EXPECT_TRUE(contents().starts_with("\x89PNG")) << "other pixels";
  std::filesystem::remove(file);
  // The pixels are the same as the last start, but the missing file is still written.
  ASSERT_EQ(start_with(0x80).exit_code, 0);
  EXPECT_TRUE(contents().starts_with("\x89PNG")) << "a missing file";
}

}  // namespace
