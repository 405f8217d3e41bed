#include <gtest/gtest.h>

#include "js_regexp.h"

namespace {

struct Translation {
  const char* source;
  const char* expected;  // nullptr: refused
};

class VFlagTranslation : public testing::TestWithParam<Translation> {};

TEST_P(VFlagTranslation, RewritesOrRefuses) {
  const Translation& t = GetParam();
  auto translated = url::pattern::translate_v_flag_regexp(t.source);
  if (t.expected == nullptr) {
    EXPECT_FALSE(translated.has_value()) << t.source << " -> " << translated.value_or("");
  } else {
    ASSERT_TRUE(translated.has_value()) << t.source << ": " << translated.error();
    EXPECT_EQ(*translated, t.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, VFlagTranslation,
    testing::Values(
        Translation{R"(^\/foo\/([^\/]+?)$)", R"(^\/foo\/([^\/]+?)$)"},
        Translation{"^([^]+?)$", R"(^([\s\S]+?)$)"},
        Translation{"(?<year>\\d+)-\\k<year>", "(\\d+)-\\1"},
        Translation{"(a)(?<x>b)\\k<x>", "(a)(b)\\2"},
        Translation{"(?:a|b)(?=c)(?!d)", "(?:a|b)(?=c)(?!d)"},
        Translation{"\\u{41}\\u0042", "\\x41\\u0042"},
        Translation{"[\\-a]", "[\\-a]"},
        // Not expressible in std::regex.
        Translation{"(?<=a)b", nullptr}, Translation{"(?<!a)b", nullptr},
        Translation{"\\p{L}", nullptr}, Translation{"[[a-z]--a]", nullptr},
        Translation{"[\\d&&[0-1]]", nullptr}, Translation{"\\u{1F600}", nullptr},
        // Invalid with the v flag.
        Translation{"\\m", nullptr}, Translation{"\\H", nullptr}, Translation{"(?R)", nullptr},
        Translation{"a]", nullptr}, Translation{"[(]", nullptr}, Translation{"(a", nullptr},
        Translation{"a)", nullptr}, Translation{"\\k<nope>", nullptr}, Translation{"\\01", nullptr}));

}  // namespace
