// The one adapter from a GLib error to the text our errors carry.
#pragma once

#include <string>

#include <glib.h>

namespace platform::gtk {

// The error's message; the error is freed. A call may fail without setting one.
inline std::string take_error_text(GError* error) {
  if (!error) return "unknown error";
  std::string text = error->message;
  g_error_free(error);
  return text;
}

}  // namespace platform::gtk
