// What a running copy does when a second copy hands over, on every backend.
#pragma once

#include <string>
#include <vector>

#include "platform/services.h"

namespace platform {

// The deep-link service, if any, takes the arguments first (and announces a
// link), then the second-launch callback, if any, runs.
void receive_second_launch(App& app, const SecondInstanceCallback& callback,
                           std::vector<std::string> args, std::string cwd);

}  // namespace platform
