// One compiled component of a URL pattern: its pattern string, its group
// names and the matcher for its regular expression.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "js_regexp.h"
#include "part.h"
#include "part_matcher.h"

namespace url::pattern {

// Longest pattern string accepted for one component (bytes); longer ones are
// refused so that compiling and matching stay bounded.
inline constexpr std::size_t MAX_PATTERN_LENGTH = std::size_t{16} * 1024;

class Component {
 public:
  [[nodiscard]] static std::expected<Component, std::string> compile(std::string_view input,
                                                                     const EncodingCallback& encode,
                                                                     const Options& options);

  const std::string& pattern_string() const { return pattern_string_; }
  const std::string& regexp() const { return regexp_; }
  const std::vector<std::string>& group_names() const { return group_names_; }
  bool has_regexp_groups() const { return has_regexp_groups_; }

  // The groups by position in group_names(), or nullopt for no match.
  std::optional<std::vector<std::optional<std::string>>> match(std::string_view input) const;

 private:
  Component() = default;

  std::string pattern_string_;
  std::string regexp_;
  std::vector<std::string> group_names_;
  bool has_regexp_groups_ = false;
  std::variant<std::monostate, PartMatcher, JsRegexp> matcher_;
};

}  // namespace url::pattern
