/*
 * Checks the download helpers, which work as a chain. safe_download_name turns a suggested name
 * into a plain file name. numbered_name adds an attempt number before the extension.
 * download_folder picks the target folder from a named folder and a home path.
 * create_download_file makes the folder and an empty file under the first free numbered name. The
 * naming rules are table-driven through parameterised suites, and each row's name field becomes
 * the case's name. The file tests work in a per-process temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/download_file.h"

namespace platform::os {
namespace {

namespace fs = std::filesystem;

// One row: the suggested name and the plain name expected back.
struct Naming {
  const char* name;
  std::string suggested;
  std::string safe;
};

class SafeDownloadName : public testing::TestWithParam<Naming> {};

TEST_P(SafeDownloadName, IsAPlainFileName) {
  EXPECT_EQ(safe_download_name(GetParam().suggested), GetParam().safe);
}

// 300 bytes, past the 200-byte bound that the long-name rows end at.
const std::string LONG_STEM(300, 'a');
// The longest extension that is still one, dot included, and one byte more.
const std::string EXTENSION_20 = ".abcdefghijklmnopqrs";
// Twenty-one bytes with the dot is past the extension bound, so both safe_download_name and
// numbered_name treat it as part of the name.
const std::string EXTENSION_21 = ".abcdefghijklmnopqrst";
// One byte, then 150 two-byte letters: the bound falls inside a letter.
const std::string LONG_UTF8 = [] {
  std::string text = "a";
  // This gives 301 bytes. With ".txt" the 200-byte bound leaves 196 bytes for the stem, but byte
  // 196 would split a letter, so the expected stem stops at 195 bytes and the whole name is 199.
  for (int i = 0; i < 150; ++i) text += "\xC3\xA9";
  return text;
}();

// Each long row ends at exactly 200 bytes: 196 a's plus ".pdf", "x." plus 198 a's, and 180 a's
// plus the 20-byte extension. A 21-byte extension is not kept, so the plain cut to 200 applies.
// Names that are empty, only dots or spaces, or end in a slash become "download". A valid control
// or direction character becomes one underscore, while each byte of an invalid sequence becomes
// its own. The control row passes an explicit length of 13 so the embedded zero byte is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeDownloadName,
    testing::Values(
        Naming{"Plain", "report.pdf", "report.pdf"},
        Naming{"KeepsSpacesAndUnicode", "Relatório final ✓.csv", "Relatório final ✓.csv"},
        Naming{"FolderParts", "../../.config/autostart/x.desktop", "x.desktop"},
        Naming{"AbsolutePath", "/etc/passwd", "passwd"},
        Naming{"BackslashParts", "..\\..\\win.ini", "win.ini"},
        Naming{"TrailingSlash", "folder/", "download"},
        Naming{"LeadingDots", "...bashrc", "bashrc"},
        Naming{"LeadingDotsAndSpaces", " . .profile", "profile"},
        Naming{"TrailingDotsAndSpaces", "notes.txt. . ", "notes.txt"},
        Naming{"DotDot", "..", "download"}, Naming{"Dot", ".", "download"},
        Naming{"Empty", "", "download"}, Naming{"Spaces", "   ", "download"},
        // Octal escapes: a hex escape would swallow the letter after it.
        Naming{"ControlCharacters", std::string("a\nb\tc\177d\0e.txt", 13), "a_b_c_d_e.txt"},
        Naming{"C1Controls", "a\302\205b.txt", "a_b.txt"},
        Naming{"DirectionOverride", "invoice\xE2\x80\xAEtxt.exe", "invoice_txt.exe"},
        // The direction isolates U+2066 to U+2069, split so no escape takes a letter.
        Naming{"DirectionIsolates",
               "a\xE2\x81\xA6"
               "b\xE2\x81\xA7"
               "c\xE2\x81\xA8"
               "d\xE2\x81\xA9.txt",
               "a_b_c_d_.txt"},
        Naming{"InvalidUtf8Bytes", "a\377\376b.txt", "a__b.txt"},
        Naming{"TruncatedSequence", "ab\xE2\x82", "ab__"},
        Naming{"OverlongSlash", "a\300\257b", "a__b"},
        Naming{"EncodedSurrogate", "a\xED\xA0\x80", "a___"},
        Naming{"LongNameKeepsItsExtension", LONG_STEM + ".pdf", std::string(196, 'a') + ".pdf"},
        Naming{"LongNameWithoutExtension", LONG_STEM, std::string(200, 'a')},
        Naming{"LongExtensionIsPartOfTheName", "x." + LONG_STEM, "x." + std::string(198, 'a')},
        Naming{"LongNameKeepsATwentyByteExtension", LONG_STEM + EXTENSION_20,
               std::string(180, 'a') + EXTENSION_20},
        Naming{"TwentyOneByteExtensionIsCut", LONG_STEM + EXTENSION_21, std::string(200, 'a')},
        Naming{"LongNameCutBetweenCharacters", LONG_UTF8 + ".txt",
               LONG_UTF8.substr(0, 195) + ".txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// Attempt 0 returns the base unchanged. A higher attempt n inserts " (n)" before the text from the
// last dot, if that text is at most 20 bytes with the dot. Otherwise the number goes at the end.
struct Numbering {
  const char* name;
  std::string base;
  unsigned attempt;
  std::string numbered;
};

class NumberedName : public testing::TestWithParam<Numbering> {};

TEST_P(NumberedName, PutsTheNumberBeforeTheExtension) {
  EXPECT_EQ(numbered_name(GetParam().base, GetParam().attempt), GetParam().numbered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberedName,
    testing::Values(Numbering{"FirstIsTheName", "report.pdf", 0, "report.pdf"},
                    Numbering{"Second", "report.pdf", 1, "report (1).pdf"},
                    Numbering{"Tenth", "report.pdf", 10, "report (10).pdf"},
                    Numbering{"LastDotOnly", "data.tar.gz", 2, "data.tar (2).gz"},
                    Numbering{"NoExtension", "download", 3, "download (3)"},
                    Numbering{"LongExtensionIsName", "x.averyveryverylongextension", 1,
                              "x.averyveryverylongextension (1)"},
                    Numbering{"TwentyByteExtensionStays", "x" + EXTENSION_20, 1,
                              "x (1)" + EXTENSION_20},
                    Numbering{"TwentyOneByteExtensionIsName", "x" + EXTENSION_21, 1,
                              "x" + EXTENSION_21 + " (1)"}),
    [](const auto& info) { return std::string(info.param.name); });

// named is the folder the caller asked for, if any; folder is the one expected back.
struct Folder {
  const char* name;
  std::optional<fs::path> named;
  fs::path folder;
};

class DownloadFolder : public testing::TestWithParam<Folder> {};

TEST_P(DownloadFolder, IsTheNamedOneOrDownloadsAtHome) {
  // Home is passed as a fixed path so no row depends on the environment. An unset named folder, a
  // relative one, or one equal to home (with or without a trailing slash) falls back to Downloads
  // under home.
  EXPECT_EQ(download_folder(GetParam().named, "/home/ann"), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadFolder,
    testing::Values(Folder{"Named", fs::path("/data/Fetched"), "/data/Fetched"},
                    Folder{"Unset", std::nullopt, "/home/ann/Downloads"},
                    Folder{"HomeMeansUnset", fs::path("/home/ann"), "/home/ann/Downloads"},
                    Folder{"HomeWithSlashMeansUnset", fs::path("/home/ann/"),
                           "/home/ann/Downloads"},
                    Folder{"RelativeIgnored", fs::path("Fetched"), "/home/ann/Downloads"}),
    [](const auto& info) { return std::string(info.param.name); });

// The root is named with the process id so concurrent test runs do not share it.
class CreateDownloadFile : public testing::Test {
 protected:
  // Removing before creating ensures leftovers from an earlier run never count as taken names.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("brisca-downloads-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // The ofstream is a temporary and closes at the end of the statement, so the text is on disk
  // before the next step.
  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string read(const fs::path& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  }

  fs::path root_;
};

TEST_F(CreateDownloadFile, MakesTheMissingFolderAndAnEmptyFile) {
  // Neither folder level exists yet, so create_download_file must make both.
  auto folder = root_ / "home" / "Downloads";
  auto made = create_download_file(folder, "report.pdf");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, folder / "report.pdf");
  EXPECT_TRUE(fs::is_regular_file(*made));
  EXPECT_EQ(fs::file_size(*made), 0u);
}

TEST_F(CreateDownloadFile, NumbersTakenNamesAndLeavesThemAsTheyWere) {
  // Names 0 and 1 are taken by files and name 2 by a dangling link, so the first free attempt is
  // 3.
  write(root_ / "report.pdf", "first");
  write(root_ / "report (1).pdf", "second");
  // A link, even a dangling one, takes its name too and is never followed.
  fs::create_symlink(root_ / "elsewhere", root_ / "report (2).pdf");
  auto made = create_download_file(root_, "report.pdf");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, root_ / "report (3).pdf");
  EXPECT_EQ(read(root_ / "report.pdf"), "first");
  EXPECT_EQ(read(root_ / "report (1).pdf"), "second");
  // The link's target still does not exist, so checking and creating name 2 did not go through the
  // link.
  EXPECT_FALSE(fs::exists(root_ / "elsewhere"));

  // The file made above now holds (3), so this call gets (4).
  auto next = create_download_file(root_, "report.pdf");
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(*next, root_ / "report (4).pdf");
}

// Eight threads each make five files under one name, 40 calls in all. Each call must get its own
// file, so the results are same.csv and same (1).csv through same (39).csv with none shared.
TEST_F(CreateDownloadFile, DownloadsOfOneNameAtOnceGetAFileEach) {
  constexpr int THREADS = 8;
  constexpr int EACH = 5;
  std::vector<std::vector<fs::path>> made(THREADS);
  {
    // The jthreads join when this vector is destroyed at the end of the block, so every thread has
    // finished before the results are read.
    std::vector<std::jthread> threads;
    for (auto& mine : made) {
      threads.emplace_back([this, &mine] {
        for (int i = 0; i < EACH; ++i) {
          if (auto file = create_download_file(root_, "same.csv")) mine.push_back(*file);
        }
      });
    }
  }
  std::set<fs::path> distinct;
  for (const auto& mine : made) distinct.insert(mine.begin(), mine.end());
  EXPECT_EQ(distinct.size(), std::size_t{THREADS * EACH});
  // Exactly 40 entries: no call left an extra file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), THREADS * EACH);
  EXPECT_TRUE(distinct.contains(root_ / "same.csv"));
  EXPECT_TRUE(distinct.contains(root_ / "same (39).csv"));
}

TEST_F(CreateDownloadFile, AFolderThatCannotBeMadeIsAnError) {
  // A regular file sits where a parent folder must go, so making the folders fails and the error
  // says "cannot create the folder".
  write(root_ / "taken", "a file where the folder would go");
  auto made = create_download_file(root_ / "taken" / "Downloads", "report.pdf");
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().find("cannot create the folder"), std::string::npos) << made.error();
}

}  // namespace
}  // namespace platform::os
