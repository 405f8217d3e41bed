// WHATWG URL Pattern Standard: constructor strings and dictionaries, compiled
// to one regular expression per component, matched against URLs.
#pragma once

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "url/url.h"

namespace url {

// The URLPatternInit dictionary; absent members are nullopt.
struct UrlPatternInit {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash,
      base_url;
};

struct UrlPatternOptions {
  bool ignore_case = false;
};

struct UrlPatternComponentResult {
  std::string input;
  std::map<std::string, std::optional<std::string>> groups;  // nullopt: undefined
};

struct UrlPatternResult {
  UrlPatternComponentResult protocol, username, password, hostname, port, pathname, search, hash;
};

class UrlPattern {
 public:
  // Errors are the standard's TypeError cases, described in text.
  [[nodiscard]] static std::expected<UrlPattern, std::string> parse(
      std::string_view constructor_string, std::optional<std::string_view> base_url = std::nullopt,
      UrlPatternOptions options = {});
  [[nodiscard]] static std::expected<UrlPattern, std::string> parse(const UrlPatternInit& init,
                                                                    UrlPatternOptions options = {});

  // test()/exec() against a URL, a URL string with an optional base URL
  // string (a string that does not parse matches nothing), or a dictionary
  // of components (one that does not canonicalise matches nothing).
  bool test(const Url& input) const;
  std::optional<UrlPatternResult> exec(const Url& input) const;
  bool test(std::string_view input, std::optional<std::string_view> base_url = std::nullopt) const;
  std::optional<UrlPatternResult> exec(
      std::string_view input, std::optional<std::string_view> base_url = std::nullopt) const;
  bool test(const UrlPatternInit& input) const;
  std::optional<UrlPatternResult> exec(const UrlPatternInit& input) const;

  // Component pattern strings (the getters of the API).
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;
  // Whether a component uses a custom regular expression group.
  bool has_regexp_groups() const;

 private:
  struct Compiled;
  explicit UrlPattern(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;  // shared by copies
};

}  // namespace url
