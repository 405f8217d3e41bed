// Managed state: one value per type, owned by the application for the run.
#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <typeindex>
#include <utility>

#include "platform/fatal.h"

namespace platform {

class StateRegistry {
 public:
  // A second registration of one type is a fatal stop.
  template <class T, class... Args>
  void manage(Args&&... args) {
    insert(typeid(T), std::make_shared<T>(std::forward<Args>(args)...));
  }
  // Registers an existing object under the type T (e.g. a service interface).
  template <class T>
  void manage_shared(std::shared_ptr<T> value) {
    insert(typeid(T), std::move(value));
  }
  // A lookup of a type never registered is a fatal stop.
  template <class T>
  T& get() const {
    return *static_cast<T*>(find(typeid(T), true));
  }
  template <class T>
  T* try_get() const {
    return static_cast<T*>(find(typeid(T), false));
  }

 private:
  void insert(std::type_index type, std::shared_ptr<void> value);
  void* find(std::type_index type, bool required) const;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace platform
