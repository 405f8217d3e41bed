// The executable's icon resource, read as the operating system's icon
// functions hand it out: a colour bitmap and an AND mask.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace context {

// The executable's application icon resource.
inline constexpr std::uint32_t APPLICATION_ICON_ID = 32512;

// A bitmap of 32-bit pixels in B, G, R, A byte order, rows top-down.
struct Bitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgra;
};

struct IconBitmaps {
  std::optional<Bitmap> color;  // absent for a monochrome icon
  Bitmap mask;                  // AND mask, one pixel per 4 bytes: 0 opaque, non-zero transparent
};

// Standard icon size; a value below 1 means "unknown".
int system_icon_size();
// Loads the executable's icon resource at the given size; nullopt when it cannot.
// The executable carries one icon, the application icon, as an ICO file
// linked in from the brisca_executable_icon object library.
std::optional<IconBitmaps> load_executable_icon(std::uint32_t resource_id, int width, int height);

// The image of an ICO file at the given size, scaled from the nearest image
// when none has that size. Only bitmap images (colour bitmap followed by the
// AND mask) are read; a 1-bit image is a monochrome icon.
std::optional<IconBitmaps> decode_ico(std::span<const std::uint8_t> file, int width, int height);

}  // namespace context
