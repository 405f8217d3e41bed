// The default window icon: the executable's own application icon, read
// through the operating system's icon functions and turned into RGBA.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "context/executable_icon.h"

namespace context {

// RGBA pixels, four bytes per pixel.
struct IconImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const IconImage&, const IconImage&) = default;
};

// The two icon operations, apart so that tests can hand in their own bitmaps.
struct IconSource {
  std::function<int()> icon_size;
  std::function<std::optional<IconBitmaps>(std::uint32_t resource_id, int width, int height)> load;
};

IconSource system_icon_source();

// Absent when the icon cannot be loaded, is monochrome or its pixels cannot
// be read; nothing is logged (the log is not set up yet).
std::optional<IconImage> default_window_icon(const IconSource& source);

}  // namespace context
