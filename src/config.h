// The product's web origin, compiled in.
#pragma once

#include <string_view>

#include <brisca/build_config.h>

#include "url/url.h"

namespace brisca {

inline constexpr std::string_view SHELL_ORIGIN = build::SHELL_ORIGIN;

// SHELL_ORIGIN parsed afresh; a constant that does not parse is a fatal stop.
url::Url shell_origin();

}  // namespace brisca
