// Every case of setters_tests.json: parse href, call the setter named by the
// section, compare the getters listed in expected.
#include <functional>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "url/url.h"
#include "wpt_vectors.h"

namespace {

using nlohmann::json;
using Setter = std::function<void(url::Url&, std::string_view)>;

const std::map<std::string, Setter>& setters() {
  static const std::map<std::string, Setter> table = {
      {"href", &url::Url::set_href},         {"protocol", &url::Url::set_protocol},
      {"username", &url::Url::set_username}, {"password", &url::Url::set_password},
      {"host", &url::Url::set_host},         {"hostname", &url::Url::set_hostname},
      {"port", &url::Url::set_port},         {"pathname", &url::Url::set_pathname},
      {"search", &url::Url::set_search},     {"hash", &url::Url::set_hash},
  };
  return table;
}

std::string getter(const url::Url& u, const std::string& name) {
  if (name == "href") return u.href();
  if (name == "protocol") return u.protocol();
  if (name == "username") return std::string(u.username());
  if (name == "password") return std::string(u.password());
  if (name == "host") return u.host_and_port();
  if (name == "hostname") return u.hostname();
  if (name == "port") return u.port_text();
  if (name == "pathname") return u.pathname();
  if (name == "search") return u.search();
  if (name == "hash") return u.hash();
  return "<no getter " + name + ">";
}

std::string check_case(const std::string& attribute, const json& test) {
  auto parsed = url::Url::parse(test["href"].get<std::string>());
  if (!parsed) return "href does not parse: " + parsed.error().description;
  url::Url u = *parsed;
  setters().at(attribute)(u, test["new_value"].get<std::string>());
  std::ostringstream diff;
  for (const auto& [name, want] : test["expected"].items()) {
    const std::string got = getter(u, name);
    if (got != want.get<std::string>())
      diff << "  " << name << ": got \"" << got << "\", want " << want << "\n";
  }
  // The offsets must describe the new serialisation: parsing it gives the same URL.
  auto reparsed = url::Url::parse(u.href());
  if (!reparsed || reparsed->pathname() != u.pathname() || reparsed->search() != u.search() ||
      reparsed->host_and_port() != u.host_and_port())
    diff << "  reparsing " << u.href() << " gives other components\n";
  return diff.str();
}

TEST(UrlConformance, SettersTests) {
  // No case needs skipping.
  url_test::Tally tally("setters_tests", {});
  const json vectors = url_test::load_wpt("setters_tests.json");
  for (const auto& [attribute, tests] : vectors.items()) {
    if (attribute == "comment") continue;
    for (const json& test : tests) {
      const std::string diff = check_case(attribute, test);
      tally.record(attribute + " " + test.dump(), diff.empty(), diff);
    }
  }
  tally.finish();
}

}  // namespace
