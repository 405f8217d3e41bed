// The start-up id that the default display gives a window's next focus
// request (X11). Xlib's macros stay in the .cpp.
#pragma once

#include <string>

namespace brisca::test {

// Empty without an X11 display or an id.
std::string display_startup_id();
void clear_display_startup_id();

}  // namespace brisca::test
