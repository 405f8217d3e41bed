// What a second copy of the program does: hand its launch over to the running
// copy and end. Plain POSIX, no toolkit, so the program can hold the election
// before it loads one.
#pragma once

#include <filesystem>
#include <string>

#include "instance_files.h"
#include "platform/result.h"

namespace platform::gtk {

// This process's token from its launcher, as it was started:
// XDG_ACTIVATION_TOKEN (Wayland), else DESKTOP_STARTUP_ID (X11); empty when
// it has none.
std::string launch_activation_token();

// No window, no log line: whether or not a running copy took the hand-over,
// this copy is done (exit code 0). Arguments too big to hand over stay
// behind, with a word on standard error; the running copy still comes to the
// front.
[[noreturn]] void hand_over_and_exit(const std::filesystem::path& socket);

// The election: the lock when this copy is the first (a descriptor held for
// the whole run); a second copy hands over and ends here. The program holds
// it before it loads the toolkit, the single-instance plugin when it was not
// handed a lock.
[[nodiscard]] Result<int> win_election_or_hand_over(const InstanceFiles& files);

}  // namespace platform::gtk
