/*
 * Stores one shared value per type, keyed by type_index. insert stops the process on a second
 * value for the same type. find returns a raw pointer; when the type is absent it stops the
 * process if the value is required and returns null otherwise.
 */
#include "platform/state.h"

#include <string>

namespace platform {

void StateRegistry::insert(std::type_index type, std::shared_ptr<void> value) {
  // emplace never replaces an existing value; .second is false when the type was already present.
  if (!states_.emplace(type, std::move(value)).second) {
    fatal(std::string("state for type '") + type.name() + "' is already being managed");
  }
}

void* StateRegistry::find(std::type_index type, bool required) const {
  auto it = states_.find(type);
  if (it != states_.end()) return it->second.get();
  if (required) {
    fatal(std::string("state of type '") + type.name() + "' is not managed");
  }
  return nullptr;
}

}  // namespace platform
