// Errors are values: a result or a message text.
#pragma once

#include <expected>
#include <string>

namespace platform {

template <class T>
using Result = std::expected<T, std::string>;
using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> error(std::string message) {
  return std::unexpected(std::move(message));
}

}  // namespace platform
