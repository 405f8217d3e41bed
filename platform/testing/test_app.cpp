/*
 * Runs the headless platform: windows, menus, the clock and command calls are simulated in memory,
 * each effect is recorded as text, and failures come from the shared Environment. Work queued by
 * spawn waits until run_tasks, which marks itself as off the event loop, and the effects a task
 * sends through on_event_loop run right after that task. Command calls go to the handler with a
 * RecordingResolver, whose answer lands in a shared InvokeOutcome.
 */
#include "platform/testing/test_app.h"

#include <cstdlib>

#include "platform/fatal.h"
#include "platform/local_assets.h"
#include "platform/menu_roles.h"
#include "platform/menu_values.h"
#include "platform/new_window.h"

namespace platform::testing {

namespace {

// The answer reaches the page only while its window is open, as in a real
// web view; a later one is dropped and the call counts as cancelled.
class RecordingResolver final : public OnceResolver {
 public:
  RecordingResolver(TestApp& app, std::shared_ptr<TestWindow> caller,
                    std::shared_ptr<InvokeOutcome> outcome)
      : app_(app), caller_(std::move(caller)), outcome_(std::move(outcome)) {}
  // A resolver released without an answer goes through reject_if_unanswered.
  ~RecordingResolver() override { reject_if_unanswered(); }
  RecordingResolver(const RecordingResolver&) = delete;
  RecordingResolver& operator=(const RecordingResolver&) = delete;

 private:
  // The answer goes through the event loop, and whether the window is closed is checked when the
  // answer arrives, not when the call was made.
  void deliver(bool resolved, std::string value) override {
    app_.on_event_loop([caller = caller_, outcome = outcome_, resolved, value = std::move(value)] {
      if (caller->closed) {
        outcome->cancelled = true;
        return;
      }
      outcome->answered = true;
      outcome->resolved = resolved;
      outcome->value = value;
    });
  }
  TestApp& app_;
  std::shared_ptr<TestWindow> caller_;
  std::shared_ptr<InvokeOutcome> outcome_;
};

url::Url parse_or_die(std::string_view text) {
  auto parsed = url::Url::parse(text);
  if (!parsed) fatal("test gave an invalid URL: " + std::string(text));
  return *parsed;
}

}  // namespace

TestApp::TestApp(StateRegistry states, CommandHandler handler, SetupHook setup,
                 context::ShellContext context)
    : states_(std::move(states)),
      handler_(std::move(handler)),
      setup_(std::move(setup)),
      context_(std::move(context)) {
  // The clock starts at the Environment's start_time, so a test sets that before the app is built.
  clock_.now_ = environment().start_time;
}

// Closed windows stay in windows_ but are hidden here; window() still returns them.
std::shared_ptr<Window> TestApp::get_window(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end() || it->second->closed) return nullptr;
  return it->second;
}

std::shared_ptr<TestWindow> TestApp::window(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::string> TestApp::window_labels() const {
  std::vector<std::string> labels;
  labels.reserve(windows_.size());
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

Result<std::shared_ptr<Window>> TestApp::create_window(WindowSettings settings) {
  // Creation from inside a spawned task is refused, as on a real event loop.
  if (in_task_) return error("windows are created on the event-loop thread");
  // The hook is cleared before it runs, so it runs once and a window it creates does not run it
  // again; it runs before any failure is checked.
  if (auto nested = std::exchange(environment().during_window_creation, nullptr)) nested();
  if (auto& failure = environment().window_creation_error) return error(*failure);
  if (auto free = check_label_free(*this, settings.label); !free)
    return std::unexpected(free.error());
  auto start = resolve_start_address(settings.start_address,
                                     "http://" + std::string(local_asset_host()) + "/");
  if (!start) return std::unexpected(start.error());
  auto window = std::make_shared<TestWindow>(*this, std::move(settings));
  window->loads.push_back(start->href());
  // An entry with the same label is replaced, and created_ counts every successful creation.
  windows_.insert_or_assign(window->label(), window);
  ++created_;
  record("create " + window->label() + " " + start->href());
  return window;
}

Result<Menu> TestApp::default_menu() {
  // This is recorded before the failure check, so failed attempts also appear in menu_values_made.
  menu_values_.push_back("default menu");
  if (auto& failure = environment().default_menu_error) return error(*failure);
  return platform::default_menu(context_.package);
}

Result<MenuItem> TestApp::menu_item(std::string id, std::string text, bool enabled,
                                    std::string_view accelerator) {
  menu_values_.push_back("item " + id);
  auto& env = environment();
  // menu_item_error alone fails every item; with failing_menu_item set, only that id fails and the
  // other items are made.
  if (env.menu_item_error && (!env.failing_menu_item || *env.failing_menu_item == id)) {
    return error(*env.menu_item_error);
  }
  return make_menu_item(std::move(id), std::move(text), enabled, accelerator);
}

Result<Submenu> TestApp::submenu(std::string text, bool enabled, std::vector<MenuEntry> items) {
  menu_values_.push_back("submenu " + text);
  if (auto& failure = environment().submenu_error) return error(*failure);
  return make_submenu(std::move(text), enabled, std::move(items));
}

Status TestApp::append(Menu& menu, MenuEntry entry) {
  if (auto& failure = environment().append_error) return error(*failure);
  return append_to_menu(menu, std::move(entry));
}

Result<std::optional<Menu>> TestApp::set_menu(Menu menu) {
  if (in_task_) return error("the menu is set on the event-loop thread");
  if (auto& failure = environment().set_menu_error) return error(*failure);
  record("set menu");
  // Hands back the menu that was set before, or nothing the first time.
  return std::exchange(menu_, std::move(menu));
}

void TestApp::on_menu_event(MenuEventListener listener) {
  menu_listeners_.push_back(std::move(listener));
}

void TestApp::run() {
  ready();
  std::exit(0);
}

void TestApp::ready() {
  // The hook is taken out first, so ready runs setup at most once and any later call does nothing.
  if (!setup_) return;
  auto hook = std::exchange(setup_, nullptr);
  if (auto done = hook(*this); !done) fail_setup(done.error());
}

std::size_t TestApp::run_tasks() {
  std::size_t ran = 0;
  // Tasks queued by a running task join the back of the same deque and run within this call.
  while (!tasks_.empty()) {
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    in_task_ = true;
    task();
    in_task_ = false;
    ++ran;
    // Effects that a task sent to the event loop run here, before the next task starts.
    while (!next_loop_turn_.empty()) {
      auto effect = std::move(next_loop_turn_.front());
      next_loop_turn_.pop_front();
      effect();
    }
  }
  return ran;
}

void TestApp::on_event_loop(std::function<void()> effect) {
  // Outside a task the caller is already on the loop, so the effect runs at once.
  if (in_task_) {
    next_loop_turn_.push_back(std::move(effect));
  } else {
    effect();
  }
}

void TestApp::advance_clock(Duration by) { clock_.now_ = clock_.now_ + by; }
void TestApp::set_clock(MonotonicInstant at) { clock_.now_ = at; }

void TestApp::page_load(std::string_view label, std::string_view url, PageLoadEvent event) {
  auto window = this->window(label);
  // A closed or unknown window is a test error and stops the process.
  if (!window || window->closed) fatal("page load for a window that is not open");
  if (window->settings_.on_page_load)
    window->settings_.on_page_load(*window, parse_or_die(url), event);
}

void TestApp::close_window(std::string_view label) {
  if (auto window = this->window(label)) {
    window->closed = true;
    record("close " + window->label());
  }
}

void TestApp::minimize_window(std::string_view label) {
  if (auto window = this->window(label)) window->minimized = true;
}

bool TestApp::request_navigation(std::string_view label, std::string_view url) {
  auto window = this->window(label);
  if (!window || !window->settings_.on_navigation) fatal("no navigation handler");
  return window->settings_.on_navigation(parse_or_die(url));
}

NewWindowResponse TestApp::request_new_window(std::string_view label, std::string_view url) {
  auto window = this->window(label);
  if (!window || !window->settings_.on_new_window) fatal("no new-window handler");
  return window->settings_.on_new_window(parse_or_die(url), NewWindowFeatures{});
}

void TestApp::choose_menu_item(std::string_view id) {
  MenuEvent event{std::string(id)};
  for (auto& listener : menu_listeners_) listener(*this, event);
}

InvokeOutcome TestApp::invoke(std::string_view window_label, std::string_view page_url,
                              std::string command, InvokeBody body) {
  // Copies the outcome when the handler returns; an answer that arrives later is not seen by this
  // copy.
  return *start_invoke(window_label, page_url, std::move(command), std::move(body));
}

std::shared_ptr<const InvokeOutcome> TestApp::start_invoke(std::string_view window_label,
                                                           std::string_view page_url,
                                                           std::string command, InvokeBody body) {
  auto window = this->window(window_label);
  if (!window || window->closed) fatal("invoke from a window that is not open");
  auto outcome = std::make_shared<InvokeOutcome>();
  // The origin names the window, its web view and the page address the test gave.
  CallOrigin origin{window->label(), window->webview().label(), parse_or_die(page_url)};
  dispatch_page_command(context_.access_table, handler_, window->webview(), origin,
                        std::move(command), std::move(body),
                        std::make_shared<RecordingResolver>(*this, window, outcome));
  return outcome;
}

}  // namespace platform::testing
