// The suite on the GTK backend, in the private desktop. Every case runs in a
// fresh copy of this program, started with the case's launch arguments; the
// copy reports its lines through a pipe. A second launch is a further copy
// that only starts the single-instance service, as the program would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "desktop_views.h"
#include "driver.h"
#include "error_text.h"
#include "platform/backend.h"
#include "platform/os.h"

namespace conformance {

namespace {

using platform::gtk::take_error_text;

// Names the case a child copy should run; main looks it up by name, and second_launch removes it
// so that a second copy never runs a case itself.
constexpr const char* CASE_VARIABLE = "BRISCA_CONFORMANCE_CASE";
// Marks a second copy; main checks it before the case variable, so a copy carrying both takes the
// second-copy path.
constexpr const char* SECOND_COPY_VARIABLE = "BRISCA_CONFORMANCE_SECOND_COPY";

// Yields an empty string when the platform cannot report the program file, so the spawned argv
// then starts with an empty path.
std::string self_path() {
  auto program = platform::os::program_file();
  return program ? program->string() : std::string();
}

GtkApplication* application() { return GTK_APPLICATION(g_application_get_default()); }

// "<Control>q" as the contract writes it: "Control+Q".
std::string accelerator_of(const char* detailed_action) {
  // GTK returns a NULL-terminated array that is freed below; only the first accelerator is shown.
  char** accels = gtk_application_get_accels_for_action(application(), detailed_action);
  std::string shown;
  guint key = 0;
  GdkModifierType mods{};
  if (accels && accels[0] && gtk_accelerator_parse(accels[0], &key, &mods)) {
    // Modifier flags go in the order Control, Shift, Alt, Super, and the key starts empty. For
    // "<Control>q" the keyval is upper-cased to "Q", giving Control and key "Q". Underscores are
    // dropped, so "Page_Up" becomes "PAGEUP".
    platform::Accelerator accelerator{(mods & GDK_CONTROL_MASK) != 0, (mods & GDK_SHIFT_MASK) != 0,
                                      (mods & GDK_ALT_MASK) != 0, (mods & GDK_SUPER_MASK) != 0, ""};
    for (const char* c = gdk_keyval_name(gdk_keyval_to_upper(key)); c && *c; ++c) {
      if (*c != '_')
        accelerator.key += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    // The leading space lets the result follow a label directly; with no accelerator, or one that
    // fails to parse, the result is empty.
    shown = " [" + accelerator_text(accelerator) + "]";
  }
  g_strfreev(accels);
  return shown;
}

// "Text {entry, entry / entry}" for a submenu, "Text [Control+K]" or
// "Text (off)" for an item.
std::string sections_text(const brisca::test::MenuModelEntry& submenu);
// A submenu takes precedence over an action, and sections_text calls back into this function for
// nested entries.
std::string shown_entry(const brisca::test::MenuModelEntry& entry) {
  if (entry.submenu) return entry.label + " {" + sections_text(entry) + "}";
  if (!entry.action) return entry.label + " (off)";
  return entry.label + accelerator_of(entry.action->c_str());
}

std::string sections_text(const brisca::test::MenuModelEntry& submenu) {
  std::string text;
  for (const auto& section : submenu.sections) {
    std::string items;
    // Entries are joined with ", " and sections with " / "; an empty section is skipped so no
    // stray separator appears.
    for (const auto& entry : section) items += (items.empty() ? "" : ", ") + shown_entry(entry);
    if (!items.empty()) text += (text.empty() ? "" : " / ") + items;
  }
  return text;
}

class DesktopWorld final : public World {
 public:
  void record(std::string line) override { brisca::test::report_line(line); }

  // Polls `ready` every 10 ms on the GLib main loop. The heap pair stays alive until `ready` first
  // returns true; `step` then runs once, and the pair is deleted when the callback returns.
  void when(std::function<bool()> ready, std::function<void()> step) override {
    using Wait = std::pair<std::function<bool()>, std::function<void()>>;
    g_timeout_add(
        10,
        [](gpointer data) -> gboolean {
          auto* wait = static_cast<Wait*>(data);
          if (!wait->first()) return G_SOURCE_CONTINUE;
          std::unique_ptr<Wait> done(wait);
          done->second();
          return G_SOURCE_REMOVE;
        },
        new Wait(std::move(ready), std::move(step)));
  }

  void finish() override { g_application_quit(G_APPLICATION(application())); }

  void close_window(std::string_view label) override {
    if (auto* window = brisca::test::window_titled(label)) gtk_window_close(window);
  }

  // Activates the application's "menu" action with the item id as its string parameter.
  void choose_menu_item(std::string_view id) override {
    g_action_group_activate_action(G_ACTION_GROUP(application()), "menu",
                                   g_variant_new_string(std::string(id).c_str()));
  }

  // The argv pointers refer into `self` and `args`, which stay alive for the whole call. The
  // environment loses the case name and gains the second-copy flag, so main sends the child to
  // run_second_copy.
  void second_launch(std::vector<std::string> args, std::string cwd) override {
    std::vector<char*> argv;
    std::string self = self_path();
    argv.push_back(self.data());
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    char** env = g_get_environ();
    env = g_environ_unsetenv(env, CASE_VARIABLE);
    env = g_environ_setenv(env, SECOND_COPY_VARIABLE, "1", TRUE);
    GPid pid = 0;
    GError* failure = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves reaping to the child watch, which also closes the pid.
    if (!g_spawn_async(cwd.c_str(), argv.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                       &pid, &failure)) {
      record("second copy did not start: " + take_error_text(failure));
    } else {
      g_child_watch_add(
          pid,
          [](GPid child, gint status, gpointer self) {
            // Any exit other than a clean zero, including the codes 3 and 4 from run_second_copy,
            // is recorded as a failure.
            if (!g_spawn_check_wait_status(status, nullptr)) {
              static_cast<DesktopWorld*>(self)->record("second copy failed");
            }
            g_spawn_close_pid(child);
          },
          this);
    }
    g_strfreev(env);
  }

  void let_time_pass(platform::Duration time, std::function<void()> step) override {
    // Nanoseconds are truncated to whole milliseconds, and one is added so the timer never fires
    // early; 1 s plus 500000 ns gives 1000 + 0 + 1 = 1001 ms.
    auto ms = time.secs * 1000 + time.nanos / 1'000'000 + 1;
    g_timeout_add_once(
        static_cast<guint>(ms),
        [](gpointer data) {
          // The heap copy of `step` is owned here and freed after it runs once.
          std::unique_ptr<std::function<void()>> held(static_cast<std::function<void()>*>(data));
          (*held)();
        },
        new std::function<void()>(std::move(step)));
  }

  void page_navigates(std::string_view label, const url::Url& target) override {
    // The page goes away with the script, so its result is not awaited.
    brisca::test::run_page_script(
        label, "location.href = " + nlohmann::json(target.href()).dump() + ";", [](std::string) {});
  }

  void page_invokes(std::string_view label, std::string command, nlohmann::json args,
                    std::function<void(std::string)> done) override {
    // Both outcomes come back as an object: `resolved` says whether invoke fulfilled or threw, and
    // `value` holds the result or the error. The command is JSON-encoded so it forms a valid
    // string literal.
    std::string script = "try { return {resolved: true, value: await window." +
                         std::string(platform::PAGE_COMMAND_OBJECT) + ".invoke(" +
                         nlohmann::json(command).dump() + ", " + args.dump() +
                         ")}; } catch (error) { return {resolved: false, value: error}; }";
    brisca::test::run_page_script(label, script, [done = std::move(done)](std::string text) {
      // Parsed without exceptions; text that is not an object, such as a script error message,
      // goes to `done` unchanged.
      auto outcome = nlohmann::json::parse(text, nullptr, false);
      if (!outcome.is_object()) return done(text);
      done(invoke_outcome(outcome.value("resolved", false), outcome["value"].dump()));
    });
  }

  void read_markers(std::string_view label, Frame frame,
                    std::function<void(std::string)> done) override {
    const char* top = "return (window.__markers || []).join(',');";
    // Waits for the child frame's page, then reads from it.
    const char* child = R"(
      const frame = document.querySelector('iframe');
      const loaded = () => frame.contentWindow.location.pathname === '/page.html' &&
                           frame.contentDocument.readyState === 'complete';
      for (let i = 0; i < 200 && !loaded(); ++i) await new Promise(r => setTimeout(r, 10));
      if (!loaded()) return 'child frame not loaded';
      return (frame.contentWindow.__markers || []).join(',');)";
    // The child-frame script waits up to 200 × 10 ms for the frame's page before reading. A result
    // that is not a JSON string is passed on as raw text.
    brisca::test::run_page_script(label, frame == Frame::Top ? top : child,
                                  [done = std::move(done)](std::string json) {
                                    auto markers = nlohmann::json::parse(json, nullptr, false);
                                    done(markers.is_string() ? markers.get<std::string>() : json);
                                  });
  }

  // Top-level entries are joined with "; ", and a top-level submenu uses "Label: …" instead of
  // braces.
  std::string shown_menu() override {
    std::string text;
    for (const auto& entry :
         brisca::test::menu_model_entries(gtk_application_get_menubar(application()))) {
      // A top-level submenu is shown as "Text: entries".
      text += (text.empty() ? "" : "; ") +
              (entry.submenu ? entry.label + ": " + sections_text(entry) : shown_entry(entry));
    }
    return text;
  }
};

// The 60-second alarm fires before the parent's 90-second limit, and SIGALRM's default action
// kills the process. `world` is static so it outlives callbacks held by timers, plugins and the
// command handler.
[[noreturn]] void run_case_here(const Case& c) {
  // A hanging case ends here rather than at the test's time limit.
  alarm(60);
  static DesktopWorld world;
  auto builder = platform::create_app_builder();
  builder->plugin(platform::single_instance_plugin(second_launch_recorder(world)));
  builder->plugin(platform::deep_link_plugin());
  builder->invoke_handler(command_recorder(world));
  builder->setup([&c](platform::App& app) {
    // GTK ends the event loop when no window is open; the double has no such
    // rule, so the case's loop lives until it finishes.
    g_application_hold(G_APPLICATION(application()));
    c.body(app, world);
    return platform::Status{};
  });
  // A build failure is reported as a line and then exits with 3, which the parent turns into "exit
  // 3".
  auto app = builder->build(conformance_context());
  if (!app) {
    world.record("build failed: " + app.error());
    std::exit(3);
  }
  (*app)->run();
  // Reaching this point would mean run returned, which this function does not expect.
  std::unreachable();
}

// Hands over to the running copy and ends; 3 when there was none.
[[noreturn]] void run_second_copy() {
  // Only the single-instance plugin is installed, with an empty handler: exit 3 when the build
  // succeeds (no running copy), 4 when it fails.
  auto builder = platform::create_app_builder();
  builder->plugin(platform::single_instance_plugin({}));
  auto app = builder->build(conformance_context());
  std::exit(app ? 3 : 4);
}

class DesktopDriver final : public Driver {
 public:
  // Runs the case in a fresh copy with the case's launch arguments, selected through
  // CASE_VARIABLE. The copy's reported lines are the result; an abnormal or non-zero exit adds
  // "exit N" and prints the copy's stderr.
  std::vector<std::string> run(const Case& c) override {
    std::vector<std::string> argv{self_path()};
    argv.insert(argv.end(), c.launch_args.begin(), c.launch_args.end());
    auto outcome = brisca::test::run_process(
        {.argv = argv, .env = {{CASE_VARIABLE, c.name}}, .timeout = std::chrono::seconds(90)});
    auto lines = std::move(outcome.report);
    if (!outcome.exited || outcome.exit_code != 0) {
      lines.push_back("exit " + std::to_string(outcome.exit_code));
      std::cerr << outcome.errors;
    }
    return lines;
  }
};

}  // namespace

Driver& driver() {
  static DesktopDriver desktop;
  return desktop;
}

}  // namespace conformance

int main(int argc, char** argv) {
  // The second-copy check comes first, so that path wins over the case path.
  if (std::getenv(conformance::SECOND_COPY_VARIABLE)) conformance::run_second_copy();
  // A child copy runs the named case and never returns from it; a name that matches no case ends
  // with 5.
  if (const char* name = std::getenv(conformance::CASE_VARIABLE)) {
    for (const auto& c : conformance::cases()) {
      if (c.name == name) conformance::run_case_here(c);
    }
    return 5;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
