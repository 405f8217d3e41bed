#include <gtest/gtest.h>

#include <string>

#include "brisca/build_config.h"
#include "url/url.h"
#include "url/url_pattern.h"

namespace {

const std::string ORIGIN(brisca::build::SHELL_ORIGIN);

std::string host_of_origin() {
  auto url = url::Url::parse(ORIGIN);
  return url ? url->hostname() : std::string();
}

TEST(ProductOriginPattern, ComponentsFollowTheConstructorString) {
  auto pattern = url::UrlPattern::parse(ORIGIN + "/*");
  ASSERT_TRUE(pattern.has_value()) << pattern.error();
  EXPECT_EQ(pattern->protocol(), "https");
  EXPECT_EQ(pattern->username(), "*");
  EXPECT_EQ(pattern->password(), "*");
  EXPECT_EQ(pattern->hostname(), host_of_origin());
  EXPECT_EQ(pattern->port(), "");
  EXPECT_EQ(pattern->pathname(), "/*");
  EXPECT_EQ(pattern->search(), "*");
  EXPECT_EQ(pattern->hash(), "*");
  EXPECT_FALSE(pattern->has_regexp_groups());
}

struct AddressCase {
  std::string address;
  bool admitted;
};

TEST(ProductOriginPattern, AdmitsOnlyTheOriginWithTheDefaultPort) {
  auto pattern = url::UrlPattern::parse(ORIGIN + "/*");
  ASSERT_TRUE(pattern.has_value()) << pattern.error();
  const std::string host = host_of_origin();
  const AddressCase cases[] = {
      {ORIGIN, true},
      {ORIGIN + "/", true},
      {ORIGIN + "/directory/carriers?page=2&q=a%20b#top", true},
      {ORIGIN + ":443/deep/path/", true},  // the default port is no port
      {"https://user:secret@" + host + "/x", true},
      {"HTTPS://" + host + "/x", true},
      {ORIGIN + ":8443/", false},
      {"http://" + host + "/", false},
      {"wss://" + host + "/", false},
      {"https://evil.example/" + host, false},
      {"https://" + host + ".evil.example/", false},
      {"https://sub." + host + "/", false},
  };
  for (const AddressCase& c : cases) {
    auto address = url::Url::parse(c.address);
    ASSERT_TRUE(address.has_value()) << c.address;
    EXPECT_EQ(pattern->test(*address), c.admitted) << c.address;
  }
}

TEST(ProductOriginPattern, ExecReportsTheWildcardGroups) {
  auto pattern = url::UrlPattern::parse(ORIGIN + "/*");
  ASSERT_TRUE(pattern.has_value()) << pattern.error();
  auto result = pattern->exec(ORIGIN + "/a/b?c=d#e");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->pathname.input, "/a/b");
  EXPECT_EQ(result->pathname.groups.at("0"), "a/b");
  EXPECT_EQ(result->search.groups.at("0"), "c=d");
  EXPECT_EQ(result->hash.groups.at("0"), "e");
  EXPECT_TRUE(result->port.groups.empty());
}

}  // namespace
