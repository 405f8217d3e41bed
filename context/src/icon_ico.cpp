// ICO files: a directory of images, each a BMP without file header whose
// height counts the colour bitmap and the 1-bit AND mask below it.
#include <algorithm>
#include <tuple>

#include "context/executable_icon.h"

namespace context {
namespace {

// Header sizes of the ICO directory, a directory entry and the bitmap info header; MAX_SIDE bounds
// both the requested size and the decoded image.
constexpr std::size_t DIRECTORY_SIZE = 6;
constexpr std::size_t ENTRY_SIZE = 16;
constexpr std::size_t INFO_HEADER_MIN = 40;
constexpr std::uint32_t MAX_SIDE = 1024;
// Written into a mask pixel whose AND bit is set; its first byte is non-zero, which is what marks
// the pixel transparent.
constexpr std::uint8_t MASK_SET[4] = {255, 255, 255, 0};

// Little-endian reads with unchecked span indexing: callers must first make sure the bytes at `at`
// onward are in range.
std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

struct Entry {
  std::uint32_t width;
  std::uint32_t height;
  std::uint16_t bit_count;
  std::span<const std::uint8_t> image;
};

bool is_png(std::span<const std::uint8_t> image) {
  static constexpr std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return image.size() >= 8 && std::equal(SIGNATURE, SIGNATURE + 8, image.begin());
}

std::vector<Entry> bitmap_entries(std::span<const std::uint8_t> file) {
  std::vector<Entry> entries;
  // Reserved must be 0 and type 1; any other file, or a truncated entry table, yields no entries
  // rather than an error.
  if (file.size() < DIRECTORY_SIZE || u16(file, 0) != 0 || u16(file, 2) != 1) return entries;
  const std::size_t count = u16(file, 4);
  if (file.size() < DIRECTORY_SIZE + count * ENTRY_SIZE) return entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = DIRECTORY_SIZE + i * ENTRY_SIZE;
    const std::uint32_t size = u32(file, at + 8);
    const std::uint32_t offset = u32(file, at + 12);
    // Written as a subtraction so that offset plus size cannot overflow; entries pointing outside
    // the file are skipped rather than failing the whole file.
    if (offset > file.size() || size > file.size() - offset) continue;
    const std::span<const std::uint8_t> image = file.subspan(offset, size);
    // PNG-compressed images are left out, so a file with only PNG images gives no entries and
    // decode_ico returns nullopt.
    if (is_png(image)) continue;
    // A stored width or height of 0 stands for 256.
    entries.push_back({file[at] == 0 ? 256u : file[at], file[at + 1] == 0 ? 256u : file[at + 1],
                       u16(file, at + 6), image});
  }
  return entries;
}

// The exact size with the most colours; else the smallest larger image;
// else the largest.
const Entry* choose(const std::vector<Entry>& entries, std::uint32_t width, std::uint32_t height) {
  const Entry* best = nullptr;
  auto rank = [&](const Entry& e) {
    const bool exact = e.width == width && e.height == height;
    const bool larger = e.width >= width && e.height >= height;
    return std::tuple(
        exact, exact ? e.bit_count : 0u, larger,
        larger ? -static_cast<std::int64_t>(e.width) : static_cast<std::int64_t>(e.width));
  };
  for (const Entry& entry : entries) {
    // Strict comparison keeps the earlier entry on a tie.
    if (best == nullptr || rank(entry) > rank(*best)) best = &entry;
  }
  return best;
}

std::optional<IconBitmaps> decode_bitmap(std::span<const std::uint8_t> image) {
  if (image.size() < INFO_HEADER_MIN) return std::nullopt;
  const std::uint32_t header_size = u32(image, 0);
  const auto width = static_cast<std::int32_t>(u32(image, 4));
  const auto double_height = static_cast<std::int32_t>(u32(image, 8));
  const std::uint16_t bit_count = u16(image, 14);
  const std::uint32_t compression = u32(image, 16);
  const std::uint32_t colors_used = u32(image, 32);
  // The stored height counts the colour bitmap and the mask together, so it must be positive and
  // even; only uncompressed images are accepted.
  if (header_size < INFO_HEADER_MIN || header_size > image.size() || width <= 0 ||
      double_height <= 0 || double_height % 2 != 0 || compression != 0) {
    return std::nullopt;
  }
  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(double_height / 2);
  if (w > MAX_SIDE || h > MAX_SIDE) return std::nullopt;
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24 && bit_count != 32) {
    return std::nullopt;
  }

  // Only images of up to 8 bits have a palette; a non-zero colors_used shortens it but may not
  // exceed 2^bit_count.
  const std::size_t palette_max = bit_count <= 8 ? std::size_t{1} << bit_count : 0;
  const std::size_t palette_size = colors_used != 0 && bit_count <= 8 ? colors_used : palette_max;
  if (palette_size > palette_max) return std::nullopt;
  // Rows are padded to 4 bytes: width 32 at 24 bits gives 96 bytes, width 5 at 4 bits gives 4, and
  // a 32-pixel mask row gives 4.
  const std::size_t color_stride = (std::size_t{w} * bit_count + 31) / 32 * 4;
  const std::size_t mask_stride = (std::size_t{w} + 31) / 32 * 4;
  const std::size_t palette_at = header_size;
  const std::size_t color_at = palette_at + palette_size * 4;
  const std::size_t mask_at = color_at + color_stride * h;
  // The palette, colour rows and mask lie in that order, so this one check covers every read
  // below.
  if (mask_at + mask_stride * h > image.size()) return std::nullopt;

  IconBitmaps bitmaps;
  bitmaps.mask = {w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0)};
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::size_t row = mask_at + (h - 1 - y) * mask_stride;  // rows are stored bottom-up
    for (std::uint32_t x = 0; x < w; ++x) {
      // The most significant bit of each mask byte is the leftmost pixel.
      if (image[row + x / 8] & (0x80 >> (x % 8))) {
        std::copy_n(MASK_SET, 4, bitmaps.mask.bgra.begin() + (std::size_t{y} * w + x) * 4);
      }
    }
  }
  if (bit_count == 1) return bitmaps;  // monochrome: no colour bitmap

  Bitmap color{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0)};
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::size_t row = color_at + (h - 1 - y) * color_stride;
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* out = color.bgra.data() + (std::size_t{y} * w + x) * 4;
      if (bit_count == 32) {
        // 32-bit pixels are copied as stored in BGRA; 24-bit pixels copy three bytes and leave
        // alpha at 0.
        std::copy_n(image.begin() + row + std::ptrdiff_t{x} * 4, 4, out);
      } else if (bit_count == 24) {
        std::copy_n(image.begin() + row + std::ptrdiff_t{x} * 3, 3, out);
      } else {
        const std::size_t bit = std::size_t{x} * bit_count;
        // Pixels are packed from the high bits down: at 4 bits, x=0 shifts by 4 and x=1 by 0.
        const unsigned shift = 8 - bit_count - bit % 8;
        const std::size_t index = (image[row + bit / 8] >> shift) & ((1u << bit_count) - 1);
        // A single out-of-range palette index makes the whole image fail rather than being
        // clamped.
        if (index >= palette_size) return std::nullopt;
        // Palette entries take 4 bytes each and only the three colour bytes are copied, so alpha
        // stays 0.
        std::copy_n(image.begin() + palette_at + index * 4, 3, out);
      }
    }
  }
  bitmaps.color = std::move(color);
  return bitmaps;
}

Bitmap scale(const Bitmap& bitmap, std::uint32_t width, std::uint32_t height) {
  Bitmap scaled{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y) {
    // Nearest-neighbour sampling by integer division: scaling 64 down to 32 maps row 5 to row 10,
    // and 16 up to 32 maps column 5 to column 2.
    const std::size_t source_y = std::size_t{y} * bitmap.height / height;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t source_x = std::size_t{x} * bitmap.width / width;
      std::copy_n(bitmap.bgra.begin() + (source_y * bitmap.width + source_x) * 4, 4,
                  scaled.bgra.begin() + (std::size_t{y} * width + x) * 4);
    }
  }
  return scaled;
}

}  // namespace

std::optional<IconBitmaps> decode_ico(std::span<const std::uint8_t> file, int width, int height) {
  if (width < 1 || height < 1 || width > static_cast<int>(MAX_SIDE) ||
      height > static_cast<int>(MAX_SIDE)) {
    return std::nullopt;
  }
  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(height);
  const std::vector<Entry> entries = bitmap_entries(file);
  const Entry* entry = choose(entries, w, h);
  if (entry == nullptr) return std::nullopt;

  std::optional<IconBitmaps> bitmaps = decode_bitmap(entry->image);
  // Failures and images already at the requested size are returned as decoded; otherwise the mask
  // and any colour bitmap are both scaled.
  if (!bitmaps || (bitmaps->mask.width == w && bitmaps->mask.height == h)) return bitmaps;
  bitmaps->mask = scale(bitmaps->mask, w, h);
  if (bitmaps->color) bitmaps->color = scale(*bitmaps->color, w, h);
  return bitmaps;
}

}  // namespace context
