// The clock of the application: CLOCK_MONOTONIC.
#pragma once

#include "platform/clock.h"

namespace platform::gtk {

class MonotonicClock final : public Clock {
 public:
  MonotonicInstant now() const override;
};

}  // namespace platform::gtk
