// The logging facility's line format and its size-limited log file.
#pragma once

#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/log.h"

namespace platform::log {

inline constexpr std::uintmax_t LOG_FILE_LIMIT = 40000;

// "[2025-01-31][13:45:07][target][WARN] message" (UTC), without the line end.
std::string format_line(std::time_t at, std::string_view target, Level level,
                        std::string_view message);

// One log file at a time: a record that would take a non-empty file past the
// limit deletes it and begins it anew. Appended to across runs.
class LogFile {
 public:
  explicit LogFile(std::filesystem::path path, std::uintmax_t limit = LOG_FILE_LIMIT);
  // Writes one record (a line with its line end). Failures are dropped:
  // logging never stops the program.
  void append(std::string_view record);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::uintmax_t limit_;
  std::mutex mutex_;
};

// The log file of an application: <data dir>/<identifier>/logs/<name>.log
std::filesystem::path log_file_path(const std::filesystem::path& data_dir,
                                    std::string_view identifier, std::string_view product_name);

}  // namespace platform::log
