// UTF-8 checks and repair as the Encoding Standard's UTF-8 decoder does it.
#pragma once

#include <string>
#include <string_view>

namespace url::detail {

bool is_valid_utf8(std::string_view text);
// Copies text, replacing each maximal invalid subsequence with U+FFFD.
std::string repair_utf8(std::string_view text);

}  // namespace url::detail
