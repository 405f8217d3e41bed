// Every case of urltestdata.json: parse with the given base, compare the API
// getters, the origin and the query as form pairs; failures must fail, and a
// failure marked relativeTo must still parse against a fitting base.
#include <cctype>
#include <optional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "url/form_urlencoded.h"
#include "url/url.h"
#include "wpt_vectors.h"

namespace {

using nlohmann::json;

std::string show(const json& test) { return test.dump(); }

// The getters of a parsed URL that differ from the expectation.
std::string compare_getters(const url::Url& u, const json& expected) {
  std::ostringstream diff;
  auto check = [&](const char* name, const std::string& actual) {
    if (expected.contains(name) && expected[name].get<std::string>() != actual)
      diff << "  " << name << ": got \"" << actual << "\", want " << expected[name] << "\n";
  };
  check("href", u.href());
  check("protocol", u.protocol());
  check("username", std::string(u.username()));
  check("password", std::string(u.password()));
  check("host", u.host_and_port());
  check("hostname", u.hostname());
  check("port", u.port_text());
  check("pathname", u.pathname());
  check("search", u.search());
  check("hash", u.hash());
  check("origin", u.origin().serialize());
  if (expected.contains("searchParams"))
    check("searchParams", url::form::serialize(url::form::parse(u.query().value_or(""))));
  return diff.str();
}

// A base of the input's own scheme when it names a special one (so that
// "http:@/x" is read relative to an http base), else an https base.
std::string non_opaque_base_for(const std::string& input) {
  auto colon = input.find(':');
  std::string scheme = colon == std::string::npos ? "" : input.substr(0, colon);
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* special : {"http", "https", "ws", "wss", "ftp", "file"})
    if (scheme == special) return scheme + "://example.org/dir/file";
  return "https://example.org/dir/file";
}

std::string check_case(const json& test) {
  const std::string input = test["input"];
  std::optional<url::Url> base;
  if (!test["base"].is_null()) {
    auto parsed = url::Url::parse(test["base"].get<std::string>());
    if (!parsed) return "base does not parse: " + parsed.error().description;
    base = *parsed;
  }
  auto result = url::Url::parse(input, base ? &*base : nullptr);
  if (test.value("failure", false)) {
    if (result) return "parsed as " + result->href() + ", want failure";
    const std::string relative_to = test.value("relativeTo", "");
    std::vector<std::string> bases;
    if (relative_to == "non-opaque-path-base" || relative_to == "any-base")
      bases.push_back(non_opaque_base_for(input));
    if (relative_to == "any-base") bases.push_back("sc:opaque-path");
    for (const auto& b : bases)
      if (!url::Url::parse(input, std::string_view(b)))
        return "does not parse against the base " + b;
    return {};
  }
  if (!result) return "failed: " + result.error().description;
  return compare_getters(*result, test);
}

TEST(UrlConformance, Urltestdata) {
  // No case needs skipping.
  url_test::Tally tally("urltestdata", {});
  for (const json& test : url_test::load_wpt("urltestdata.json")) {
    if (test.is_string()) continue;
    const std::string diff = check_case(test);
    tally.record(show(test), diff.empty(), diff);
  }
  tally.finish();
}

}  // namespace
