/*
 * Tests the desktop side of scheme registration. desktop_exec_argument turns the program path into
 * the Exec value of a desktop entry. register_schemes writes that entry into the data folder's
 * applications directory and makes it the default handler for each scheme in the config folder's
 * mimeapps.list. The fixture points both folders into a fresh directory and deletes it after each
 * test.
 */
#include "scheme_registration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_process.h"

namespace platform::gtk {
namespace {

using brisca::test::fresh_folder;
using brisca::test::read_file;
using brisca::test::write_file;

// Letters, digits, /, ., _ and - stay bare, while characters such as ;, ~, =, a blank or % put the
// path in double quotes. Inside quotes a " first becomes \" and the value escape then doubles the
// backslash, giving \\"; a % is doubled to %%.
TEST(DesktopExecArgument, QuotesAndEscapes) {
  const struct {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/usr/bin/brisca-directory", "/usr/bin/brisca-directory"},
      {"/opt/brisca_2.1/bin/brisca-directory", "/opt/brisca_2.1/bin/brisca-directory"},
      {"/opt/brisca;rm/brisca", R"("/opt/brisca;rm/brisca")"},
      {"/opt/~ann/brisca", R"("/opt/~ann/brisca")"},
      {"/opt/a=b/brisca", R"("/opt/a=b/brisca")"},
      {"/opt/My Apps/brisca", R"("/opt/My Apps/brisca")"},
      // The quoting rule gives \" \` \$ \\, the value escape doubles each backslash.
      {R"(/a"b`c$d\e)", R"("/a\\"b\\`c\\$d\\\\e")"},
      {"/100%/brisca", R"("/100%%/brisca")"},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_exec_argument(c.path), c.exec) << c.path;
}

class SchemeRegistrationFiles : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(root_); }
  SchemeRegistration registration() const {
    return {"com.example.links",      "Example Links", "/opt/example/bin/example",
            {"brisca", "brisca-dev"}, root_ / "data",  root_ / "config"};
  }
  std::filesystem::path entry() const {
    return root_ / "data/applications/com.example.links.desktop";
  }
  std::filesystem::path list() const { return root_ / "config/mimeapps.list"; }
  std::filesystem::path root_ = fresh_folder("scheme-registration");
};

// The entry lists every scheme as x-scheme-handler/<scheme>, and each scheme's line is appended
// after the default that was already there.
TEST_F(SchemeRegistrationFiles, WritesTheEntryAndTheDefaultsKeepingOtherDefaults) {
  write_file(list(), "[Default Applications]\ntext/html=firefox.desktop\n");
  ASSERT_TRUE(register_schemes(registration()));

  EXPECT_EQ(read_file(entry()),
            "[Desktop Entry]\nType=Application\nName=Example Links\n"
            "Exec=/opt/example/bin/example %u\nTerminal=false\nNoDisplay=true\n"
            "MimeType=x-scheme-handler/brisca;x-scheme-handler/brisca-dev;\n");
  EXPECT_EQ(read_file(list()),
            "[Default Applications]\ntext/html=firefox.desktop\n"
            "x-scheme-handler/brisca=com.example.links.desktop\n"
            "x-scheme-handler/brisca-dev=com.example.links.desktop\n");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ / "config"), {}), 1);
}

// Identical content must leave the existing file itself in place.
TEST_F(SchemeRegistrationFiles, LeavesUnchangedFilesAlone) {
  ASSERT_TRUE(register_schemes(registration()));
  struct stat before {};
  ASSERT_EQ(::stat(list().c_str(), &before), 0);
  ASSERT_TRUE(register_schemes(registration()));
  struct stat after {};
  ASSERT_EQ(::stat(list().c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);  // an atomic rewrite would give a new inode
}

// The write goes through the symlink into its target instead of replacing the link with a plain
// file.
TEST_F(SchemeRegistrationFiles, KeepsALinkedListALink) {
  write_file(root_ / "dotfiles/mimeapps.list", "[Default Applications]\n");
  std::filesystem::create_directories(root_ / "config");
  std::filesystem::create_symlink(root_ / "dotfiles/mimeapps.list", list());
  ASSERT_TRUE(register_schemes(registration()));
  EXPECT_TRUE(std::filesystem::is_symlink(list()));
  EXPECT_NE(read_file(root_ / "dotfiles/mimeapps.list").find("x-scheme-handler/brisca="),
            std::string::npos);
}

TEST_F(SchemeRegistrationFiles, NamesTheFileThatCouldNotBeWritten) {
  // A regular file named data blocks the entry's folder. The error names the entry's path, and
  // mimeapps.list never appears, so registration stops at the first write that fails.
  write_file(root_ / "data", "a file where the data folder should be");
  auto registered = register_schemes(registration());
  ASSERT_FALSE(registered);
  EXPECT_NE(registered.error().find(entry().string()), std::string::npos) << registered.error();
  EXPECT_FALSE(std::filesystem::exists(list()));
}

}  // namespace
}  // namespace platform::gtk
