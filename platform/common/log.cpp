#include "platform/log.h"

#include <atomic>
#include <mutex>

namespace platform::log {

namespace {

// Never destroyed, so a thread that logs while the process ends finds them.
std::mutex& sink_mutex = *new std::mutex;
std::shared_ptr<Sink>& current_sink = *new std::shared_ptr<Sink>;
// Read on every record: the one level test a dropped record costs.
std::atomic<int> max_level{0};

}  // namespace

std::string_view level_word(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
  }
  return "TRACE";
}

void install(std::shared_ptr<Sink> sink, Level level) {
  std::lock_guard lock(sink_mutex);
  current_sink = std::move(sink);
  max_level.store(static_cast<int>(level), std::memory_order_release);
}

void uninstall() {
  std::lock_guard lock(sink_mutex);
  max_level.store(0, std::memory_order_release);
  current_sink.reset();
}

bool enabled(Level level) {
  return static_cast<int>(level) <= max_level.load(std::memory_order_acquire);
}

void write(Level level, std::string_view target, std::string_view message) {
  if (!enabled(level)) return;
  std::shared_ptr<Sink> sink;
  {
    std::lock_guard lock(sink_mutex);
    sink = current_sink;
  }
  if (sink) sink->write(level, target, message);
}

}  // namespace platform::log
