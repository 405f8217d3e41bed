// The headless, deterministic platform: records every effect and lets a test
// play the part of the operating system, the user and the pages.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/log.h"
#include "platform/testing/environment.h"

namespace platform::testing {

class TestApp;

class TestWebView final : public WebView {
 public:
  TestWebView(TestApp& app, std::string label) : app_(app), label_(std::move(label)) {}
  const std::string& label() const override { return label_; }
  App& app() const override;
  [[nodiscard]] Status navigate(const url::Url& url) override;

  std::optional<std::string> navigate_error;  // the next loads fail with this text

 private:
  TestApp& app_;
  std::string label_;
};

class TestWindow final : public Window, public std::enable_shared_from_this<TestWindow> {
 public:
  TestWindow(TestApp& app, WindowSettings settings);
  const std::string& label() const override { return settings_.label; }
  WebView& webview() override { return webview_; }
  [[nodiscard]] Status unminimize() override;
  [[nodiscard]] Status show() override;
  [[nodiscard]] Status set_focus() override;

  const WindowSettings& settings() const { return settings_; }
  TestWebView& test_webview() { return webview_; }
  bool closed = false;
  bool minimized = false;
  bool visible = true;
  bool focused = false;
  std::vector<std::string> loads;  // every address the web view was sent to

 private:
  friend class TestApp;
  TestApp& app_;
  WindowSettings settings_;
  TestWebView webview_;
};

struct InvokeOutcome {
  bool answered = false;  // the page got an answer
  bool resolved = false;
  std::string value;       // the JSON text (resolved) or the rejection value as JSON
  bool cancelled = false;  // an answer came after the window closed and was dropped
};

class TestApp final : public App {
 public:
  TestApp(StateRegistry states, CommandHandler handler, SetupHook setup,
          context::ShellContext context);

  const context::ShellContext& context() const override { return context_; }
  std::shared_ptr<Window> get_window(std::string_view label) override;
  [[nodiscard]] Result<std::shared_ptr<Window>> create_window(WindowSettings settings) override;
  void spawn(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
  const Clock& clock() const override { return clock_; }
  [[nodiscard]] Result<Menu> default_menu() override;
  [[nodiscard]] Result<MenuItem> menu_item(std::string id, std::string text, bool enabled,
                                           std::string_view accelerator) override;
  [[nodiscard]] Result<Submenu> submenu(std::string text, bool enabled,
                                        std::vector<MenuEntry> items) override;
  [[nodiscard]] Status append(Menu& menu, MenuEntry entry) override;
  [[nodiscard]] Result<std::optional<Menu>> set_menu(Menu menu) override;
  void on_menu_event(MenuEventListener listener) override;
  // Calls the setup hook, then ends the process with code 0.
  [[noreturn]] void run() override;

  // --- driving the platform ---
  // The event loop is ready: the setup hook runs (its error is a fatal stop).
  void ready();
  // The async run-time's queued tasks, oldest first, including tasks they
  // queue. A task runs off the event-loop thread: what it sends there
  // happens on the loop's next turn, right after the task.
  std::size_t run_tasks();
  void advance_clock(Duration by);
  void set_clock(MonotonicInstant at);
  void page_load(std::string_view label, std::string_view url, PageLoadEvent event);
  void close_window(std::string_view label);
  void minimize_window(std::string_view label);
  // The window's navigation handler: true lets the navigation happen.
  bool request_navigation(std::string_view label, std::string_view url);
  NewWindowResponse request_new_window(std::string_view label, std::string_view url);
  void choose_menu_item(std::string_view id);
  // A second copy of the program hands over its arguments and directory.
  void second_launch(std::vector<std::string> args, std::string cwd);
  // The deep-link service announces this payload to its listeners, as it is.
  void announce_deep_links(std::string_view payload);
  // The notification daemon answers every notification shown so far and not
  // yet answered: it takes them, or fails with notification_error. Returns
  // how many it answered.
  std::size_t answer_notifications();
  // The page calls a command; the outcome as it stands when the handler returned.
  InvokeOutcome invoke(std::string_view window_label, std::string_view page_url,
                       std::string command, InvokeBody body);
  // The same for an answer that may come later: the outcome fills in then.
  std::shared_ptr<const InvokeOutcome> start_invoke(std::string_view window_label,
                                                    std::string_view page_url, std::string command,
                                                    InvokeBody body);

  // --- what happened ---
  const std::vector<std::string>& effects() const { return effects_; }
  void clear_effects() { effects_.clear(); }
  std::shared_ptr<TestWindow> window(std::string_view label) const;
  std::vector<std::string> window_labels() const;  // of every window made, closed ones too
  std::size_t windows_created() const { return created_; }
  const std::optional<Menu>& menu() const { return menu_; }
  // Every menu value made, in order: "default menu", "item <id>", "submenu <text>".
  const std::vector<std::string>& menu_values_made() const { return menu_values_; }
  std::size_t pending_tasks() const { return tasks_.size(); }
  // The plug-in services by name, in the order they started.
  const std::vector<std::string>& started_plugins() const { return started_plugins_; }
  void note_started(std::string_view plugin) { started_plugins_.emplace_back(plugin); }

  void record(std::string effect) { effects_.push_back(std::move(effect)); }
  // Runs the effect as the event-loop thread would: at once, or on the
  // loop's next turn when called from a spawned task.
  void on_event_loop(std::function<void()> effect);

 protected:
  StateRegistry& states() const override { return states_; }

 private:
  class ManualClock final : public Clock {
   public:
    MonotonicInstant now() const override { return now_; }
    MonotonicInstant now_;
  };

  mutable StateRegistry states_;
  CommandHandler handler_;
  SetupHook setup_;
  context::ShellContext context_;
  ManualClock clock_;
  std::map<std::string, std::shared_ptr<TestWindow>, std::less<>> windows_;
  std::size_t created_ = 0;
  std::deque<std::function<void()>> tasks_;
  bool in_task_ = false;
  std::deque<std::function<void()>> next_loop_turn_;
  std::vector<MenuEventListener> menu_listeners_;
  std::optional<Menu> menu_;
  std::vector<std::string> menu_values_;
  std::vector<std::string> effects_;
  std::vector<std::string> started_plugins_;
};

// The app that the last build() of the test backend made (not owned).
TestApp* last_built_app();

// Records every log line at or above the level while it lives.
class LogCapture {
 public:
  explicit LogCapture(log::Level max_level = log::Level::Info);
  ~LogCapture();
  std::vector<std::string> lines() const;  // "[target][LEVEL] message"

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace platform::testing
