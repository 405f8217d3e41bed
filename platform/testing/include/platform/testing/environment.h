// What the headless platform would be given by the operating system, and the
// failures a test wants it to report. Reset before each test.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace platform::testing {

struct Environment {
  std::vector<std::string> launch_args{"/usr/bin/brisca-directory"};
  // The deep-link service holds these launch links instead of the one that
  // launch_args may carry (a real launch gives at most one).
  std::optional<std::vector<std::string>> launch_links;
  // A copy of the program already runs: build() hands over and exits 0.
  bool another_copy_running = false;
  std::optional<std::string> build_error;  // the event loop cannot be created
  std::optional<std::string> scheme_registration_error;
  std::optional<std::string> launch_links_error;
  std::optional<std::string> default_menu_error;
  std::optional<std::string> menu_item_error;  // for every item
  // With menu_item_error: only the item of this id fails.
  std::optional<std::string> failing_menu_item;
  std::optional<std::string> submenu_error;
  std::optional<std::string> append_error;
  std::optional<std::string> set_menu_error;
  std::optional<std::string> window_creation_error;  // every creation fails
  // Each window operation of that kind fails with this text.
  std::optional<std::string> unminimize_error;
  std::optional<std::string> show_error;
  std::optional<std::string> focus_error;
  std::optional<std::string> opener_error;
  std::optional<std::string> notification_error;  // what the daemon answers
  // Runs inside the next window creation, as a nested event would.
  std::function<void()> during_window_creation;
  MonotonicInstant start_time{1000, 0};
};

Environment& environment();
void reset_environment();

}  // namespace platform::testing
