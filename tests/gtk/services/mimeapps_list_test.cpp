/*
 * Tests with_default_handlers, which takes the text of a mimeapps.list and returns it with each
 * given key mapped to its handler in the [Default Applications] group. A missing group is added at
 * the end. An existing group gets the new line appended before the blank line that precedes the
 * next group. Older lines for the key are removed from every such group. Other keys, other groups
 * and comments stay as they were.
 */
#include "mimeapps_list.h"

#include <gtest/gtest.h>

namespace platform::gtk {
namespace {

TEST(MimeappsList, SetsDefaultsAndKeepsTheRest) {
  const std::vector<DefaultHandler> brisca{{"x-scheme-handler/brisca", "com.example.app.desktop"}};
  // Keys match whole, with blanks around = tolerated, so brisca2 stays. CRLF lines are recognised
  // but the added line ends in a bare line feed. A missing final line break is supplied.
  const struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"no file yet", "",
       "[Default Applications]\nx-scheme-handler/brisca=com.example.app.desktop\n"},
      {"other groups only", "[Added Associations]\ntext/plain=gedit.desktop;\n",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
       "[Default Applications]\nx-scheme-handler/brisca=com.example.app.desktop\n"},
      {"appended to the group, before the next one and its blank line",
       "# mine\n[Default Applications]\ntext/html=firefox.desktop\n\n[Removed "
       "Associations]\na/b=c.desktop\n",
       "# mine\n[Default Applications]\ntext/html=firefox.desktop\n"
       "x-scheme-handler/brisca=com.example.app.desktop\n\n[Removed "
       "Associations]\na/b=c.desktop\n"},
      {"an older handler replaced, also one repeated in a second group",
       "[Default Applications]\nx-scheme-handler/brisca = old.desktop\ntext/html=firefox.desktop\n"
       "[Default Applications]\nx-scheme-handler/brisca=older.desktop\n",
       "[Default "
       "Applications]\ntext/html=firefox.desktop\nx-scheme-handler/brisca=com.example.app.desktop\n"
       "[Default Applications]\n"},
      {"a similar key left alone, no final line break",
       "[Default Applications]\nx-scheme-handler/brisca2=other.desktop",
       "[Default Applications]\nx-scheme-handler/brisca2=other.desktop\n"
       "x-scheme-handler/brisca=com.example.app.desktop\n"},
      {"CRLF line ends: the group and the old handler are still found",
       "[Default "
       "Applications]\r\nx-scheme-handler/brisca=old.desktop\r\ntext/html=firefox.desktop\r\n",
       "[Default Applications]\r\ntext/html=firefox.desktop\r\n"
       "x-scheme-handler/brisca=com.example.app.desktop\n"},
      {"the same key in another group left alone",
       "[Added Associations]\nx-scheme-handler/brisca=other.desktop;\n[Default Applications]\n",
       "[Added Associations]\nx-scheme-handler/brisca=other.desktop;\n[Default Applications]\n"
       "x-scheme-handler/brisca=com.example.app.desktop\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_default_handlers(c.before, brisca), c.after) << c.what;
  }
}

TEST(MimeappsList, WritesSeveralHandlersInOrderAndIsStable) {
  const std::vector<DefaultHandler> two{{"x-scheme-handler/a", "app.desktop"},
                                        {"x-scheme-handler/b", "app.desktop"}};
  // The old b line is removed and both keys are appended in the given order.
  auto once =
      with_default_handlers("[Default Applications]\nx-scheme-handler/b=old.desktop\n", two);
  EXPECT_EQ(
      once,
      "[Default Applications]\nx-scheme-handler/a=app.desktop\nx-scheme-handler/b=app.desktop\n");
  // A second pass over its own result changes nothing.
  EXPECT_EQ(with_default_handlers(once, two), once);
}

}  // namespace
}  // namespace platform::gtk
