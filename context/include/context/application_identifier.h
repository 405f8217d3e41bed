// The application identifier apart from the rest of the context: the program
// needs it before it loads anything else, to find where its copies meet.
#pragma once

#include <string_view>

namespace context {

inline constexpr std::string_view APPLICATION_IDENTIFIER = "com.briscatms.freightscout";

}  // namespace context
