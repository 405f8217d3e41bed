/*
 * One process-wide Environment, which reset_environment replaces with a default-constructed value.
 */
#include "platform/testing/environment.h"

namespace platform::testing {

Environment& environment() {
  static Environment env;
  return env;
}

void reset_environment() { environment() = Environment{}; }

}  // namespace platform::testing
