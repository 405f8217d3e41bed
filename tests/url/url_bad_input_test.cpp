// Hostile input: long, with NULs, not UTF-8, or random. Every input gives a
// URL or a failure, and a URL re-parses to the same serialisation.
#include <gtest/gtest.h>

#include <random>

#include "url/url.h"

namespace {

using namespace std::string_literals;

constexpr std::size_t MIB = 1 << 20;

void expect_stable(const url::Url& u) {
  auto again = url::Url::parse(u.href());
  ASSERT_TRUE(again.has_value()) << u.href();
  EXPECT_EQ(again->href(), u.href());
}

struct Case {
  std::string name, input, href;  // empty href: must fail
};

std::vector<Case> cases() {
  const std::string mib(MIB, 'a');
  std::string dot_segments;
  for (std::size_t i = 0; i < MIB / 3; ++i) dot_segments += "../";
  std::string bracket_colons = "http://[" + std::string(MIB, ':') + "]/";
  std::string utf8_host;
  for (std::size_t i = 0; i < MIB / 2; ++i) utf8_host += "\xC3\xA9";
  return {
      {"long path", "https://h/" + mib, "https://h/" + mib},
      {"long host", "https://" + mib + "/", "https://" + mib + "/"},
      {"long query and fragment", "sc:x?" + mib + "#" + mib, "sc:x?" + mib + "#" + mib},
      {"many dot segments", "https://h/a/" + dot_segments + "b", "https://h/b"},
      {"long non-ASCII host", "https://" + utf8_host + "/", ""},  // label too long for punycode
      {"long IPv6", bracket_colons, ""},
      {"long port", "https://h:" + std::string(MIB, '9') + "/", ""},
      {"NUL in path", "https://h/a\0b"s, "https://h/a%00b"},
      {"NUL in domain", "https://a\0b/"s, ""},
      {"NUL in opaque host", "sc://a\0b/"s, ""},
      {"NUL trimmed at the ends", "\0https://h/\0"s, "https://h/"},
      {"NUL in scheme", "ht\0tp://h/"s, ""},
      {"invalid UTF-8 in path", "https://h/\xFF\xC3", "https://h/%EF%BF%BD%EF%BF%BD"},
      {"invalid UTF-8 in query", "https://h/?\xE2\x82", "https://h/?%EF%BF%BD"},
      {"invalid UTF-8 in host", "https://\xC0\xAF/", ""},
      {"percent-encoded invalid UTF-8 in host", "https://%C0%AF/", ""},
      {"invalid UTF-8 in opaque path", "sc:\xF5", "sc:%EF%BF%BD"},
  };
}

TEST(UrlBadInput, GivesAUrlOrAFailure) {
  for (const auto& c : cases()) {
    auto result = url::Url::parse(c.input);
    if (c.href.empty()) {
      EXPECT_FALSE(result.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().description;
    EXPECT_EQ(result->href(), c.href) << c.name;
    expect_stable(*result);
  }
}

TEST(UrlBadInput, SettersTakeHostileValues) {
  const std::string values[] = {std::string(MIB, 'x'), "\0\xFF#?/\\:@[]"s, "\xED\xA0\x80"};
  for (const auto& value : values) {
    url::Url u = *url::Url::parse("https://user@h:81/p?q#f");
    for (auto setter : {&url::Url::set_href, &url::Url::set_protocol, &url::Url::set_username,
                        &url::Url::set_password, &url::Url::set_host, &url::Url::set_hostname,
                        &url::Url::set_port, &url::Url::set_pathname, &url::Url::set_search,
                        &url::Url::set_hash}) {
      (u.*setter)(value);
      expect_stable(u);
    }
  }
}

// Random mixes of URL syntax and odd bytes, with and without a base.
TEST(UrlBadInput, RandomInputsReparseToTheSameUrl) {
  static constexpr std::string_view TOKENS[] = {
      "http:",     "file:",   "sc:",      "//",   "/",
      "\\",        "..",      ".",        "%2e",  "?",
      "#",         "@",       ":",        "[",    "]",
      "::1",       "1.2.3.4", "0x7f",     "C:",   "|",
      "a",         "xn--",    "\xC3\x9F", "\xFF", std::string_view("\0", 1),
      " ",         "\t",      "%",        "%41",  "80",
      "localhost", "."};
  std::mt19937 random(20261212);
  const url::Url base = *url::Url::parse("http://user:pw@example.org:81/a/b?c#d");
  for (int i = 0; i < 20000; ++i) {
    std::string input;
    const int length = static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) input += TOKENS[random() % std::size(TOKENS)];
    for (const url::Url* b : {static_cast<const url::Url*>(nullptr), &base}) {
      auto result = url::Url::parse(input, b);
      if (result) expect_stable(*result);
    }
  }
}

}  // namespace
