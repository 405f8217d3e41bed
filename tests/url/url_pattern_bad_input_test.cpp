#include <gtest/gtest.h>

#include <random>
#include <string>

#include "url/url.h"
#include "url/url_pattern.h"

namespace {

TEST(UrlPatternBadInput, HugePatternsAreRefused) {
  const std::string huge(1 << 20, 'a');
  EXPECT_FALSE(url::UrlPattern::parse("https://example.com/" + huge).has_value());
  url::UrlPatternInit init;
  init.pathname = "/" + huge;
  EXPECT_FALSE(url::UrlPattern::parse(init).has_value());
}

TEST(UrlPatternBadInput, MalformedPatternsAreErrors) {
  for (const char* text :
       {"https://example.com/(", "https://example.com/:", "https://example.com/{",
        "https://example.com/\\", "https://example.com/([a)", "https://example.com/(a(b))",
        "https://example.com/(?<x)", "https://example.com/:id/:id"}) {
    EXPECT_FALSE(url::UrlPattern::parse(text).has_value()) << text;
  }
}

TEST(UrlPatternBadInput, DeeplyNestedGroupsAreRefused) {
  std::string nested = "/(";
  for (int i = 0; i < 5000; ++i) nested += "(?:";
  nested += "a";
  for (int i = 0; i < 5000; ++i) nested += ")";
  nested += ")";
  url::UrlPatternInit init;
  init.pathname = nested;
  EXPECT_FALSE(url::UrlPattern::parse(init).has_value());
}

TEST(UrlPatternBadInput, InvalidUtf8GivesAnErrorOrAPattern) {
  for (std::string text :
       {std::string("https://ex\xff"
                    "ample.com/*"),
        std::string("https://example.com/\xc3"), std::string("https://example.com/:\xed\xa0\x80"),
        std::string("https://example.com/(\xe2\x82\xac)"), std::string("\0://x", 5)}) {
    auto pattern = url::UrlPattern::parse(text);
    if (pattern) {
      EXPECT_FALSE(pattern->test("https://example.com/"));
    }
  }
}

TEST(UrlPatternBadInput, LongAddressesMatchWithoutExhaustingTheStack) {
  auto pattern = url::UrlPattern::parse("https://example.com/*");
  ASSERT_TRUE(pattern.has_value()) << pattern.error();
  const std::string path(1 << 20, 'p');
  EXPECT_TRUE(pattern->test("https://example.com/" + path + "?q#f"));
  auto segments = url::UrlPattern::parse("https://example.com/:a-:b-:c-:d/*");
  ASSERT_TRUE(segments.has_value()) << segments.error();
  EXPECT_FALSE(segments->test("https://example.com/" + std::string(100000, '-')));
}

TEST(UrlPatternBadInput, CustomRegexpGroupsStayBoundedOnLongComponents) {
  const std::string long_run(1 << 20, 'a');
  auto simple = url::UrlPattern::parse("https://example.com/(a+)");
  ASSERT_TRUE(simple.has_value()) << simple.error();
  EXPECT_TRUE(simple->test("https://example.com/aaaa"));
  EXPECT_TRUE(simple->test("https://example.com/" + long_run));
  // Nested repetition that backtracks exponentially in a backtracking engine.
  auto nested = url::UrlPattern::parse("https://example.com/((?:a+)+b)");
  ASSERT_TRUE(nested.has_value()) << nested.error();
  EXPECT_FALSE(nested->test("https://example.com/" + std::string(5000, 'a')));
  // A back-reference needs backtracking: over-long components do not match.
  auto backreference = url::UrlPattern::parse("https://example.com/((?<x>a)\\k<x>+)");
  ASSERT_TRUE(backreference.has_value()) << backreference.error();
  EXPECT_TRUE(backreference->test("https://example.com/aaa"));
  EXPECT_FALSE(backreference->test("https://example.com/" + long_run));
}

// Random strings of pattern syntax: each gives a pattern or an error, and a
// pattern matches or not, without crashing (the sanitizer build checks more).
TEST(UrlPatternBadInput, RandomPatternSyntaxNeverCrashes) {
  static constexpr std::string_view PIECES[] = {
      "https", "://", ":",  "/", "*", "?", "+",    "{",        "}", "(", ")",
      "(?:",   "\\",  "[",  "]", "^", "a", "0",    ".",        "#", "@", ":id",
      "[a-z]", "--",  "&&", "|", "%", " ", "\xff", "\xc3\xa9", "-"};
  std::mt19937 random(20261212);
  int parsed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) text += PIECES[random() % std::size(PIECES)];
    for (const bool as_pathname : {false, true}) {
      std::expected<url::UrlPattern, std::string> pattern = std::unexpected("");
      if (as_pathname) {
        url::UrlPatternInit init;
        init.pathname = text;
        pattern = url::UrlPattern::parse(init);
      } else {
        pattern = url::UrlPattern::parse(text, "https://example.com/");
      }
      if (!pattern) continue;
      ++parsed;
      url::UrlPatternInit input;
      input.pathname = text;
      (void)pattern->test("https://example.com/a/b?c#d");
      (void)pattern->exec(input);
    }
  }
  EXPECT_GT(parsed, 0);
}

}  // namespace
