/*
 * Ends the process fatally, with the setup hook's error text in the message.
 */
#include <string>

#include "platform/app.h"
#include "platform/fatal.h"

namespace platform {

void fail_setup(std::string_view error) {
  fatal("Failed to setup app: error encountered during setup hook: " + std::string(error));
}

}  // namespace platform
