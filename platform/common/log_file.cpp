/*
 * Formats log records as timestamped lines and appends them to one log file whose size is kept
 * under a limit by deleting it and starting again. format_line builds the text of a line.
 * LogFile::append makes writers take turns through a mutex and checks the size before each write.
 * log_file_path derives where the file lives.
 */
#include "platform/log_file.h"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

namespace platform::log {

std::string format_line(std::time_t at, std::string_view target, Level level,
                        std::string_view message) {
  std::tm utc{};
  // gmtime_r gives UTC, so a line's time does not depend on the local zone. tm_year counts from
  // 1900 and tm_mon from 0, hence the +1900 and +1 below.
  gmtime_r(&at, &utc);
  return fmt::format("[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}", utc.tm_year + 1900,
                     utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, target,
                     level_word(level), message);
}

LogFile::LogFile(std::filesystem::path path, std::uintmax_t limit)
    : path_(std::move(path)), limit_(limit) {}

void LogFile::append(std::string_view record) {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  auto size = std::filesystem::file_size(path_, ec);
  // A file that does not exist yet reports an error here and counts as empty.
  if (ec) size = 0;
  // Only a non-empty file is deleted, so a single record larger than the limit is still written.
  // Example: limit 100, size 90, record 20 gives 110 > 100, so the file is removed and then holds
  // only the 20 new bytes.
  if (size > 0 && size + record.size() > limit_) std::filesystem::remove(path_, ec);
  std::FILE* file = std::fopen(path_.c_str(), "ab");
  // When the file cannot be opened, the record is dropped without any report.
  if (!file) return;
  std::fwrite(record.data(), 1, record.size(), file);
  std::fclose(file);
}

std::filesystem::path log_file_path(const std::filesystem::path& data_dir,
                                    std::string_view identifier, std::string_view product_name) {
  // Example: data_dir/<identifier>/logs/<product_name>.log.
  return data_dir / std::string(identifier) / "logs" / (std::string(product_name) + ".log");
}

}  // namespace platform::log
