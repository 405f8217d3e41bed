/*
 * Reads or clears the startup-notification id that GDK holds on the default display; without a
 * default X11 display both do nothing, and the read gives an empty string.
 */
#include "display_startup_id.h"

#include <gdk/gdk.h>
#include <gdk/x11/gdkx.h>

namespace brisca::test {

std::string display_startup_id() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return "";
  const char* id = gdk_x11_display_get_startup_notification_id(display);
  return id != nullptr ? id : "";
}

void clear_display_startup_id() {
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
    gdk_x11_display_set_startup_notification_id(display, nullptr);
  }
}

}  // namespace brisca::test
