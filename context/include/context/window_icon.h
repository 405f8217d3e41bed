// The default window icon: the executable's own application icon, read
// through the operating system's icon functions and turned into RGBA.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/os.h"

namespace context {

// RGBA pixels, four bytes per pixel.
struct IconImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const IconImage&, const IconImage&) = default;
};

// The executable's application icon resource.
inline constexpr std::uint32_t APPLICATION_ICON_ID = 32512;

// The two icon operations, apart so that tests can hand in their own bitmaps.
struct IconSource {
  std::function<int()> icon_size;
  std::function<std::optional<platform::os::IconBitmaps>(std::uint32_t resource_id, int width,
                                                         int height)>
      load;
};

IconSource system_icon_source();

// Absent when the icon cannot be loaded, is monochrome or its pixels cannot
// be read; nothing is logged (the log is not set up yet).
std::optional<IconImage> default_window_icon(const IconSource& source);

}  // namespace context
