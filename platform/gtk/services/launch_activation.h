// The freedesktop launch protocols' activation token, handed from a second
// copy to the running one, so the running copy may raise its window where a
// window manager prevents focus stealing (as GtkApplication does).
#pragma once

#include <string>

namespace platform::gtk {

// While it lives, window focus requests on the default display carry the
// token; at its end the launch is reported complete. An empty token, or no
// display, changes nothing.
class LaunchActivation {
 public:
  explicit LaunchActivation(std::string token);
  ~LaunchActivation();
  LaunchActivation(const LaunchActivation&) = delete;
  LaunchActivation& operator=(const LaunchActivation&) = delete;

 private:
  std::string token_;
};

}  // namespace platform::gtk
