/*
 * Gives each test a fresh headless environment and an empty data folder under the temp directory,
 * which XDG_DATA_HOME points at. TearDown destroys the shell before it uninstalls logging and
 * removes the folder.
 */
#include "shell_fixture.h"

#include <unistd.h>
#include <cstdlib>

#include "platform/log.h"

namespace brisca::testing {

void ShellTest::SetUp() {
  platform::testing::reset_environment();
  auto base = std::filesystem::temp_directory_path() /
              ("brisca-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Leftovers from an earlier run with the same pid and test name are cleared first.
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  data_dir_ = base;
  ::setenv("XDG_DATA_HOME", base.c_str(), 1);
}

void ShellTest::TearDown() {
  app_.reset();
  platform::log::uninstall();
  // The error_code overload keeps a failed removal from throwing in TearDown.
  std::error_code ec;
  std::filesystem::remove_all(data_dir_, ec);
}

platform::testing::TestApp& ShellTest::build() {
  app_ = build_shell();
  return dynamic_cast<platform::testing::TestApp&>(*app_);
}

platform::testing::TestApp& ShellTest::start() {
  auto& app = build();
  app.ready();
  return app;
}

}  // namespace brisca::testing
