// The backend's check of the event-loop thread rule at its entry points.
#include <gtest/gtest.h>

#include <thread>

#include "main_thread.h"

namespace {

TEST(MainThread, AnEntryPointOffTheEventLoopThreadIsAFatalStopNamingIt) {
  platform::gtk::mark_main_thread();
  platform::gtk::require_main_thread("App::create_window");
  EXPECT_DEATH(std::thread([] { platform::gtk::require_main_thread("App::create_window"); }).join(),
               "App::create_window was called off the event-loop thread");
}

}  // namespace
