// A fault the program cannot handle: the message goes to standard error and
// the process ends at once, without unwinding or exit handlers.
#pragma once

#include <string_view>

namespace platform {

[[noreturn]] void fatal(std::string_view message);

}  // namespace platform
