// Thin operating-system services with no toolkit behind them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform::os {

// Starts a thread with the given stack size and name and waits for it.
// The error is the debug text of the operating system's error.
[[nodiscard]] Status run_on_thread(const std::string& name, std::size_t stack_size,
                                   std::function<void()> body);

// This process's arguments (program path first) and working directory.
std::vector<std::string> process_arguments();
std::string current_directory();

// The user's local application-data folder ($XDG_DATA_HOME, else ~/.local/share).
std::filesystem::path local_data_dir();

}  // namespace platform::os
