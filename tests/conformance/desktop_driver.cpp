// The suite on the GTK backend, in the private desktop. Every case runs in a
// fresh copy of this program, started with the case's launch arguments; the
// copy reports its lines through a pipe. A second launch is a further copy
// that only starts the single-instance service, as the program would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <nlohmann/json.hpp>

#include "driver.h"
#include "error_text.h"
#include "gobject_ptr.h"
#include "platform/backend.h"

namespace conformance {

namespace {

using platform::gtk::adopt;
using platform::gtk::GMemoryPtr;
using platform::gtk::take_error_text;

constexpr const char* CASE_VARIABLE = "BRISCA_CONFORMANCE_CASE";
constexpr const char* REPORT_VARIABLE = "BRISCA_CONFORMANCE_REPORT_FD";
constexpr const char* SECOND_COPY_VARIABLE = "BRISCA_CONFORMANCE_SECOND_COPY";

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

std::string self_path() {
  std::error_code failed;
  return std::filesystem::read_symlink("/proc/self/exe", failed).string();
}

GtkApplication* application() { return GTK_APPLICATION(g_application_get_default()); }

GtkWindow* window_titled(std::string_view title) {
  for (GList* it = gtk_application_get_windows(application()); it; it = it->next) {
    const char* text = gtk_window_get_title(GTK_WINDOW(it->data));
    if (text && title == text) return GTK_WINDOW(it->data);
  }
  return nullptr;
}

// "<Control>q" as the contract writes it: "Control+Q".
std::string accelerator_of(const char* detailed_action) {
  char** accels = gtk_application_get_accels_for_action(application(), detailed_action);
  std::string shown;
  guint key = 0;
  GdkModifierType mods{};
  if (accels && accels[0] && gtk_accelerator_parse(accels[0], &key, &mods)) {
    platform::Accelerator accelerator{(mods & GDK_CONTROL_MASK) != 0, (mods & GDK_SHIFT_MASK) != 0,
                                      (mods & GDK_ALT_MASK) != 0, (mods & GDK_SUPER_MASK) != 0, ""};
    for (const char* c = gdk_keyval_name(gdk_keyval_to_upper(key)); c && *c; ++c) {
      if (*c != '_')
        accelerator.key += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    shown = " [" + accelerator_text(accelerator) + "]";
  }
  g_strfreev(accels);
  return shown;
}

std::string shown_item(GMenuModel* model, int index) {
  char* label = nullptr;
  g_menu_model_get_item_attribute(model, index, G_MENU_ATTRIBUTE_LABEL, "s", &label);
  std::string shown = label ? label : "?";
  g_free(label);
  if (auto submenu = adopt(g_menu_model_get_item_link(model, index, G_MENU_LINK_SUBMENU))) {
    std::string inner;
    for (int i = 0; i < g_menu_model_get_n_items(submenu.get()); ++i) {
      auto section = adopt(g_menu_model_get_item_link(submenu.get(), i, G_MENU_LINK_SECTION));
      std::string items;
      for (int j = 0; section && j < g_menu_model_get_n_items(section.get()); ++j) {
        items += (items.empty() ? "" : ", ") + shown_item(section.get(), j);
      }
      if (!items.empty()) inner += (inner.empty() ? "" : " / ") + items;
    }
    return shown + " {" + inner + "}";
  }
  char* action = nullptr;
  if (!g_menu_model_get_item_attribute(model, index, G_MENU_ATTRIBUTE_ACTION, "s", &action)) {
    return shown + " (off)";
  }
  GMemoryPtr<char> action_name(action);
  auto target =
      adopt(g_menu_model_get_item_attribute_value(model, index, G_MENU_ATTRIBUTE_TARGET, nullptr));
  GMemoryPtr<char> detailed(g_action_print_detailed_name(action, target.get()));
  return shown + accelerator_of(detailed.get());
}

class DesktopWorld final : public World {
 public:
  explicit DesktopWorld(int report_fd) : report_fd_(report_fd) {}

  void record(std::string line) override {
    line += '\n';
    [[maybe_unused]] auto written = write(report_fd_, line.data(), line.size());
  }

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
    if (auto* window = window_titled(label)) gtk_window_close(window);
  }

  void choose_menu_item(std::string_view id) override {
    g_action_group_activate_action(G_ACTION_GROUP(application()), "menu",
                                   g_variant_new_string(std::string(id).c_str()));
  }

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
    if (!g_spawn_async(cwd.c_str(), argv.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                       &pid, &failure)) {
      record("second copy did not start: " + take_error_text(failure));
    } else {
      g_child_watch_add(
          pid,
          [](GPid child, gint status, gpointer self) {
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
    auto ms = time.secs * 1000 + time.nanos / 1'000'000 + 1;
    g_timeout_add_once(
        static_cast<guint>(ms),
        [](gpointer data) {
          std::unique_ptr<std::function<void()>> held(static_cast<std::function<void()>*>(data));
          (*held)();
        },
        new std::function<void()>(std::move(step)));
  }

  void page_navigates(std::string_view label, const url::Url& target) override {
    if (auto* window = window_titled(label)) {
      std::string script = "location.href = " + nlohmann::json(target.href()).dump() + ";";
      webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(gtk_window_get_child(window)),
                                          script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                          nullptr);
    }
  }

  void page_invokes(std::string_view label, std::string command, nlohmann::json args,
                    std::function<void(std::string)> done) override {
    std::string script =
        "try { return JSON.stringify({resolved: true, value: await window." +
        std::string(platform::PAGE_COMMAND_OBJECT) + ".invoke(" + nlohmann::json(command).dump() +
        ", " + args.dump() +
        ")}); } catch (error) { return JSON.stringify({resolved: false, value: error}); }";
    evaluate(label, script, [done = std::move(done)](const std::string& text) {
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
    evaluate(label, frame == Frame::Top ? top : child, std::move(done));
  }

  std::string shown_menu() override {
    GMenuModel* bar = gtk_application_get_menubar(application());
    std::string text;
    for (int i = 0; bar && i < g_menu_model_get_n_items(bar); ++i) {
      auto shown = shown_item(bar, i);
      // A top-level submenu is shown as "Text: entries".
      if (auto open = shown.find(" {"); open != std::string::npos && shown.ends_with("}")) {
        shown = shown.substr(0, open) + ": " + shown.substr(open + 2, shown.size() - open - 3);
      }
      text += (text.empty() ? "" : "; ") + shown;
    }
    return text;
  }

 private:
  // Runs an async function body in the window's page; `done` gets its result
  // as text, or "error: <message>".
  static void evaluate(std::string_view label, const std::string& body,
                       std::function<void(std::string)> done) {
    auto* window = window_titled(label);
    if (!window) return done("no window " + std::string(label));
    webkit_web_view_call_async_javascript_function(
        WEBKIT_WEB_VIEW(gtk_window_get_child(window)), body.c_str(), -1, nullptr, nullptr, nullptr,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::function<void(std::string)>> done(
              static_cast<std::function<void(std::string)>*>(data));
          GError* failure = nullptr;
          auto value = adopt(webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, &failure));
          if (!value) return (*done)("error: " + take_error_text(failure));
          GMemoryPtr<char> text(jsc_value_to_string(value.get()));
          (*done)(text ? text.get() : "");
        },
        new std::function<void(std::string)>(std::move(done)));
  }

  int report_fd_;
};

[[noreturn]] void run_case_here(const Case& c, int report_fd) {
  // A hanging case ends here rather than at the test's time limit.
  alarm(60);
  static DesktopWorld world(report_fd);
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
  auto app = builder->build(conformance_context());
  if (!app) {
    world.record("build failed: " + app.error());
    std::exit(3);
  }
  (*app)->run();
  std::unreachable();
}

// Hands over to the running copy and ends; 3 when there was none.
[[noreturn]] void run_second_copy() {
  auto builder = platform::create_app_builder();
  builder->plugin(platform::single_instance_plugin({}));
  auto app = builder->build(conformance_context());
  std::exit(app ? 3 : 4);
}

class DesktopDriver final : public Driver {
 public:
  std::vector<std::string> run(const Case& c) override {
    int report[2];
    int errors[2];
    if (pipe(report) != 0 || pipe2(errors, O_CLOEXEC) != 0) return {"no pipe"};
    fcntl(report[0], F_SETFD, FD_CLOEXEC);
    pid_t child = fork();
    if (child == 0) {
      dup2(errors[1], STDERR_FILENO);
      setenv(CASE_VARIABLE, c.name.c_str(), 1);
      setenv(REPORT_VARIABLE, std::to_string(report[1]).c_str(), 1);
      std::string self = self_path();
      std::vector<char*> argv{self.data()};
      for (const auto& arg : c.launch_args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(self.c_str(), argv.data());
      _exit(127);
    }
    close(report[1]);
    close(errors[1]);
    std::string error_text;
    std::thread error_reader([&] { error_text = read_all(errors[0]); });
    std::string report_text = read_all(report[0]);
    error_reader.join();
    close(report[0]);
    close(errors[0]);
    int status = 0;
    waitpid(child, &status, 0);

    std::vector<std::string> lines;
    std::istringstream stream(report_text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code != 0) {
      lines.push_back("exit " + std::to_string(code));
      std::cerr << error_text;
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
  if (std::getenv(conformance::SECOND_COPY_VARIABLE)) conformance::run_second_copy();
  if (const char* name = std::getenv(conformance::CASE_VARIABLE)) {
    int report_fd = std::atoi(std::getenv(conformance::REPORT_VARIABLE));
    for (const auto& c : conformance::cases()) {
      if (c.name == name) conformance::run_case_here(c, report_fd);
    }
    return 5;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
