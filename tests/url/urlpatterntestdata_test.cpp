// Conformance against web-platform-tests' urlpatterntestdata.json.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "url/url.h"
#include "url/url_pattern.h"

namespace {

using nlohmann::json;

// Cases whose regexp groups need a JavaScript regular-expression feature that
// std::regex lacks and that the library cannot rewrite (the library refuses
// those patterns), keyed by the pattern argument list as JSON, each with the
// feature it needs. Every case of the current vectors passes: the `v` flag's
// class set operations and named groups are rewritten, and no case needs
// lookbehind or \p{}.
const std::map<std::string, std::string> SKIP_LIST = {};

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool is_hex4(const std::string& text, std::size_t at) {
  if (at + 4 > text.size()) return false;
  for (std::size_t i = at; i < at + 4; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// nlohmann-json refuses lone surrogate escapes; WPT expects them to read as
// U+FFFD, so rewrite them before parsing. Surrogate pairs stay.
std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto unit_at = [&](std::size_t at) -> long {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u' || !is_hex4(text, at + 2)) {
      return -1;
    }
    return std::stol(text.substr(at + 2, 4), nullptr, 16);
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i++];
      continue;
    }
    const long unit = unit_at(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long low = unit_at(i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out += text.substr(i, 12);
        i += 12;
      } else {
        out += "\\uFFFD";
        i += 6;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += "\\uFFFD";
      i += 6;
    } else {
      out += text.substr(i, 2);  // any escape, copied whole so "\\u" stays text
      i += 2;
    }
  }
  return out;
}

constexpr const char* COMPONENTS[] = {"protocol", "username", "password", "hostname",
                                      "port",     "pathname", "search",   "hash"};

const std::string& pattern_component(const url::UrlPattern& pattern, const std::string& name) {
  if (name == "protocol") return pattern.protocol();
  if (name == "username") return pattern.username();
  if (name == "password") return pattern.password();
  if (name == "hostname") return pattern.hostname();
  if (name == "port") return pattern.port();
  if (name == "pathname") return pattern.pathname();
  if (name == "search") return pattern.search();
  return pattern.hash();
}

const url::UrlPatternComponentResult& result_component(const url::UrlPatternResult& result,
                                                       const std::string& name) {
  if (name == "protocol") return result.protocol;
  if (name == "username") return result.username;
  if (name == "password") return result.password;
  if (name == "hostname") return result.hostname;
  if (name == "port") return result.port;
  if (name == "pathname") return result.pathname;
  if (name == "search") return result.search;
  return result.hash;
}

// The URL getter of a base URL, without the separators, as WPT reads it.
std::string base_component(const url::Url& base, const std::string& name) {
  if (name == "protocol") return std::string(base.scheme());
  if (name == "hostname") return base.hostname();
  if (name == "port") return base.port_text();
  if (name == "pathname") return base.pathname();
  if (name == "search") return base.search().empty() ? "" : base.search().substr(1);
  if (name == "hash") return base.hash().empty() ? "" : base.hash().substr(1);
  return "";
}

url::UrlPatternInit to_init(const json& object) {
  url::UrlPatternInit init;
  const auto get = [&](const char* key) -> std::optional<std::string> {
    if (!object.contains(key)) return std::nullopt;
    return object.at(key).get<std::string>();
  };
  init.protocol = get("protocol");
  init.username = get("username");
  init.password = get("password");
  init.hostname = get("hostname");
  init.port = get("port");
  init.pathname = get("pathname");
  init.search = get("search");
  init.hash = get("hash");
  init.base_url = get("baseURL");
  return init;
}

bool contains(const json& entry, const char* list, const std::string& component) {
  if (!entry.contains(list)) return false;
  for (const json& item : entry.at(list)) {
    if (item == component) return true;
  }
  return false;
}

// Runs one case; returns an empty string when it passes, else why not.
std::string run_case(const json& entry) {
  const json& args = entry.at("pattern");
  const bool expect_error = entry.contains("expected_obj") && entry.at("expected_obj") == "error";

  // Construct as the overloads (input, baseURL, options) and (input, options) would.
  std::optional<url::UrlPattern> pattern;
  std::string construct_error;
  {
    std::optional<std::string> base;
    url::UrlPatternOptions options;
    bool bad_arguments = false;
    std::size_t next = 1;
    if (args.size() > next && args[next].is_string()) base = args[next++].get<std::string>();
    if (args.size() > next && args[next].is_object()) {
      options.ignore_case = args[next].value("ignoreCase", false);
      ++next;
    }
    if (args.size() > next) bad_arguments = true;  // e.g. options before the base URL
    std::expected<url::UrlPattern, std::string> parsed = std::unexpected("no input");
    if (args.empty()) {
      parsed = url::UrlPattern::parse(url::UrlPatternInit{}, options);
    } else if (args[0].is_string()) {
      parsed = url::UrlPattern::parse(args[0].get<std::string>(), base, options);
    } else if (base) {
      // A dictionary with a separate base URL is a TypeError; the C++ API has
      // no such overload.
      bad_arguments = true;
    } else {
      parsed = url::UrlPattern::parse(to_init(args[0]), options);
    }
    if (bad_arguments) parsed = std::unexpected("bad arguments");
    if (parsed)
      pattern = std::move(*parsed);
    else
      construct_error = parsed.error();
  }
  if (expect_error) return pattern ? "constructed, expected an error" : "";
  if (!pattern) return "constructor failed: " + construct_error;

  // Compiled pattern strings, defaulted as WPT's harness does.
  const json expected_obj = entry.value("expected_obj", json::object());
  std::optional<url::Url> base_url;
  if (!args.empty() && args[0].is_object() && args[0].contains("baseURL")) {
    if (auto parsed = url::Url::parse(args[0].at("baseURL").get<std::string>())) base_url = *parsed;
  } else if (args.size() > 1 && args[1].is_string()) {
    if (auto parsed = url::Url::parse(args[1].get<std::string>())) base_url = *parsed;
  }
  static const std::map<std::string, std::vector<std::string>> EARLIER = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}}};
  for (const std::string component : COMPONENTS) {
    std::string expected;
    if (expected_obj.contains(component)) {
      expected = expected_obj.at(component).get<std::string>();
    } else if (contains(entry, "exactly_empty_components", component)) {
      expected = "";
    } else if (!args.empty() && args[0].is_object() && args[0].contains(component) &&
               !args[0].at(component).get<std::string>().empty()) {
      expected = args[0].at(component).get<std::string>();
    } else if (!args.empty() && args[0].is_object() &&
               std::any_of(EARLIER.at(component).begin(), EARLIER.at(component).end(),
                           [&](const std::string& c) { return args[0].contains(c); })) {
      expected = "*";
    } else if (base_url && component != "username" && component != "password") {
      expected = base_component(*base_url, component);
    } else {
      expected = "*";
    }
    const std::string& actual = pattern_component(*pattern, component);
    if (actual != expected) {
      return "component " + component + " is '" + actual + "', expected '" + expected + "'";
    }
  }

  if (!entry.contains("expected_match")) return "";
  const json& inputs = entry.at("inputs");
  const json& expected_match = entry.at("expected_match");
  if (expected_match == "error") {
    // test()/exec() throw only for a dictionary with a separate base URL.
    const bool dictionary_with_base =
        inputs.size() == 2 && inputs[0].is_object() && inputs[1].is_string();
    return dictionary_with_base ? "" : "expected test() to throw";
  }
  std::optional<url::UrlPatternResult> result;
  bool tested = false;
  if (inputs.empty()) {
    result = pattern->exec(url::UrlPatternInit{});
    tested = pattern->test(url::UrlPatternInit{});
  } else if (inputs[0].is_string()) {
    std::optional<std::string> base;
    if (inputs.size() > 1) base = inputs[1].get<std::string>();
    result = pattern->exec(inputs[0].get<std::string>(), base);
    tested = pattern->test(inputs[0].get<std::string>(), base);
  } else {
    result = pattern->exec(to_init(inputs[0]));
    tested = pattern->test(to_init(inputs[0]));
  }
  if (tested != result.has_value()) return "test() and exec() disagree";
  if (expected_match.is_null()) return result ? "matched, expected no match" : "";
  if (!result) return "no match, expected a match";
  for (const std::string component : COMPONENTS) {
    json expected = expected_match.contains(component) ? expected_match.at(component) : json();
    if (expected.is_null()) {
      expected = {{"input", ""}, {"groups", json::object()}};
      if (!contains(entry, "exactly_empty_components", component)) expected["groups"]["0"] = "";
    }
    const url::UrlPatternComponentResult& actual = result_component(*result, component);
    if (actual.input != expected.at("input").get<std::string>()) {
      return component + " input is '" + actual.input + "'";
    }
    std::map<std::string, std::optional<std::string>> expected_groups;
    for (const auto& [name, value] : expected.at("groups").items()) {
      expected_groups[name] =
          value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>());
    }
    if (actual.groups != expected_groups) {
      std::string got;
      for (const auto& [name, value] : actual.groups)
        got += name + "=" + value.value_or("<undefined>") + " ";
      return component + " groups differ: " + got;
    }
  }
  return "";
}

TEST(UrlPatternConformance, Urlpatterntestdata) {
  const std::string path = std::string(BRISCA_WPT_DIR) + "/urlpatterntestdata.json";
  const std::string text = read_text(path);
  ASSERT_FALSE(text.empty()) << "cannot read " << path;
  const json data = json::parse(replace_lone_surrogates(text));
  int passed = 0;
  int failed = 0;
  std::vector<std::string> unexpected;
  for (std::size_t index = 0; index < data.size(); ++index) {
    const json& entry = data[index];
    const std::string key = entry.at("pattern").dump();
    const std::string failure = run_case(entry);
    const auto skip = SKIP_LIST.find(key);
    if (failure.empty()) {
      ++passed;
      continue;
    }
    ++failed;
    if (skip != SKIP_LIST.end()) {
      std::cout << "skipped #" << index << " " << key << ": " << skip->second << "\n";
      continue;
    }
    unexpected.push_back("#" + std::to_string(index) + " " + key + " inputs " +
                         entry.value("inputs", json::array()).dump() + ": " + failure);
  }
  std::cout << "urlpatterntestdata: " << passed << " passed, " << failed << " failed\n";
  for (const std::string& line : unexpected) ADD_FAILURE() << line;
}

}  // namespace
