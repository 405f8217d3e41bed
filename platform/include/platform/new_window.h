// The checks every backend makes before it creates a window, with the same
// error texts.
#pragma once

#include <string_view>

#include "platform/result.h"
#include "url/url.h"

namespace platform {

class App;

// "a window with the label `<label>` already exists" while one is open.
[[nodiscard]] Status check_label_free(App& app, std::string_view label);

// The window's start address resolved against the backend's base for local
// assets; "invalid start address: <reason>" when it does not parse.
[[nodiscard]] Result<url::Url> resolve_start_address(std::string_view start_address,
                                                     std::string_view base);

}  // namespace platform
