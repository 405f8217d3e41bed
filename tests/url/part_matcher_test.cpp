// The wildcard matcher must give the groups that the generated regular
// expression gives; std::regex (ECMAScript) is the reference on short inputs.
#include <gtest/gtest.h>

#include <string>

#include "component.h"
#include "js_regexp.h"
#include "part.h"

namespace {

using url::pattern::Component;
using url::pattern::JsRegexp;
using url::pattern::Options;

// Encoding callback that returns the text unchanged, so the compiled component sees each part
// exactly as written.
std::expected<std::string, std::string> unchanged(std::string_view text) {
  return std::string(text);
}

// Compiles the pattern and checks, on a fixed set of inputs, that Component::match gives the same
// group vector as std::regex run on component->regexp().
void expect_same_groups(const std::string& pattern, const Options& options) {
  auto component = Component::compile(pattern, unchanged, options);
  ASSERT_TRUE(component.has_value()) << pattern << ": " << component.error();
  // The pattern must have no regexp groups of its own.
  ASSERT_FALSE(component->has_regexp_groups()) << pattern;
  // The reference uses the same case rule as the component.
  auto reference = JsRegexp::compile(component->regexp(), options.ignore_case);
  ASSERT_TRUE(reference.has_value()) << component->regexp() << ": " << reference.error();
  // Inputs cover empty text, doubled and trailing slashes, dots, mixed case and newlines.
  for (const char* input : {"",         "/",         "//",           "/foo",        "/foo/",
                            "/foo/bar", "/foo/bar/", "/foo/bar/baz", "/FOO/Bar",    "foo",
                            "foobar",   "foo.bar",   "a.b.c",        ".",           "/a",
                            "/ab/",     "x/y/z",     "/foo//bar",    "foo-bar-baz", "\n",
                            "/a\nb"}) {
    const auto actual = component->match(input);
    // The group count is passed so the reference returns one entry per named group, the same shape
    // as match.
    const auto expected = reference->match(input, component->group_names().size());
    EXPECT_EQ(actual, expected) << "pattern " << pattern << " (" << component->regexp()
                                << ") input '" << input << "'";
  }
}

TEST(PartMatcher, AgreesWithTheRegularExpressionOnPathnames) {
  for (const char* pattern :
       {"/foo/bar", "/foo/:bar",   "/foo/:bar?", "/foo/:bar+", "/foo/:bar*", "/foo/*",
        "/foo/*?",  "/foo/*+",     "/foo/**",    "*",          "/*",         "/:a/:b",
        "/:a/*",    "{/foo}?/bar", "{/:a}*",     "{/:a}+",     "/{:a.}?:b",  "/foo{-:a}*",
        "{x:a-}+",  "*/*",         "*//*",       ":a:b",       ":a*:b",      "/:a.",
        "/:a..",    "{/foo}*",     "{/foo}+",    "/f*o",       ":a-:b-:c"}) {
    expect_same_groups(pattern, url::pattern::PATHNAME_OPTIONS);
  }
}

TEST(PartMatcher, AgreesWithTheRegularExpressionOnOtherComponents) {
  for (const char* pattern : {"*", ":name", ":name*", "{:a.}?b", "foo.:tld", "*.foo", ":a.:b",
                              "{:sub.}*example", "a*", ":x+"}) {
    // Each pattern is checked under both the hostname and the default options.
    expect_same_groups(pattern, url::pattern::HOSTNAME_OPTIONS);
    expect_same_groups(pattern, url::pattern::DEFAULT_OPTIONS);
  }
  // Case-insensitive matching is checked with pathname options, and "/FOO/Bar" is among the
  // inputs.
  Options ignore_case = url::pattern::PATHNAME_OPTIONS;
  ignore_case.ignore_case = true;
  for (const char* pattern : {"/foo/bar", "/FOO/:bar", "/foo/*"}) {
    expect_same_groups(pattern, ignore_case);
  }
}

// ECMAScript refuses an iteration of "?" or "*" that matches nothing, so a
// trailing optional wildcard after a greedy one stays undefined; std::regex
// does not follow that rule, so these are checked against fixed values.
TEST(PartMatcher, OptionalIterationMatchingNothingLeavesTheGroupUndefined) {
  using Groups = std::vector<std::optional<std::string>>;
  // On "foobar" the first "*" takes the whole input, so the trailing optional "**" gets nothing
  // and stays nullopt; on the empty input the first group is "" rather than nullopt.
  auto trailing = Component::compile("*{}**?", unchanged, url::pattern::PATHNAME_OPTIONS);
  ASSERT_TRUE(trailing.has_value()) << trailing.error();
  EXPECT_EQ(trailing->match("foobar"), (Groups{"foobar", std::nullopt}));
  EXPECT_EQ(trailing->match(""), (Groups{"", std::nullopt}));
  auto repeated = Component::compile("{:a}*", unchanged, url::pattern::DEFAULT_OPTIONS);
  ASSERT_TRUE(repeated.has_value()) << repeated.error();
  EXPECT_EQ(repeated->match(""), (Groups{""}));  // the group around the loop takes part
}

}  // namespace
