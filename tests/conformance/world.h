// The contract's conformance suite: one body of cases, run against every
// backend. A case drives the app through the contract and plays the
// operating system and the user through a World, which each backend's
// driver implements; it records lines that must be the same on all backends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/shell_context.h"
#include "platform/app.h"
#include "platform/clock.h"

namespace conformance {

class World {
 public:
  virtual ~World() = default;

  virtual void record(std::string line) = 0;
  // Lets the platform work (page loads, tasks, events) until `ready` holds,
  // then runs `step`. Never ready: the case ends with what it recorded.
  virtual void when(std::function<bool()> ready, std::function<void()> step) = 0;
  // The case is over.
  virtual void finish() = 0;

  // --- what the user and the operating system do ---
  virtual void close_window(std::string_view label) = 0;
  virtual void choose_menu_item(std::string_view id) = 0;
  // A second copy of the program starts with these arguments (after the
  // program path) in the folder `cwd`.
  virtual void second_launch(std::vector<std::string> args, std::string cwd) = 0;
  // The window's page sends itself to the URL, as a link or a script would.
  virtual void page_navigates(std::string_view label, const url::Url& target) = 0;
  // The window's page calls the page command object; `done` gets
  // "resolved <JSON>" or "rejected <JSON>".
  virtual void page_invokes(std::string_view label, std::string command, nlohmann::json args,
                            std::function<void(std::string)> done) = 0;
  // Time passes on the monotonic clock; then `step` runs.
  virtual void let_time_pass(platform::Duration time, std::function<void()> step) = 0;

  // --- what the user sees ---
  // The markers that the window's page (or the page in its first child
  // frame) got from its init scripts, in the order they ran, joined by ",";
  // see marker_script.
  enum class Frame { Top, Child };
  virtual void read_markers(std::string_view label, Frame frame,
                            std::function<void(std::string)> done) = 0;
  // The menu bar: per submenu "Text: entry, entry / entry" with sections
  // split by " / ", an entry as its text, "[Control+K]" for its accelerator
  // and "(off)" when it cannot be chosen; submenus joined by "; ".
  virtual std::string shown_menu() = 0;

  // How many second launches reached the app's callback.
  int second_launches = 0;
  // The call that command_recorder keeps to answer later, if any.
  std::shared_ptr<platform::InvokeResolver> held_call;
};

// The second-launch callback every driver gives the single-instance plug-in.
platform::SecondInstanceCallback second_launch_recorder(World& world);

// The command handler every driver gives the app: records each call that
// reaches it ("command <name> from <web view> <args>"), answers native_info
// with {"got": args}, fails native_notify with {"reason": "declined"}, and
// keeps a native_notify whose args hold "later" in World::held_call unanswered.
// native_info with {"answer": …}: "never" returns without answering,
// "later" releases the call unanswered in a task, "twice" answers again
// with {"second": true}. native_info with {"reply": text} answers with the
// text as it is, JSON or not.
platform::CommandHandler command_recorder(World& world);

// "resolved <JSON>" / "rejected <JSON>" with the JSON in one spelling.
std::string invoke_outcome(bool resolved, std::string_view json_text);

struct Case {
  std::string name;
  std::vector<std::string> launch_args;  // after the program path
  // Runs as the setup hook of an app built with the single-instance and
  // deep-link plug-ins; the second-launch callback records
  // "second launch <args after the path> in <cwd>".
  std::function<void(platform::App&, World&)> body;
  std::vector<std::string> expected;
};

const std::vector<Case>& cases();

// The program's context with a few plain pages of our own in place of the
// start page: "/page.html" (any query), "/other.html" and "/framed.html",
// which holds "/page.html?n=frame" in a child frame.
context::ShellContext conformance_context();

// An init script that adds `name` to the page's list of markers.
std::string marker_script(std::string_view name);
// The name a marker script adds; empty for other scripts.
std::string marker_name(std::string_view script);

// A page's address as the suite compares it: local asset pages as
// "asset:<path and query>", since backends may serve them on either origin
// that is_local_asset_url accepts.
std::string page_address(const url::Url& url);

// The menu's text for an accelerator: "Control+Shift+K".
std::string accelerator_text(const platform::Accelerator& accelerator);

}  // namespace conformance
