// The event-loop thread: GTK and WebKit objects are touched only there.
#pragma once

#include <functional>
#include <string_view>

namespace platform::gtk {

void mark_main_thread();
bool on_main_thread();

// A fatal stop naming the entry point when called off the event-loop thread,
// for entry points whose contract promises no error of its own.
void require_main_thread(std::string_view entry_point);
// The same check in debug builds and in builds with the tests; nothing in
// the program's release build.
inline void debug_require_main_thread([[maybe_unused]] std::string_view entry_point) {
#if !defined(NDEBUG) || defined(BRISCA_THREAD_CHECKS)
  require_main_thread(entry_point);
#endif
}

// Runs the task on the event-loop thread: at once when called there,
// otherwise from the loop's next iteration.
void run_on_main(std::function<void()> task);
// Always from the loop's next iteration, also on the event-loop thread.
void post_to_main(std::function<void()> task);

}  // namespace platform::gtk
