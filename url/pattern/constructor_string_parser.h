// Splits a constructor string ("https://example.com/:id") into the pattern
// of each component.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "url/url_pattern.h"

namespace url::pattern {

std::expected<UrlPatternInit, std::string> parse_constructor_string(std::string_view input);

}  // namespace url::pattern
