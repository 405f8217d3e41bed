// Whether a compiled protocol component matches one of the special schemes;
// that decides how the pathname is parsed and compiled.
#pragma once

#include "component.h"

namespace url::pattern {

bool matches_special_scheme(const Component& protocol);

}  // namespace url::pattern
