// What a second copy of the program does: hand its launch over to the running
// copy and end. Plain POSIX, no toolkit, so the program can hold the election
// before it loads one.
#pragma once

#include <chrono>
#include <string>

#include "instance_files.h"
#include "platform/result.h"

namespace platform::gtk {

// How long a second copy keeps trying while a running copy holds the
// election: long enough for a cold start on a slow disk or a loaded machine.
inline constexpr std::chrono::milliseconds GIVE_UP_HAND_OVER_AFTER = std::chrono::seconds(30);

// This process's token from its launcher, as it was started:
// XDG_ACTIVATION_TOKEN (Wayland), else DESKTOP_STARTUP_ID (X11); empty when
// it has none.
std::string launch_activation_token();

// The election: the lock when this copy is the first, or when the running
// copy ends before it has taken this copy's launch (a descriptor held for the
// whole run). Otherwise this copy hands its launch over and ends here, with
// no window and no log line: exit code 0 once the running copy has taken it,
// 1 with a word on standard error when it gives up. Arguments too big to hand
// over stay behind, with a word on standard error; the running copy still
// comes to the front. The program holds the election before it loads the
// toolkit, the single-instance plugin when it was not handed a lock.
[[nodiscard]] Result<int> win_election_or_hand_over(
    const InstanceFiles& files, std::chrono::milliseconds give_up_after = GIVE_UP_HAND_OVER_AFTER);

}  // namespace platform::gtk
