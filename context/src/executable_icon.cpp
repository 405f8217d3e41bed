// The executable's icon resource on Linux: an ICO file linked into the
// executable by the brisca_executable_icon object library.
#include "context/executable_icon.h"

namespace context {

// Defined only in executables that link the icon object; elsewhere null.
[[gnu::weak]] std::span<const std::uint8_t> executable_icon_resource();

namespace {

// Desktop environments on Linux size window icons at 32 pixels by default.
constexpr int LINUX_ICON_SIZE = 32;

}  // namespace

int system_icon_size() { return LINUX_ICON_SIZE; }

std::optional<IconBitmaps> load_executable_icon(std::uint32_t resource_id, int width, int height) {
  if (resource_id != APPLICATION_ICON_ID || executable_icon_resource == nullptr)
    return std::nullopt;
  return decode_ico(executable_icon_resource(), width, height);
}

}  // namespace context
