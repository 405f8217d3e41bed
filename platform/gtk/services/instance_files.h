// Where the copies of one program meet: a private per-user folder keyed by the
// application identifier, holding the election lock and the hand-over socket.
// Plain POSIX, no toolkit: a second copy needs nothing more to hand over.
#pragma once

#include <chrono>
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

// The running copy's listening socket (non-blocking, close-on-exec), made
// right after it has won the election, so that second copies queue up from
// then on. Replaces a stale socket left by an earlier copy: the lock proves
// nobody listens on it.
[[nodiscard]] Result<int> listen_for_hand_overs(const std::filesystem::path& socket);

enum class HandOverAttempt {
  Acknowledged,  // the running copy has taken it, exactly once
  TurnedAway,    // nobody listening, dropped, or no answer by the deadline: not taken
  ForeignPeer,   // the socket is served by another user
};

// Sends a framed hand-over and waits until the deadline for the running
// copy's acknowledgement. A hand-over not acknowledged by then is withdrawn:
// the running copy can no longer acknowledge it, so it is never taken.
HandOverAttempt try_hand_over(const std::filesystem::path& socket, std::string_view frame,
                              std::chrono::steady_clock::time_point deadline);

// The poll() time-out that ends at `deadline`: 0 once it has passed.
int milliseconds_until(std::chrono::steady_clock::time_point deadline);

}  // namespace platform::gtk
