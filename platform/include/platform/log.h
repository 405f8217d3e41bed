// The process-wide logging facility. Until the logging plug-in has started
// (during the shell's build) records go nowhere.
#pragma once

#include <memory>
#include <string_view>

#include <fmt/format.h>

namespace platform::log {

// Highest first.
enum class Level { Error = 1, Warn, Info, Debug, Trace };

std::string_view level_word(Level level);  // "ERROR", "WARN", ...

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(Level level, std::string_view target, std::string_view message) = 0;
};

// Installs the sink and the maximum level; records above it are dropped.
void install(std::shared_ptr<Sink> sink, Level max_level);
void uninstall();
bool enabled(Level level);
void write(Level level, std::string_view target, std::string_view message);

template <class... Args>
void record(Level level, std::string_view target, fmt::format_string<Args...> format,
            Args&&... args) {
  if (!enabled(level)) return;
  write(level, target, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  record(Level::Warn, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  record(Level::Info, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  record(Level::Debug, target, format, std::forward<Args>(args)...);
}

}  // namespace platform::log
