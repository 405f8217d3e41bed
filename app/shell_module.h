// The shell as a module beside the program: everything that needs the
// toolkit, loaded only by the copy that won the single-instance election.
#pragma once

namespace brisca {

// Runs the shell to the end of the process. instance_lock is the election's
// lock the program holds, or -1 when it could not hold the election (the
// shell then holds it again and reports why it failed); hand_over_socket is
// the socket it listens on for second copies since it won, or -1 (the shell
// then listens itself, or reports why it cannot).
using ShellModuleEntry = void (*)(int instance_lock, int hand_over_socket);
inline constexpr const char* SHELL_MODULE_ENTRY = "brisca_directory_run";

}  // namespace brisca
