// The settings of the windows the tests open, on either backend.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"

namespace brisca::test {

// A 640x480 window titled with its label (the desktop tests find windows by
// title). The given sites, the start pages and about:blank and about:srcdoc
// load in place; every other main-frame document is stopped and judged.
platform::WindowSettings window_settings(std::string label, std::string start_address,
                                         std::vector<platform::InPlaceTargets::Site> sites = {});

}  // namespace brisca::test
