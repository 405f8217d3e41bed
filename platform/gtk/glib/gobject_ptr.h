// Owning pointers for reference-counted GLib values, released with their own
// unref. adopt() takes over a reference the caller holds (what a *_new or a
// "transfer full" call returns); retain() takes a reference of its own.
// Boxed types of other libraries add a RefCount specialisation next to
// their use.
#pragma once

#include <memory>

#include <glib-object.h>

namespace platform::gtk {

// GObject and its subclasses.
template <class T>
struct RefCount {
  static void ref(T* object) { g_object_ref(object); }
  static void unref(T* object) { g_object_unref(object); }
};

template <>
struct RefCount<GBytes> {
  static void ref(GBytes* bytes) { g_bytes_ref(bytes); }
  static void unref(GBytes* bytes) { g_bytes_unref(bytes); }
};

// Floating variants are sunk before they are adopted.
template <>
struct RefCount<GVariant> {
  static void ref(GVariant* variant) { g_variant_ref(variant); }
  static void unref(GVariant* variant) { g_variant_unref(variant); }
};

template <>
struct RefCount<GSource> {
  static void ref(GSource* source) { g_source_ref(source); }
  static void unref(GSource* source) { g_source_unref(source); }
};

template <class T>
struct Unref {
  void operator()(T* object) const { RefCount<T>::unref(object); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, Unref<T>>;

template <class T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

template <class T>
GObjectPtr<T> retain(T* object) {
  if (object) RefCount<T>::ref(object);
  return GObjectPtr<T>(object);
}

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};

// Memory the caller owns after a call, released with g_free.
template <class T>
using GMemoryPtr = std::unique_ptr<T, GFreeDeleter>;

}  // namespace platform::gtk
