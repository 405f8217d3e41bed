// What the getters do not show: null versus empty components, the raw path
// of host-less URLs, serialisation without fragment, origin equality.
#include <gtest/gtest.h>

#include "url/url.h"

namespace {

url::Url parse(std::string_view text) { return *url::Url::parse(text); }

TEST(UrlAccessors, NullAndEmptyComponentsDiffer) {
  url::Url empty = parse("https://h/p?#");
  EXPECT_EQ(empty.query(), std::optional<std::string_view>(""));
  EXPECT_EQ(empty.fragment(), std::optional<std::string_view>(""));
  EXPECT_EQ(empty.search(), "");
  EXPECT_EQ(empty.hash(), "");

  url::Url none = parse("https://h/p");
  EXPECT_FALSE(none.query().has_value());
  EXPECT_FALSE(none.fragment().has_value());

  url::Url opaque = parse("mailto:a@b?subject=x");
  EXPECT_FALSE(opaque.host().has_value());
  EXPECT_TRUE(opaque.has_opaque_path());
  EXPECT_EQ(opaque.path(), "a@b");
  EXPECT_EQ(opaque.query(), std::optional<std::string_view>("subject=x"));

  url::Url file = parse("file:///tmp/x");
  EXPECT_EQ(file.host(), std::optional<std::string_view>(""));
}

TEST(UrlAccessors, RawComponents) {
  url::Url u = parse("HTTPS://us%65r:p@ss@Example.COM:443/a/./b/../c?x=1#frag");
  EXPECT_EQ(u.scheme(), "https");
  EXPECT_EQ(u.username(), "us%65r");
  EXPECT_EQ(u.password(), "p%40ss");
  EXPECT_EQ(u.host(), std::optional<std::string_view>("example.com"));
  EXPECT_FALSE(u.port().has_value());  // the default port is null
  EXPECT_EQ(u.path(), "/a/c");
  EXPECT_TRUE(u.is_special());
  EXPECT_EQ(u.serialize_without_fragment(), "https://us%65r:p%40ss@example.com/a/c?x=1");

  url::Url custom = parse("brisca://load/7?ref=a#x");
  EXPECT_FALSE(custom.is_special());
  EXPECT_EQ(custom.host(), std::optional<std::string_view>("load"));
  EXPECT_EQ(custom.path(), "/7");
  EXPECT_EQ(custom.port(), std::nullopt);
}

TEST(UrlAccessors, HostlessPathKeepsItsEmptySegment) {
  url::Url u = parse("sc:/.//p");
  EXPECT_EQ(u.href(), "sc:/.//p");
  EXPECT_EQ(u.path(), "//p");
  u.set_pathname("/q");
  EXPECT_EQ(u.href(), "sc:/q");
}

TEST(UrlOrigin, TuplesCompareByPartsAndOpaqueOnesNever) {
  EXPECT_EQ(parse("https://a.example/x").origin(), parse("https://A.example:443/y").origin());
  EXPECT_NE(parse("https://a.example/").origin(), parse("https://a.example:8443/").origin());
  EXPECT_NE(parse("https://a.example/").origin(), parse("http://a.example/").origin());
  const url::Origin opaque = parse("brisca://load/7").origin();
  EXPECT_TRUE(opaque.is_opaque());
  EXPECT_NE(opaque, opaque);
  EXPECT_EQ(opaque.serialize(), "null");
  EXPECT_EQ(parse("ws://h:81/").origin().serialize(), "ws://h:81");
  EXPECT_EQ(url::Origin::tuple("https", "h", 8443).serialize(), "https://h:8443");
}

}  // namespace
