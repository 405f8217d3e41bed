// The parsed form of a pattern string: a list of parts, and the options that
// shape how a component's pattern is parsed and compiled.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace url::pattern {

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class Modifier { none, optional, zero_or_more, one_or_more };

struct Part {
  PartType type = PartType::fixed_text;
  std::string value;  // fixed text, or the regexp of a regexp part
  Modifier modifier = Modifier::none;
  std::string name;
  std::string prefix;
  std::string suffix;
};

struct Options {
  char delimiter = 0;  // 0: none
  char prefix = 0;     // 0: none
  bool ignore_case = false;
};

inline constexpr Options DEFAULT_OPTIONS{};
inline constexpr Options HOSTNAME_OPTIONS{'.', 0, false};
inline constexpr Options PATHNAME_OPTIONS{'/', '/', false};

// Validates and canonicalises a run of fixed text of one component.
using EncodingCallback = std::function<std::expected<std::string, std::string>(std::string_view)>;

}  // namespace url::pattern
