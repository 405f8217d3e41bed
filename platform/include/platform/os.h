// Thin operating-system services with no toolkit behind them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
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

// This process's program file.
[[nodiscard]] Result<std::filesystem::path> program_file();
// Loads the module with this file name from the program's own folder and
// gives the address of its entry point; the module stays loaded until the
// process ends.
[[nodiscard]] Result<void*> module_entry(std::string_view module_file, const char* entry_point);

// The user's local application-data folder ($XDG_DATA_HOME, else ~/.local/share).
std::filesystem::path local_data_dir();

}  // namespace platform::os
