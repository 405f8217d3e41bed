/*
 * Reads CLOCK_MONOTONIC and returns it as whole seconds plus nanoseconds, unaffected by changes to
 * the wall clock.
 */
#include "monotonic_clock.h"

#include <time.h>

namespace platform::gtk {

MonotonicInstant MonotonicClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return {static_cast<std::uint64_t>(ts.tv_sec), static_cast<std::uint32_t>(ts.tv_nsec)};
}

}  // namespace platform::gtk
