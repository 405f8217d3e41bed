// The shell library's entry and its setup hook.
#pragma once

#include <memory>

#include "platform/app.h"

namespace brisca {

inline constexpr std::string_view LOG_TARGET = "brisca_carrier_shell_lib";

// The program: builds the shell and runs its event loop; never returns.
[[noreturn]] void run();

// Start-up up to a built shell: managed states, command handler, plug-ins,
// setup hook, the application context, the build. Fatal stops on failure.
std::unique_ptr<platform::App> build_shell();

// Runs once when the event loop is ready.
[[nodiscard]] platform::Status setup_shell(platform::App& app);

// The page-command handler: true when it knows and has answered the command.
bool handle_native_command(platform::Invoke& invoke);

// The second-launch callback of the single-instance service.
void on_second_instance(platform::App& app, std::vector<std::string> args, std::string cwd);

}  // namespace brisca
