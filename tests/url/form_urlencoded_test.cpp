// application/x-www-form-urlencoded: the WPT parser vectors and the byte
// serialiser's rules.
#include <gtest/gtest.h>

#include "url/form_urlencoded.h"
#include "wpt_vectors.h"

namespace {

using nlohmann::json;
using url::form::Pair;

TEST(FormConformance, UrlencodedParserData) {
  // No case needs skipping.
  url_test::Tally tally("urlencoded-parser-data", {});
  for (const json& test : url_test::load_wpt("urlencoded-parser-data.json")) {
    const auto got = url::form::parse(test["input"].get<std::string>());
    std::vector<Pair> want;
    for (const json& pair : test["output"]) want.emplace_back(pair[0], pair[1]);
    // A detail listing the parsed pairs is built only when they differ from the expected pairs,
    // compared in order.
    std::string detail;
    if (got != want) {
      detail = "got";
      for (const auto& [name, value] : got) detail += " [" + name + "=" + value + "]";
    }
    // The whole case, dumped as JSON, identifies it in the tally.
    tally.record(test.dump(), got == want, detail);
  }
  tally.finish();
}

TEST(Form, EncodeKeepsOnlyAlphanumericsAndFourMarks) {
  struct Case {
    std::string_view text, encoded;
  };
  // Only ASCII alphanumerics and "-_.*" pass through, and a space becomes "+"; "~" and every other
  // byte are escaped. The NUL case gives its length explicitly so the view keeps the zero byte.
  const Case cases[] = {
      {" ", "+"},
      {"/", "%2F"},
      {"az-AZ_09.*", "az-AZ_09.*"},
      {"!'()~", "%21%27%28%29%7E"},
      {"a+b=c&d", "a%2Bb%3Dc%26d"},
      {"\xC3\xA9\xE2\x80\xA0", "%C3%A9%E2%80%A0"},  // upper-case hex for every byte
      {std::string_view("\0\x7F", 2), "%00%7F"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(url::form::encode(c.text), c.encoded) << c.text;
}

TEST(Form, SerializeJoinsPairsAndRoundTrips) {
  // The empty pair serialises as a bare "=" and parses back to an empty name and value, so the
  // round trip keeps it.
  const std::vector<Pair> pairs = {{"path", "/loads/7 a"}, {"reason", "é&="}, {"", ""}};
  const std::string text = url::form::serialize(pairs);
  EXPECT_EQ(text, "path=%2Floads%2F7+a&reason=%C3%A9%26%3D&=");
  EXPECT_EQ(url::form::parse(text), pairs);
}

TEST(Form, DecodeRepairsInvalidUtf8) {
  struct Case {
    std::string_view text, decoded;
  };
  // Malformed escapes such as "%zz" and a trailing "%4" stay literal. Each invalid byte becomes
  // U+FFFD: "%C3%28" gives one before "(", and the three bytes of the encoded surrogate give
  // three.
  const Case cases[] = {
      {"a+b%20c", "a b c"},
      {"%zz%4", "%zz%4"},
      {"%C3%28", "\xEF\xBF\xBD("},                            // truncated sequence
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"\xFF", "\xEF\xBF\xBD"},                               // raw invalid byte
      {"%00", std::string_view("\0", 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(url::form::decode(c.text), c.decoded) << c.text;
}

}  // namespace
