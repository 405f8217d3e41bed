// The suite on the headless double: the driver plays WebKit (every load the
// window was sent to passes the navigation handler, then starts and
// finishes), the async run-time and the user.
#include <deque>
#include <map>

#include "driver.h"
#include "platform/backend.h"
#include "platform/menu_roles.h"
#include "platform/testing/test_app.h"

namespace conformance {

namespace {

using platform::testing::TestApp;

// Gives " [Control+K]"-style text for an accelerator, or an empty string when there is none, so
// callers can append the result without checking.
std::string accelerator_of(const std::optional<platform::Accelerator>& accelerator) {
  return accelerator ? " [" + accelerator_text(*accelerator) + "]" : "";
}

// What a menu bar shows of the entries: unknown roles are left out and a
// separator ends a section.
std::string shown_entries(const std::vector<platform::MenuEntry>& entries) {
  // Starts with one empty section so the first entries have a place to go; each separator opens a
  // new section, and empty sections from leading, trailing or doubled separators are dropped when
  // joining below. Example: [A, separator, separator, B] makes the sections "A", "" and "B", shown
  // as "A / B".
  std::vector<std::string> sections(1);
  for (const auto& entry : entries) {
    std::string shown;
    if (const auto* item = std::get_if<platform::MenuItem>(&entry)) {
      // A disabled item shows " (off)" instead of its accelerator, never both.
      shown = item->text + (item->enabled ? accelerator_of(item->accelerator) : " (off)");
    } else if (const auto* predefined = std::get_if<platform::PredefinedItem>(&entry)) {
      if (predefined->role == platform::MenuRole::Separator) {
        sections.emplace_back();
        continue;
      }
      // Roles missing from the platform's role table are skipped outright; known roles show the
      // accelerator parsed from the table's text form.
      const auto* role = platform::find_menu_role(predefined->role);
      if (!role) continue;
      shown = predefined->text + accelerator_of(platform::parse_accelerator(role->accelerator));
    } else {
      const auto& submenu = std::get<platform::Submenu>(entry);
      // Submenus are shown recursively as "Text {…}", with their inner sections joined the same
      // way.
      shown = submenu.text + " {" + shown_entries(submenu.entries) + "}";
    }
    // Within a section, entries are joined by ", ".
    sections.back() += (sections.back().empty() ? "" : ", ") + shown;
  }
  std::string text;
  for (const auto& section : sections) {
    if (!section.empty()) text += (text.empty() ? "" : " / ") + section;
  }
  return text;
}

// Steps queued by `when` wait in waiting_ until their test holds. drive alternates between running
// one ready step and letting the app make one unit of progress.
class HeadlessWorld final : public World {
 public:
  void record(std::string line) override { lines.push_back(std::move(line)); }
  void when(std::function<bool()> ready, std::function<void()> step) override {
    waiting_.emplace_back(std::move(ready), std::move(step));
  }
  void finish() override { finished_ = true; }

  void close_window(std::string_view label) override { app->close_window(label); }
  void choose_menu_item(std::string_view id) override { app->choose_menu_item(id); }
  // World callers pass only the arguments after the program path, so the path from the
  // environment's launch arguments is put first.
  void second_launch(std::vector<std::string> args, std::string cwd) override {
    args.insert(args.begin(), platform::testing::environment().launch_args.front());
    app->second_launch(std::move(args), std::move(cwd));
  }
  // The clock moves at once, but the step is queued as always ready, so it runs on drive's next
  // pass and not inside this call.
  void let_time_pass(platform::Duration time, std::function<void()> step) override {
    app->advance_clock(time);
    when([] { return true; }, std::move(step));
  }

  // A page-started navigation is dropped when the handler refuses it. Otherwise Started and
  // Finished fire at once, without going through the window's list of loads.
  void page_navigates(std::string_view label, const url::Url& target) override {
    if (!app->request_navigation(label, target.href())) return;
    app->page_load(label, target.href(), platform::PageLoadEvent::Started);
    app->page_load(label, target.href(), platform::PageLoadEvent::Finished);
  }

  void page_invokes(std::string_view label, std::string command, nlohmann::json args,
                    std::function<void(std::string)> done) override {
    // delivered_ counts the loads handed out for the window, so index count - 1 is the page most
    // recently delivered, and the invoke comes from that page; at least one load must have been
    // delivered.
    auto window = app->window(label);
    const auto& page = window->loads.at(delivered_.at(window->label()) - 1);
    auto outcome = app->start_invoke(label, page, std::move(command), std::move(args));
    // outcome is shared by the test and the step, so done runs only after the app marks the call
    // answered, and never if it stays unanswered.
    when([outcome] { return outcome->answered; },
         [outcome, done = std::move(done)] {
           done(invoke_outcome(outcome->resolved, outcome->value));
         });
  }

  // Init scripts are for the top frame only, so a child frame has none.
  void read_markers(std::string_view label, Frame frame,
                    std::function<void(std::string)> done) override {
    std::string markers;
    if (frame == Frame::Child) return done(markers);
    // Marker order follows the window's main-frame init scripts; scripts that are not marker
    // scripts are skipped.
    for (const auto& script : app->window(label)->settings().main_frame_init_scripts) {
      if (auto name = marker_name(script); !name.empty())
        markers += (markers.empty() ? "" : ",") + name;
    }
    done(markers);
  }

  std::string shown_menu() override {
    std::string text;
    // With no menu bar, the text is empty.
    if (!app->menu()) return text;
    for (const auto& submenu : app->menu()->entries) {
      text += (text.empty() ? "" : "; ") + submenu.text + ": " + shown_entries(submenu.entries);
    }
    return text;
  }

  // Ready steps first, then the platform's own work, until the case ends.
  void drive() {
    // A ready step always comes first. Only when none is ready is one pending load delivered, and
    // only when no load is pending do app tasks run. The loop ends when run_tasks does none,
    // because nothing else can move the case on.
    while (!finished_) {
      if (run_ready_step()) continue;
      if (!deliver_a_load() && app->run_tasks() == 0) break;
    }
    // A case that never called finish ends with "stalled" after what it recorded.
    if (!finished_) lines.push_back("stalled");
  }

  // Set by HeadlessDriver::run before ready() and drive(); every World action goes through it.
  TestApp* app = nullptr;
  std::vector<std::string> lines;

 private:
  // Scans in queue order and runs at most one step. The step is moved out and erased before it is
  // called, so steps it queues cannot disturb the iterator. Returning after one step makes drive
  // re-check from the front.
  bool run_ready_step() {
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
      if (!it->first()) continue;
      auto step = std::move(it->second);
      waiting_.erase(it);
      step();
      return true;
    }
    return false;
  }

  // Delivers at most one load across all windows, in window_labels order. The counter advances
  // before any handler runs, so a load is never delivered twice.
  bool deliver_a_load() {
    for (const auto& label : app->window_labels()) {
      auto window = app->window(label);
      auto& delivered = delivered_[label];
      if (window->closed || delivered >= window->loads.size()) continue;
      const std::string address = window->loads[delivered++];
      // A refused load still counts as delivered but fires no page events; this still counts as
      // progress, so the function returns true.
      if (window->settings().on_navigation && !app->request_navigation(label, address)) return true;
      app->page_load(label, address, platform::PageLoadEvent::Started);
      // A Started handler may close the window; Finished is then skipped.
      if (!window->closed) app->page_load(label, address, platform::PageLoadEvent::Finished);
      return true;
    }
    return false;
  }

  std::deque<std::pair<std::function<bool()>, std::function<void()>>> waiting_;
  // Per window label, how many entries of its loads list have been handed out.
  std::map<std::string, std::size_t> delivered_;
  bool finished_ = false;
};

class HeadlessDriver final : public Driver {
 public:
  std::vector<std::string> run(const Case& c) override {
    // Each case starts from a fresh environment; its own launch arguments go after the program
    // path already there.
    platform::testing::reset_environment();
    auto& launch = platform::testing::environment().launch_args;
    launch.insert(launch.end(), c.launch_args.begin(), c.launch_args.end());

    HeadlessWorld world;
    auto builder = platform::create_app_builder();
    builder->plugin(platform::single_instance_plugin(second_launch_recorder(world)));
    builder->plugin(platform::deep_link_plugin());
    builder->invoke_handler(command_recorder(world));
    // The case body runs as the app's setup hook and then returns a default Status.
    builder->setup([&](platform::App& app) {
      c.body(app, world);
      return platform::Status{};
    });
    auto app = builder->build(conformance_context());
    // A build failure becomes the case's only line, and nothing is driven.
    if (!app) return {"build failed: " + app.error()};
    world.app = static_cast<TestApp*>(app->get());
    world.app->ready();
    world.drive();
    return world.lines;
  }
};

}  // namespace

// A function-local static, so each test program has one driver, made on first use.
Driver& driver() {
  static HeadlessDriver headless;
  return headless;
}

}  // namespace conformance
