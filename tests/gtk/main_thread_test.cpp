// The backend's check of the event-loop thread rule at its entry points.
#include <gtest/gtest.h>

#include <thread>

#include "main_thread.h"

namespace {

TEST(MainThread, AnEntryPointOffTheEventLoopThreadIsAFatalStopNamingIt) {
  platform::gtk::mark_main_thread();
  platform::gtk::require_main_thread("App::on_menu_event");
  EXPECT_DEATH(std::thread([] { platform::gtk::require_main_thread("App::on_menu_event"); }).join(),
               "App::on_menu_event was called off the event-loop thread");
}

}  // namespace
