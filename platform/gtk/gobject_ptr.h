// Owning pointers for GLib objects, released with their own unref.
#pragma once

#include <memory>

#include <glib-object.h>

namespace platform::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// A shared reference, for captures that must be copyable.
template <class T>
std::shared_ptr<T> shared_ref(T* object) {
  g_object_ref(object);
  return std::shared_ptr<T>(object, [](T* held) { g_object_unref(held); });
}

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};

template <class T>
using GMemoryPtr = std::unique_ptr<T, GFreeDeleter>;

}  // namespace platform::gtk
