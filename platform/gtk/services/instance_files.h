// Where the copies of one program meet: a private per-user folder keyed by the
// application identifier, holding the election lock and the hand-over socket.
// Plain POSIX, no toolkit: a second copy needs nothing more to hand over.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/result.h"

namespace platform::gtk {

struct InstanceFiles {
  std::filesystem::path lock;
  std::filesystem::path socket;
};

// $XDG_RUNTIME_DIR/<identifier>, else /tmp/<identifier>-<uid>; created with
// mode 0700 and refused unless it is a real folder owned by this user and
// closed to everyone else.
[[nodiscard]] Result<InstanceFiles> instance_files(std::string_view identifier);

// Takes the election lock without waiting. A descriptor (close-on-exec, held
// for the whole run) when this copy is the first; nullopt when another holds it.
[[nodiscard]] Result<std::optional<int>> take_instance_lock(const std::filesystem::path& lock);

// Sends a framed hand-over and waits a bounded time for the running copy's
// acknowledgement; tries again for up to two seconds while it is turned away
// (no listener yet, a full backlog, closed without an acknowledgement).
// Nothing is reported: a second copy ends either way.
void send_hand_over(const std::filesystem::path& socket, std::string_view frame);

}  // namespace platform::gtk
