// The start-page script names the product origin in exactly one line,
// `const ORIGIN = "...";`; the build writes the configured origin into it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace context::tools {

// The script with that one line's literal set to origin; an error when the
// line is missing or appears more than once, or the origin cannot be quoted.
std::expected<std::string, std::string> set_origin_literal(std::string_view script,
                                                           std::string_view origin);

}  // namespace context::tools
