/*
 * Checks the log writer. format_line builds one bracketed line from a UTC time, target, level and
 * message. LogFile appends records to a file and deletes it to begin anew when a record would push
 * it past its size limit. log_file_path places the file under a data folder by identifier and
 * product name.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "platform/log_file.h"

namespace platform::log {
namespace {

// The line's time is UTC whatever the machine's zone, a zone whose date
// differs from UTC's at that instant included.
TEST(LogLine, HasDateTimeTargetLevelAndMessage) {
  // TZ is saved so the loop can change the process zone, and afterwards restore it, or remove it
  // if it was unset.
  const char* zone = std::getenv("TZ");
  const std::string saved = zone ? zone : "";
  // Each zone takes effect through tzset before formatting, since the C library rereads TZ only
  // then.
  for (const char* tz : {"UTC", "Pacific/Kiritimati", "America/Los_Angeles", "Asia/Kolkata"}) {
    SCOPED_TRACE(tz);
    ::setenv("TZ", tz, 1);
    ::tzset();
    // 2025-01-31 13:45:07 UTC
    EXPECT_EQ(format_line(1738331107, "brisca_carrier_shell_lib::menu", Level::Warn, "text"),
              "[2025-01-31][13:45:07][brisca_carrier_shell_lib::menu][WARN] text");
  }
  if (zone) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  // Each level maps to its upper-case word.
  const std::pair<Level, const char*> words[] = {{Level::Error, "ERROR"},
                                                 {Level::Warn, "WARN"},
                                                 {Level::Info, "INFO"},
                                                 {Level::Debug, "DEBUG"},
                                                 {Level::Trace, "TRACE"}};
  for (auto [level, word] : words) EXPECT_EQ(level_word(level), word);
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("brisca-log-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    // The logs folder is not created here, so the first append must make it; the file name
    // contains a space.
    path_ = dir_ / "logs" / "Brisca Directory.log";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void prefill(std::size_t bytes) {
    std::filesystem::create_directories(path_.parent_path());
    std::ofstream(path_, std::ios::binary) << std::string(bytes, 'x');
  }
  std::string content() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path dir_, path_;
};

// The limit is 40000 bytes. 39990 + 10 = 40000 stays, while 39990 + 11 = 40001 starts the file
// over, leaving just the record. An empty file keeps even a 50000-byte record, but 100 + 50000
// starts over.
TEST_F(LogFileTest, SizeRuleDeletesAndBeginsAnewOnlyPastTheLimit) {
  const struct {
    std::size_t existing;
    std::size_t record;
    bool begun_anew;
  } cases[] = {
      {0, 10, false},      // creates the folder and the file
      {39990, 10, false},  // exactly 40000 bytes fits
      {39990, 11, true},   // one byte past
      {0, 50000, false},   // an empty file takes any record
      {100, 50000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.existing << " + " << c.record);
    // Each case starts with no folder; prefill creates it only when the case has existing bytes.
    std::filesystem::remove_all(dir_);
    if (c.existing) prefill(c.existing);
    LogFile file(path_);
    // A record of exactly c.record bytes, ending in a newline.
    std::string record(c.record - 1, 'r');
    record += '\n';
    file.append(record);
    EXPECT_EQ(content(), c.begun_anew ? record : std::string(c.existing, 'x') + record);
  }
}

TEST_F(LogFileTest, AppendsAcrossInstances) {
  // Each temporary LogFile is destroyed after its append. The second one opens the existing file
  // and appends to it rather than truncating it.
  LogFile(path_).append("one\n");
  LogFile(path_).append("two\n");
  EXPECT_EQ(content(), "one\ntwo\n");
}

TEST_F(LogFileTest, UnwritableFolderLosesTheRecordWithoutFailing) {
  prefill(1);
  // After prefill, path_ is a regular file, so no folder can be made below it. append must return
  // quietly, and the file keeps its one byte.
  LogFile file(path_ / "below-a-file.log");
  file.append("dropped\n");
  EXPECT_EQ(content(), "x");
}

// The layout is data folder, then identifier, then logs, then the product name with ".log".
TEST(LogFilePath, FollowsIdentifierAndProductName) {
  EXPECT_EQ(log_file_path("/home/u/.local/share", "com.briscatms.freightscout", "Brisca Directory"),
            "/home/u/.local/share/com.briscatms.freightscout/logs/Brisca Directory.log");
}

}  // namespace
}  // namespace platform::log
