// The process-wide throttle of hand-offs to the system's default handler.
#pragma once

#include <mutex>
#include <optional>

#include "platform/clock.h"

namespace brisca::navigation {

struct ExternalOpenThrottle {
  std::mutex mutex;
  std::optional<platform::MonotonicInstant> last_open;
  platform::Duration min_interval{2, 0};

  // Admits a hand-off at `now` when at least min_interval has passed since the
  // last admitted one, and records it. A `now` before last_open counts as no
  // time elapsed; a refusal does not move last_open.
  bool allow(platform::MonotonicInstant now);
};

}  // namespace brisca::navigation
