/*
 * Checks SemanticVersion::parse against the semantic versioning grammar: three decimal parts
 * without leading zeros, then an optional pre-release after a hyphen and build metadata after a
 * plus, each made of dot-separated identifiers. Every valid string must also come back unchanged
 * from to_string.
 */
#include <gtest/gtest.h>

#include "context/shell_context.h"

namespace context {
namespace {

// One expected parse; an empty pre_release or build string means that part is absent.
struct ValidCase {
  const char* text;
  std::uint64_t major, minor, patch;
  const char* pre_release;
  const char* build;
};

TEST(SemanticVersion, ParsesValidVersions) {
  // The last case is the largest uint64 value, which must still parse as a major version.
  const ValidCase cases[] = {
      {"0.1.2", 0, 1, 2, "", ""},
      {"10.20.30", 10, 20, 30, "", ""},
      {"1.0.0-alpha", 1, 0, 0, "alpha", ""},
      {"1.0.0-alpha.1", 1, 0, 0, "alpha.1", ""},
      {"1.0.0-0.3.7", 1, 0, 0, "0.3.7", ""},
      {"1.0.0-x-y-z.--", 1, 0, 0, "x-y-z.--", ""},
      {"1.0.0+20130313144700", 1, 0, 0, "", "20130313144700"},
      {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, "beta", "exp.sha.5114f85"},
      {"1.0.0+001", 1, 0, 0, "", "001"},
      {"1.0.0-rc.1+build.1-2", 1, 0, 0, "rc.1", "build.1-2"},
      {"18446744073709551615.0.0", 18446744073709551615u, 0, 0, "", ""},
  };
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto version = SemanticVersion::parse(c.text);
    ASSERT_TRUE(version.has_value()) << version.error();
    EXPECT_EQ(version->major, c.major);
    EXPECT_EQ(version->minor, c.minor);
    EXPECT_EQ(version->patch, c.patch);
    EXPECT_EQ(version->pre_release, c.pre_release);
    EXPECT_EQ(version->build, c.build);
    // Formatting must rebuild the exact input text, including the pre-release and build parts.
    EXPECT_EQ(version->to_string(), c.text);
  }
}

TEST(SemanticVersion, RejectsMalformedVersions) {
  // "1.0.0-01" fails because numeric pre-release identifiers may not have leading zeros, while
  // "1.0.0+001" above passes because build identifiers may. A major of 2^64 overflows and is
  // refused, and non-ASCII characters are refused.
  const char* cases[] = {
      "",
      "0",
      "0.1",
      "0.1.2.3",
      "01.1.2",
      "0.01.2",
      "0.1.02",
      "a.1.2",
      "0.1.2a",
      " 0.1.2",
      "0.1.2 ",
      "-1.0.0",
      "+1.0.0",
      "1..2",
      "1.0.0-",
      "1.0.0+",
      "1.0.0-a..b",
      "1.0.0+a..b",
      "1.0.0-01",
      "1.0.0-a_b",
      "1.0.0+a+b",
      "1.0.0-é",
      "18446744073709551616.0.0",
      "1.0.0-.a",
      "v1.0.0",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(SemanticVersion::parse(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace context
