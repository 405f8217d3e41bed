#include <gtest/gtest.h>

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
  for (const char* text : {"https://example.com/(", "https://example.com/:", "https://example.com/{",
                           "https://example.com/\\",
                           "https://example.com/([a)", "https://example.com/(a(b))",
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
  for (std::string text : {std::string("https://ex\xff" "ample.com/*"), std::string("https://example.com/\xc3"),
                           std::string("https://example.com/:\xed\xa0\x80"),
                           std::string("https://example.com/(\xe2\x82\xac)"),
                           std::string("\0://x", 5)}) {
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

TEST(UrlPatternBadInput, CustomRegexpGroupsDoNotMatchOverlongComponents) {
  auto pattern = url::UrlPattern::parse("https://example.com/(a+)");
  ASSERT_TRUE(pattern.has_value()) << pattern.error();
  EXPECT_TRUE(pattern->test("https://example.com/aaaa"));
  EXPECT_FALSE(pattern->test("https://example.com/" + std::string(1 << 20, 'a')));
}

}  // namespace
