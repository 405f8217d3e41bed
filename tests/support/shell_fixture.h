// A shell built on the headless platform, with its own data folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "lib.h"
#include "platform/testing/test_app.h"

namespace brisca::testing {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs start-up up to the built shell (the setup hook has not run yet).
  platform::testing::TestApp& build();
  // build() and then the event loop's ready: the setup hook opens the first window.
  platform::testing::TestApp& start();

  platform::testing::Environment& env() { return platform::testing::environment(); }
  const std::filesystem::path& data_dir() const { return data_dir_; }

 private:
  std::filesystem::path data_dir_;
  std::unique_ptr<platform::App> app_;
};

}  // namespace brisca::testing
