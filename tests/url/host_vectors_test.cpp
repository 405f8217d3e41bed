// toascii.json and IdnaTestV2.json, through the host parser as a browser
// applies it: new URL("https://" + input + "/x"), and the host setters.
#include <gtest/gtest.h>

#include "url/url.h"
#include "wpt_vectors.h"

namespace {

using nlohmann::json;

// Characters whose UTS #46 data changed after Unicode 15, the version of
// Debian's ICU 72, while the vectors follow Unicode 17. A failing case whose
// input holds one of them is skipped. SkipListStillNeeded fails once ICU
// knows better, so the list shrinks with a newer ICU.
const std::map<char32_t, std::string> NEWER_UNICODE = {
    {0x04C0, "CYRILLIC LETTER PALOCHKA: disallowed in 15, mapped to U+04CF since 16"},
    {0x10A0, "GEORGIAN CAPITAL LETTER AN: disallowed in 15, mapped to lower case since 16"},
    {0x10A1, "GEORGIAN CAPITAL LETTER BAN: disallowed in 15, mapped to lower case since 16"},
    {0x10A3, "GEORGIAN CAPITAL LETTER DON: disallowed in 15, mapped to lower case since 16"},
    {0x10A9, "GEORGIAN CAPITAL LETTER KAN: disallowed in 15, mapped to lower case since 16"},
    {0x10AB, "GEORGIAN CAPITAL LETTER MAN: disallowed in 15, mapped to lower case since 16"},
    {0x10AC, "GEORGIAN CAPITAL LETTER NAR: disallowed in 15, mapped to lower case since 16"},
    {0x10AE, "GEORGIAN CAPITAL LETTER PAR: disallowed in 15, mapped to lower case since 16"},
    {0x10B1, "GEORGIAN CAPITAL LETTER SAN: disallowed in 15, mapped to lower case since 16"},
    {0x10B5, "GEORGIAN CAPITAL LETTER KHAR: disallowed in 15, mapped to lower case since 16"},
    {0x10B6, "GEORGIAN CAPITAL LETTER GHAN: disallowed in 15, mapped to lower case since 16"},
    {0x10B8, "GEORGIAN CAPITAL LETTER SHIN: disallowed in 15, mapped to lower case since 16"},
    {0x10BA, "GEORGIAN CAPITAL LETTER CAN: disallowed in 15, mapped to lower case since 16"},
    {0x10C1, "GEORGIAN CAPITAL LETTER HE: disallowed in 15, mapped to lower case since 16"},
    {0x10C5, "GEORGIAN CAPITAL LETTER HOE: disallowed in 15, mapped to lower case since 16"},
    {0x115F, "HANGUL CHOSEONG FILLER: disallowed in 15, ignored since 16"},
    {0x1160, "HANGUL JUNGSEONG FILLER: disallowed in 15, ignored since 16"},
    {0x17B4, "KHMER VOWEL INHERENT AQ: disallowed in 15, ignored since 16"},
    {0x180E, "MONGOLIAN VOWEL SEPARATOR: disallowed in 15, ignored since 16"},
    {0x1E9E, "LATIN CAPITAL LETTER SHARP S: mapped to \"ss\" in 15, to U+00DF since 16"},
    {0x206B, "ACTIVATE SYMMETRIC SWAPPING: disallowed in 15, ignored since 16"},
    {0x2132, "TURNED CAPITAL F: disallowed in 15, mapped to U+214E since 16"},
    {0x2183, "ROMAN NUMERAL REVERSED ONE HUNDRED: disallowed in 15, mapped to U+2184 since 16"},
    {0xFFA0, "HALFWIDTH HANGUL FILLER: disallowed in 15, ignored since 16"},
    {0x1D175, "MUSICAL SYMBOL BEGIN TIE: disallowed in 15, ignored since 16"},
    {0x2F868, "CJK COMPATIBILITY IDEOGRAPH-2F868: disallowed in 15, mapped since 16"},
    {0x2F874, "CJK COMPATIBILITY IDEOGRAPH-2F874: disallowed in 15, mapped since 16"},
    {0x2F91F, "CJK COMPATIBILITY IDEOGRAPH-2F91F: disallowed in 15, mapped since 16"},
    {0x2F95F, "CJK COMPATIBILITY IDEOGRAPH-2F95F: disallowed in 15, mapped since 16"},
    {0x2F9BF, "CJK COMPATIBILITY IDEOGRAPH-2F9BF: disallowed in 15, mapped since 16"},
    {0x32931, "CJK UNIFIED IDEOGRAPH-32931: unassigned in 15, valid since 17"},
    {0x32B9A, "CJK UNIFIED IDEOGRAPH-32B9A: unassigned in 15, valid since 17"},
};

// Encodes one code point as UTF-8 without validation; for example 0x1E9E is below 0x10000, so it
// takes three bytes: 0xE0|1, 0x80|0x3A and 0x80|0x1E, that is E1 BA 9E.
std::string utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Decodes UTF-8 leniently, only to look up code points. Any lead byte below 0xE0, stray
// continuation bytes included, takes one trailing byte. For example C3 A9 gives (0x03<<6)|0x29 =
// 0xE9. A sequence cut off at the end yields a partial value instead of failing.
std::vector<char32_t> code_points(const std::string& utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    // i moves past the whole sequence even when it ran off the end, which ends the loop.
    i += 1 + extra;
  }
  return out;
}

// Returns an empty string when the case passes, otherwise the first mismatch; a null output means
// the host must be rejected.
std::string check_host(const json& test, bool with_setters) {
  const std::string input = test["input"];
  const bool fails = test["output"].is_null();
  const std::string output = fails ? "" : test["output"].get<std::string>();
  auto parsed = url::Url::parse("https://" + input + "/x");
  if (fails && parsed) return "parsed as " + parsed->href() + ", want failure";
  if (!fails) {
    if (!parsed) return "failed: " + parsed.error().description + ", want " + output;
    // The expected host is compared with both host_and_port and hostname, so an input that gained
    // a port fails. The path must stay /x, so nothing of the input spilled into it.
    if (parsed->host_and_port() != output || parsed->hostname() != output ||
        parsed->pathname() != "/x" || parsed->href() != "https://" + output + "/x")
      return "got " + parsed->href() + ", want host " + output;
  }
  if (!with_setters) return {};
  // A failing value leaves the old host in place.
  const std::string want = fails ? "x" : output;
  for (auto setter : {&url::Url::set_host, &url::Url::set_hostname}) {
    // Each setter gets a fresh URL, and this literal is expected to parse.
    url::Url u = *url::Url::parse("https://x/x");
    (u.*setter)(input);
    if (u.host_and_port() != want || u.hostname() != want)
      return "setter gave host " + u.host_and_port() + ", want " + want;
  }
  return {};
}

void run_host_vectors(const std::string& name, const std::string& file, bool with_setters) {
  url_test::Tally tally(name, {});
  for (const json& test : url_test::load_wpt(file)) {
    // An empty host cannot be written into a URL; WPT leaves it out too.
    if (test.is_string() || test["input"] == "") continue;
    const std::string diff = check_host(test, with_setters);
    bool excused = false;
    // Only a failing case looks for a listed character, so a passing case that holds one is still
    // recorded as a pass.
    if (!diff.empty())
      for (char32_t cp : code_points(test["input"]))
        excused = excused || NEWER_UNICODE.contains(cp);
    // An excused case counts as skipped instead of failed.
    if (excused)
      tally.skip();
    else
      tally.record(test.dump(), diff.empty(), diff);
  }
  tally.finish();
}

// toascii also runs the host and hostname setters; IdnaTestV2 checks parsing only.
TEST(UrlConformance, Toascii) { run_host_vectors("toascii", "toascii.json", true); }

TEST(UrlConformance, IdnaTestV2) { run_host_vectors("IdnaTestV2", "IdnaTestV2.json", false); }

TEST(UrlConformance, SkipListStillNeeded) {
  for (const auto& [cp, why] : NEWER_UNICODE) {
    // Each listed character must still be rejected, except U+1E9E, which the older data maps to
    // "ss". Once ICU gives the newer result, the expectation fails.
    auto ascii = url::domain_to_ascii(utf8(cp) + ".com");
    if (cp == 0x1E9E)
      EXPECT_EQ(ascii.value_or(""), "ss.com") << why;
    else
      EXPECT_FALSE(ascii.has_value()) << why << " gives " << ascii.value_or("");
  }
}

}  // namespace
