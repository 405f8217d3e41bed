// Parses a pattern string into its part list.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "part.h"

namespace url::pattern {

std::expected<std::vector<Part>, std::string> parse_pattern_string(std::string_view input,
                                                                   const Options& options,
                                                                   const EncodingCallback& encode);

// "[^<delimiter>]+?", the regexp of a segment wildcard.
std::string segment_wildcard_regexp(const Options& options);
inline constexpr std::string_view FULL_WILDCARD_REGEXP = ".*";

}  // namespace url::pattern
