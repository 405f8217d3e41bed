#include <gtest/gtest.h>

#include "case_name.h"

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
  // A refused source must give no value; any text it did give is printed to show what was wrongly
  // accepted.
  if (t.expected == nullptr) {
    EXPECT_FALSE(translated.has_value()) << t.source << " -> " << translated.value_or("");
  } else {
    // ASSERT stops the test before a missing value is dereferenced, and shows the translator's
    // error.
    ASSERT_TRUE(translated.has_value()) << t.source << ": " << translated.error();
    EXPECT_EQ(*translated, t.expected);
  }
}

// Named groups share numbering with unnamed ones, so in (a)(?<x>b)\k<x> the named group is the
// second and becomes \2. In [\D--[1-9]], \D already excludes 0 and removing 1-9 leaves every
// non-digit, written as the negation of 0-9. The empty class matches nothing and becomes [^\s\S].
INSTANTIATE_TEST_SUITE_P(
    Sources, VFlagTranslation,
    testing::Values(Translation{R"(^\/foo\/([^\/]+?)$)", R"(^\/foo\/([^\x2F]+?)$)"},
                    Translation{"^([^]+?)$", R"(^([\s\S]+?)$)"},
                    Translation{"(?<year>\\d+)-\\k<year>", "(\\d+)-\\1"},
                    Translation{"(a)(?<x>b)\\k<x>", "(a)(b)\\2"},
                    Translation{"(?:a|b)(?=c)(?!d)", "(?:a|b)(?=c)(?!d)"},
                    Translation{"\\u{41}\\u0042", "\\x41\\u0042"},
                    // Classes become explicit byte classes; with the bytes beyond ASCII
                    // they are written as what they leave out.
                    Translation{"[\\-a]", R"([\x2D\x61])"}, Translation{"[^a]", R"([^\x61])"},
                    Translation{"[]", R"([^\s\S])"}, Translation{"[[a-c]--b]", R"([\x61\x63])"},
                    Translation{"[\\d&&[0-1]]", R"([\x30\x31])"},
                    Translation{"[\\D--[1-9]]", R"([^\x30\x31\x32\x33\x34\x35\x36\x37\x38\x39])"},
                    // Not expressible in std::regex.
                    Translation{"(?<=a)b", nullptr}, Translation{"(?<!a)b", nullptr},
                    Translation{"\\p{L}", nullptr}, Translation{"[\\q{abc}]", nullptr},
                    Translation{"\\u{1F600}", nullptr},
                    // Invalid with the v flag.
                    Translation{"\\m", nullptr}, Translation{"\\H", nullptr},
                    Translation{"(?R)", nullptr}, Translation{"a]", nullptr},
                    Translation{"[(]", nullptr}, Translation{"[a-z&&b]", nullptr},
                    Translation{"[z-a]", nullptr}, Translation{"[a", nullptr},
                    Translation{"(a", nullptr}, Translation{"a)", nullptr},
                    Translation{"\\k<nope>", nullptr}, Translation{"\\01", nullptr}),
    [](const auto& info) { return brisca::testing::case_name(info.index, info.param.source); });

}  // namespace
