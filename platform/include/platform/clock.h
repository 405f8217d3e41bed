// The operating system's monotonic clock; never wall-clock time.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace platform {

struct Duration {
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;  // below 1e9
  friend auto operator<=>(const Duration&, const Duration&) = default;
  static constexpr Duration from_millis(std::uint64_t ms) {
    return {ms / 1000, static_cast<std::uint32_t>((ms % 1000) * 1'000'000)};
  }
};

struct MonotonicInstant {
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;  // below 1e9
  friend auto operator<=>(const MonotonicInstant&, const MonotonicInstant&) = default;
};

// Time from `earlier` to `later`; nullopt when `earlier` lies after `later`.
std::optional<Duration> checked_elapsed(MonotonicInstant earlier, MonotonicInstant later);
// The same, saturating at zero.
Duration saturating_elapsed(MonotonicInstant earlier, MonotonicInstant later);
MonotonicInstant operator+(MonotonicInstant at, Duration d);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual MonotonicInstant now() const = 0;
};

}  // namespace platform
