// Signal connections that keep a shared object alive for as long as the
// connection exists, so a callback never sees a destroyed handle.
#pragma once

#include <memory>

#include <glib-object.h>

namespace platform::gtk {

template <class T>
gulong connect_shared(gpointer instance, const char* signal, GCallback callback,
                      std::shared_ptr<T> data) {
  return g_signal_connect_data(
      instance, signal, callback, new std::shared_ptr<T>(std::move(data)),
      [](gpointer held, GClosure*) { delete static_cast<std::shared_ptr<T>*>(held); },
      GConnectFlags{});
}

template <class T>
T& shared_data(gpointer held) {
  return **static_cast<std::shared_ptr<T>*>(held);
}

}  // namespace platform::gtk
