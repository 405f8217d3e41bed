// The notification rate limit's state.
#pragma once

#include <deque>
#include <mutex>

#include "platform/clock.h"

namespace brisca::notify {

struct NotifyLimiter {
  std::mutex mutex;
  std::deque<platform::MonotonicInstant> recent;  // admitted instants, oldest first
};

}  // namespace brisca::notify
