/*
 * Runs the throttle's check under its mutex, so concurrent hand-offs read and move one shared
 * last_open.
 */
#include "navigation.h"

namespace brisca::navigation {

bool ExternalOpenThrottle::allow(platform::MonotonicInstant now) {
  std::lock_guard lock(mutex);
  if (last_open && platform::saturating_elapsed(*last_open, now) < min_interval) return false;
  last_open = now;
  return true;
}

}  // namespace brisca::navigation
