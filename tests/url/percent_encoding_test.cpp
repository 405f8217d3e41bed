// The utf-8 entries of percent-encoding.json, through a special URL's query
// (the special-query percent-encode set), as WPT checks them.
#include <gtest/gtest.h>

#include "url/url.h"
#include "wpt_vectors.h"

namespace {

using nlohmann::json;

TEST(UrlConformance, PercentEncoding) {
  // No case needs skipping; the other encodings do not apply to a UTF-8-only parser.
  url_test::Tally tally("percent-encoding", {});
  for (const json& test : url_test::load_wpt("percent-encoding.json")) {
    if (test.is_string() || !test["output"].contains("utf-8")) continue;
    const std::string want = "?" + test["output"]["utf-8"].get<std::string>();
    auto u = url::Url::parse("https://doesnotmatter.invalid/?" + test["input"].get<std::string>());
    const std::string got = u ? u->search() : "failure: " + u.error().description;
    tally.record(test.dump(), got == want, "got " + got + ", want " + want);
  }
  tally.finish();
}

}  // namespace
