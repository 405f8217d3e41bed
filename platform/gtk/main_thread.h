// The event-loop thread: GTK and WebKit objects are touched only there.
#pragma once

#include <functional>

namespace platform::gtk {

// Records the calling thread as the event-loop thread.
void mark_main_thread();
bool on_main_thread();

// Runs the task on the event-loop thread: at once when called there,
// otherwise from the loop's next iteration.
void run_on_main(std::function<void()> task);
// Always from the loop's next iteration, also on the event-loop thread.
void post_to_main(std::function<void()> task);

}  // namespace platform::gtk
