#include "launch_activation.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/wayland/gdkwayland.h>
#endif

namespace platform::gtk {

LaunchActivation::LaunchActivation(std::string token) : token_(std::move(token)) {
  GdkDisplay* display = gdk_display_get_default();
  if (token_.empty() || display == nullptr) return;
#ifdef GDK_WINDOWING_X11
  // Its _TIME part becomes the user time of the next focus request.
  if (GDK_IS_X11_DISPLAY(display))
    gdk_x11_display_set_startup_notification_id(display, token_.c_str());
#endif
#ifdef GDK_WINDOWING_WAYLAND
  // The next focus request activates with the token (xdg-activation).
  if (GDK_IS_WAYLAND_DISPLAY(display))
    gdk_wayland_display_set_startup_notification_id(display, token_.c_str());
#endif
}

LaunchActivation::~LaunchActivation() {
  GdkDisplay* display = gdk_display_get_default();
  if (token_.empty() || display == nullptr) return;
  // Ends the launcher's start-up feedback for this launch.
  gdk_display_notify_startup_complete(display, token_.c_str());
}

}  // namespace platform::gtk
