#include "main_thread.h"

#include <atomic>
#include <thread>

#include <fmt/format.h>
#include <glib.h>

#include "gobject_ptr.h"
#include "platform/fatal.h"

namespace platform::gtk {

namespace {

std::atomic<std::thread::id> main_thread_id;

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return main_thread_id.load() == std::this_thread::get_id(); }

void require_main_thread(std::string_view entry_point) {
  // Before the loop exists no other thread of ours runs, as in a service's unit test.
  if (main_thread_id.load() == std::thread::id()) return;
  if (!on_main_thread()) fatal(fmt::format("{} was called off the event-loop thread", entry_point));
}

void post_to_main(std::function<void()> task) {
  // An idle source on the default context, never g_main_context_invoke: a
  // worker could otherwise acquire the context between two loop iterations
  // and run the task on its own thread.
  auto source = adopt(g_idle_source_new());
  g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(source.get(), run_task, new std::function<void()>(std::move(task)),
                        delete_task);
  g_source_attach(source.get(), g_main_context_default());
}

void run_on_main(std::function<void()> task) {
  if (on_main_thread()) {
    task();
  } else {
    post_to_main(std::move(task));
  }
}

}  // namespace platform::gtk
