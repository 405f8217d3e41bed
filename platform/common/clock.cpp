/*
 * Computes elapsed time between monotonic instants as seconds plus nanoseconds below one billion,
 * and adds durations to instants with carry.
 */
#include "platform/clock.h"

namespace platform {

namespace {
constexpr std::uint32_t NANOS_PER_SEC = 1'000'000'000;
}

std::optional<Duration> checked_elapsed(MonotonicInstant earlier, MonotonicInstant later) {
  if (later < earlier) return std::nullopt;
  Duration d{later.secs - earlier.secs, 0};
  if (later.nanos >= earlier.nanos) {
    d.nanos = later.nanos - earlier.nanos;
  } else {
    // Borrow a second: from 5.2 s to 7.1 s gives 1 s and 100,000,000 + 1,000,000,000 − 200,000,000
    // = 900,000,000 ns.
    d.secs -= 1;
    d.nanos = later.nanos + NANOS_PER_SEC - earlier.nanos;
  }
  return d;
}

Duration saturating_elapsed(MonotonicInstant earlier, MonotonicInstant later) {
  // A later instant that lies before the earlier one gives a zero duration.
  return checked_elapsed(earlier, later).value_or(Duration{});
}

MonotonicInstant operator+(MonotonicInstant at, Duration d) {
  std::uint64_t nanos = std::uint64_t{at.nanos} + d.nanos;
  return {at.secs + d.secs + nanos / NANOS_PER_SEC,
          static_cast<std::uint32_t>(nanos % NANOS_PER_SEC)};
}

}  // namespace platform
