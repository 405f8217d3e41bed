/*
 * Captures log output for tests: the constructor installs a shared sink that formats each write as
 * "[target][LEVEL] message", and lines() copies what the sink holds under the same mutex that
 * write takes.
 */
#include <mutex>

#include <fmt/format.h>

#include "platform/testing/test_app.h"

namespace platform::testing {

struct LogCapture::Sink final : log::Sink {
  void write(log::Level level, std::string_view target, std::string_view message) override {
    std::lock_guard lock(mutex);
    lines.push_back(fmt::format("[{}][{}] {}", target, log::level_word(level), message));
  }
  mutable std::mutex mutex;
  std::vector<std::string> lines;
};

LogCapture::LogCapture(log::Level max_level) : sink_(std::make_shared<Sink>()) {
  log::install(sink_, max_level);
}

LogCapture::~LogCapture() { log::uninstall(); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(sink_->mutex);
  return sink_->lines;
}

}  // namespace platform::testing
