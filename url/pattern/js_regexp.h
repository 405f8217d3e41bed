// Components with custom regexp groups run on std::regex (ECMAScript grammar).
//
// The standard compiles them with the `v` flag. The source is checked against
// that flag's stricter syntax and rewritten where std::regex has an
// equivalent: named groups become plain groups (which keeps the numbering),
// \k<name> a numbered back-reference, and classes (with nesting, "&&" and
// "--") explicit byte classes. Features without an equivalent (lookbehind,
// \p{}, non-ASCII \u escapes) are refused with an error instead of being
// matched with a different meaning.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace url::pattern {

class JsRegexp {
 public:
  [[nodiscard]] static std::expected<JsRegexp, std::string> compile(std::string_view source,
                                                                    bool ignore_case);

  // Groups 1..group_count (nullopt: did not take part), or nullopt for no
  // match.
  std::optional<std::vector<std::optional<std::string>>> match(std::string_view input,
                                                               std::size_t group_count) const;

  // Only a regexp with back-references runs on std::regex's backtracking
  // engine, which recurses once per input character (and may take exponential
  // time); for it, longer inputs do not match rather than overflow the stack.
  static constexpr std::size_t MAX_BACKTRACKING_INPUT = 1024;

 private:
  std::shared_ptr<const std::regex> regex_;
  bool backtracking_ = false;
};

// Exposed for tests: the std::regex source for a `v`-flag source, or why it
// cannot be translated.
std::expected<std::string, std::string> translate_v_flag_regexp(std::string_view source);

}  // namespace url::pattern
