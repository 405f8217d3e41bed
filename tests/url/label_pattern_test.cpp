/*
 * Tests url::LabelPattern, a glob matcher over whole labels. A table of pattern and label pairs
 * checks the wildcards and classes, and each row also checks that text() returns the pattern
 * unchanged. Further tests cover malformed patterns, invalid UTF-8 and long inputs with many
 * stars. compile returns an expected, so each test first asserts that the pattern compiled before
 * matching.
 */
#include <gtest/gtest.h>

#include <string>

#include "case_name.h"

#include "url/label_pattern.h"

namespace {

struct LabelCase {
  const char* pattern;
  const char* label;
  bool matches;
};

class LabelPatternTable : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelPatternTable, MatchesWholeLabel) {
  const LabelCase& c = GetParam();
  auto pattern = url::LabelPattern::compile(c.pattern);
  // The error text is shown if a table pattern fails to compile.
  ASSERT_TRUE(pattern.has_value()) << pattern.error();
  EXPECT_EQ(pattern->matches(c.label), c.matches) << c.pattern << " vs " << c.label;
  EXPECT_EQ(pattern->text(), c.pattern);
}

INSTANTIATE_TEST_SUITE_P(Wildcards, LabelPatternTable,
                         testing::Values(
                             // Plain labels: exact and case-sensitive.
                             LabelCase{"main", "main", true}, LabelCase{"main", "Main", false},
                             LabelCase{"main", "main2", false}, LabelCase{"main", "mai", false},
                             LabelCase{"dashboard", "dashboard", true}, LabelCase{"", "", true},
                             LabelCase{"", "a", false},
                             // "?" is exactly one character.
                             LabelCase{"ma?n", "main", true}, LabelCase{"ma?n", "man", false},
                             LabelCase{"?", "é", true}, LabelCase{"??", "é", false},
                             // "*" and "**" are any run, empty included.
                             LabelCase{"*", "", true}, LabelCase{"*", "anything", true},
                             LabelCase{"win-*", "win-", true}, LabelCase{"win-*", "win-42", true},
                             LabelCase{"win-*", "wim-42", false},
                             LabelCase{"*-view", "a-b-view", true}, LabelCase{"a*b*c", "abc", true},
                             LabelCase{"a*b*c", "axxbyyc", true},
                             LabelCase{"a*b*c", "axxbyy", false}, LabelCase{"**", "a/b", true},
                             LabelCase{"a**z", "abcz", true}, LabelCase{"*a", "bba", true},
                             LabelCase{"*a", "bab", false},
                             // Classes, ranges, negation with "!" or "^", "]" as first member.
                             LabelCase{"[abc]", "b", true}, LabelCase{"[abc]", "d", false},
                             LabelCase{"w[0-9]", "w7", true}, LabelCase{"w[0-9]", "wa", false},
                             LabelCase{"[a-cx-z]", "y", true}, LabelCase{"[a-cx-z]", "m", false},
                             LabelCase{"[!a-z]", "A", true}, LabelCase{"[!a-z]", "q", false},
                             LabelCase{"[^a-z]", "5", true}, LabelCase{"[^a-z]", "q", false},
                             LabelCase{"[]]", "]", true}, LabelCase{"[!]]", "a", true},
                             LabelCase{"[a-]", "-", true}, LabelCase{"[a-z]", "M", false},
                             LabelCase{"[*?]", "*", true}, LabelCase{"[*?]", "x", false}),
                         [](const auto& info) {
                           // Test names combine the row index with the pattern and label.
                           return brisca::testing::case_name(
                               info.index,
                               std::string(info.param.pattern) + " vs " + info.param.label);
                         });

TEST(LabelPattern, MalformedPatternsAreErrors) {
  // "[]" is unclosed rather than empty, because a leading "]" is a member. "[!" and "[^" are
  // unclosed in the same way. "[z-a]" is a reversed range.
  for (const char* text : {"[abc", "main[", "[!", "[^", "[z-a]", "[]"}) {
    auto pattern = url::LabelPattern::compile(text);
    EXPECT_FALSE(pattern.has_value()) << text;
  }
}

TEST(LabelPattern, InvalidUtf8NeitherCrashesNorMatchesOtherText) {
  // A trailing 0xFF byte still compiles but is not dropped, so the pattern cannot match plain
  // "main".
  auto pattern = url::LabelPattern::compile("main\xff");
  ASSERT_TRUE(pattern.has_value());
  EXPECT_FALSE(pattern->matches("main"));
  // A label ending in a truncated sequence must not match a pattern that is only its valid prefix.
  EXPECT_FALSE(url::LabelPattern::compile("main").value().matches("ma\xc3"));
}

TEST(LabelPattern, ManyStarsOnLongLabelsStayFast) {
  // Neither input can match, since no "b" is present. The test finishes quickly only if the
  // matcher does not retry every way of splitting the input between the stars.
  auto pattern = url::LabelPattern::compile(std::string(2000, '*') + "b");
  ASSERT_TRUE(pattern.has_value());
  EXPECT_FALSE(pattern->matches(std::string(100000, 'a')));
  auto alternating = url::LabelPattern::compile("*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(alternating.has_value());
  EXPECT_FALSE(alternating->matches(std::string(100000, 'a')));
}

}  // namespace
