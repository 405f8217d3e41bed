/*
 * Builds the default window icon from the executable's application icon at the system's standard
 * icon size, through an IconSource whose size query and loader can be replaced. The BGRA color
 * bitmap is checked, given alpha from its AND mask when every alpha byte is zero, then turned into
 * RGBA by swapping blue and red.
 */
#include "context/window_icon.h"

#include <algorithm>

namespace context {
namespace {

// Systems that report no standard icon size get the common 32 pixels.
constexpr int FALLBACK_ICON_SIZE = 32;

bool all_alpha_zero(const std::vector<std::uint8_t>& bgra) {
  for (std::size_t i = 3; i < bgra.size(); i += 4) {
    if (bgra[i] != 0) return false;
  }
  return true;
}

bool mask_pixel_is_zero(const std::vector<std::uint8_t>& mask, std::size_t pixel) {
  const std::size_t at = pixel * 4;
  return mask[at] == 0 && mask[at + 1] == 0 && mask[at + 2] == 0 && mask[at + 3] == 0;
}

}  // namespace

IconSource system_icon_source() { return {system_icon_size, load_executable_icon}; }

std::optional<IconImage> default_window_icon(const IconSource& source) {
  int size = source.icon_size();
  if (size < 1) size = FALLBACK_ICON_SIZE;

  std::optional<IconBitmaps> bitmaps = source.load(APPLICATION_ICON_ID, size, size);
  if (!bitmaps || !bitmaps->color) return std::nullopt;

  Bitmap& color = *bitmaps->color;
  const std::size_t pixels = std::size_t{color.width} * color.height;
  // A bitmap with no pixels, or whose byte count is not four per pixel, yields no icon.
  if (pixels == 0 || color.bgra.size() != pixels * 4) return std::nullopt;

  // An icon without alpha carries its transparency in the AND mask only.
  if (all_alpha_zero(color.bgra)) {
    const std::vector<std::uint8_t>& mask = bitmaps->mask.bgra;
    // The mask may hold fewer pixels than the color bitmap; pixels past its end keep alpha zero.
    const std::size_t shared = std::min(pixels, mask.size() / 4);
    for (std::size_t pixel = 0; pixel < shared; ++pixel) {
      // A mask pixel of all zero bytes becomes opaque (255); any nonzero byte makes it
      // transparent.
      color.bgra[pixel * 4 + 3] = mask_pixel_is_zero(mask, pixel) ? 255 : 0;
    }
  }

  for (std::size_t at = 0; at < color.bgra.size(); at += 4)
    std::swap(color.bgra[at], color.bgra[at + 2]);
  return IconImage{std::move(color.bgra), color.width, color.height};
}

}  // namespace context
