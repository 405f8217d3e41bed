// Command handlers and lookups shared by the desktop tests (child side).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "context/shell_context.h"
#include "platform/command.h"

namespace desktop {

// Records every call it receives; answers native_info with its arguments
// (or the bytes), fails it on {"fail": true}, and declines everything else.
platform::CommandHandler recording_handler();

// The program's table plus a grant of native_info for local http pages on
// 127.0.0.1 in the window "main".
context::ShellContext context_granting_loopback();

// The result lines that start with the prefix.
std::vector<std::string> lines_with(const std::vector<std::string>& lines, std::string_view prefix);

}  // namespace desktop
