// The shell as a module beside the program: everything that needs the
// toolkit, loaded only by the copy that won the single-instance election.
#pragma once

namespace brisca {

// Runs the shell to the end of the process. instance_lock is the election's
// lock the program holds, or -1 when it could not hold the election (the
// shell then holds it again and reports why it failed).
using ShellModuleEntry = void (*)(int instance_lock);
inline constexpr const char* SHELL_MODULE_ENTRY = "brisca_directory_run";

}  // namespace brisca
