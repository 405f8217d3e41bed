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
};

}  // namespace brisca::navigation
