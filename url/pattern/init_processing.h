// Fills in and canonicalises a URLPatternInit, for a pattern (components stay
// pattern text) or for a URL to match (components are canonicalised).
#pragma once

#include <expected>
#include <string>

#include "url/url_pattern.h"

namespace url::pattern {

enum class InitType { pattern, url };

// For `url`, absent components start out empty; for `pattern`, absent.
std::expected<UrlPatternInit, std::string> process_init(const UrlPatternInit& init, InitType type);

}  // namespace url::pattern
