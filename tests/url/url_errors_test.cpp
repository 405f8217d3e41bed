// Each kind of parse failure carries its own stable description.
#include <gtest/gtest.h>

#include "url/url.h"

namespace {

struct Case {
  std::string_view input;
  std::string_view base;  // empty: no base
  std::string_view description;
};

const Case CASES[] = {
    {"loads/7", "", "relative URL without a base"},
    {"", "", "relative URL without a base"},
    {"?q", "", "relative URL without a base"},
    {"https://", "", "empty host"},
    {"http://?q", "", "empty host"},
    {"wss://:443/", "", "empty host"},
    {"sc://:1/", "", "empty host"},
    {"http://user:pass@/", "", "invalid credentials"},
    {"http://host:65536/", "", "invalid port number"},
    {"http://host:8o/", "", "invalid port number"},
    {"http://1.2.3.256/", "", "invalid IPv4 address"},
    {"http://0x1.0x100000000/", "", "invalid IPv4 address"},
    {"http://[1::2::3]/", "", "invalid IPv6 address"},
    {"http://[::1/", "", "invalid IPv6 address"},
    {"sc://[1:2:3:4:5:6:7:8:9]/", "", "invalid IPv6 address"},
    {"http://exa mple.com/", "", "invalid domain character"},
    {"http://a%25b/", "", "invalid domain character"},
    {"sc://a<b/", "", "invalid host character"},
    {"http://\xEF\xBF\xBD.com/", "", "invalid international domain name"},
    {"https://xn--a.\xC3\x9F/", "", "invalid international domain name"},
    {"other", "mailto:someone@example.com", "relative URL against a base with an opaque path"},
    {"x", "not a URL", "invalid base URL"},
};

TEST(UrlErrors, EachFailureHasItsDescription) {
  for (const auto& c : CASES) {
    auto result = c.base.empty() ? url::Url::parse(c.input) : url::Url::parse(c.input, c.base);
    ASSERT_FALSE(result.has_value()) << c.input << " parsed as " << result->href();
    EXPECT_EQ(result.error().description, c.description) << c.input;
  }
}

TEST(UrlErrors, DomainToAsciiReportsTheSameTexts) {
  EXPECT_EQ(url::domain_to_ascii("a b").error().description, "invalid domain character");
  EXPECT_EQ(url::domain_to_ascii("\xEF\xBF\xBD").error().description,
            "invalid international domain name");
  EXPECT_EQ(url::domain_to_ascii("B\xC3\xBC"
                                 "cher.DE")
                .value_or(""),
            "xn--bcher-kva.de");
  // Strict mode applies STD3 rules and DNS lengths.
  EXPECT_FALSE(url::domain_to_ascii("a_b.com", true).has_value());
  EXPECT_FALSE(url::domain_to_ascii(std::string(64, 'a') + ".com", true).has_value());
}

}  // namespace
