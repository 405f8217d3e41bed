/*
 * Checks decode_ico, which turns ICO bytes into a top-down BGRA colour bitmap and mask bitmap at a
 * requested size. It also checks load_executable_icon and default_window_icon, which read the icon
 * built into the running executable. The ico helper assembles a one-image ICO in memory with the
 * little-endian writers put16 and put32, so each test controls the header, palette and stored rows
 * exactly. The later tests decode the icon file named by BRISCA_ICON_FILE and use that result as
 * the reference for what the executable and the window icon must hold.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "context/executable_icon.h"
#include "context/window_icon.h"

namespace context {
namespace {

// Reads the whole icon file as raw bytes; a file that cannot be opened yields an empty vector,
// which decode_ico rejects.
std::vector<std::uint8_t> read_icon_file() {
  // Binary mode keeps any newline translation from altering the bytes.
  std::ifstream in(BRISCA_ICON_FILE, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

// Writes the low 16 bits of v, low byte first: 0x1234 becomes 0x34, 0x12; higher bits are dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}
// Writes 32 bits as two little-endian halves, low half first, so 40 becomes 28 00 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// An ICO with one bitmap image: header, palette, colour rows and mask rows
// (both bottom-up, as stored).
std::vector<std::uint8_t> ico(std::uint8_t side, std::uint16_t bit_count,
                              const std::vector<std::uint8_t>& palette,
                              const std::vector<std::uint8_t>& color_rows,
                              const std::vector<std::uint8_t>& mask_rows) {
  // The image starts with the 40-byte BITMAPINFOHEADER, then the palette, the colour rows and the
  // AND-mask rows.
  std::vector<std::uint8_t> image;
  put32(image, 40);
  put32(image, side);
  // The ICO height field counts colour rows plus mask rows, so it is twice the side.
  put32(image, side * 2u);
  put16(image, 1);
  put16(image, bit_count);
  // Six more 32-bit fields: compression (0, uncompressed), image size, two resolutions, colours
  // used and colours important; only index 4, colours used, is set, to the number of four-byte
  // palette entries.
  for (int i = 0; i < 6; ++i)
    put32(image, i == 4 ? static_cast<std::uint32_t>(palette.size() / 4) : 0);
  image.insert(image.end(), palette.begin(), palette.end());
  image.insert(image.end(), color_rows.begin(), color_rows.end());
  image.insert(image.end(), mask_rows.begin(), mask_rows.end());

  // The ICONDIR header: reserved 0, type 1 for an icon (type 2 is the cursor case rejected below),
  // one entry.
  std::vector<std::uint8_t> file;
  put16(file, 0);
  put16(file, 1);
  put16(file, 1);
  // One-byte width and height, colour count 0 and a reserved byte; the 16-byte entry continues
  // with planes, bit count, size and offset.
  file.insert(file.end(), {side, side, 0, 0});
  put16(file, 1);
  put16(file, bit_count);
  put32(file, static_cast<std::uint32_t>(image.size()));
  // Offset 22 is the 6-byte header plus the single 16-byte entry, so the image follows at once.
  // For a 2x2 32-bit image the file is 22 + 40 + 16 + 8 = 86 bytes.
  put32(file, 22);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

// 2x2 pixels: bottom row stored first, each row padded to 4 bytes.
const std::vector<std::uint8_t> MASK_2X2 = {0x40, 0, 0, 0,   // bottom row: right pixel set
                                            0x80, 0, 0, 0};  // top row: left pixel set
// The decoded mask is top-down with four bytes per pixel: a set bit gives 255, 255, 255, 0 and a
// clear bit gives zeros. The top row has its left pixel set, and the bottom row its right pixel.
const std::vector<std::uint8_t> EXPECTED_MASK = {255, 255, 255, 0, 0,   0,   0,   0,  //
                                                 0,   0,   0,   0, 255, 255, 255, 0};

// Three bytes per pixel make 6 bytes per row, padded to 8. The decoder flips the rows so the top
// row (7..12) comes first and fills alpha with 0.
TEST(DecodeIco, TwentyFourBitImageWithMask) {
  const std::vector<std::uint8_t> rows = {1, 2, 3, 4,  5,  6,  0, 0,   // bottom row
                                          7, 8, 9, 10, 11, 12, 0, 0};  // top row
  auto bitmaps = decode_ico(ico(2, 24, {}, rows, MASK_2X2), 2, 2);
  ASSERT_TRUE(bitmaps.has_value());
  ASSERT_TRUE(bitmaps->color.has_value());
  EXPECT_EQ(bitmaps->color->bgra,
            (std::vector<std::uint8_t>{7, 8, 9, 0, 10, 11, 12, 0, 1, 2, 3, 0, 4, 5, 6, 0}));
  EXPECT_EQ(bitmaps->mask.bgra, EXPECTED_MASK);
}

// Two palette entries of four bytes each. The bottom row holds indices 1, 0 and the top row 0, 1,
// so the top-down output is entry 0, entry 1, then entry 1, entry 0.
TEST(DecodeIco, PaletteImages) {
  const std::vector<std::uint8_t> palette = {10, 20, 30, 0, 40, 50, 60, 0};
  const std::vector<std::uint8_t> eight_bit = {1, 0, 0, 0, 0, 1, 0, 0};
  // At 4 bits the high nibble is the left pixel, so 0x10 gives indices 1, 0, the same as the 8-bit
  // rows.
  const std::vector<std::uint8_t> four_bit = {0x10, 0, 0, 0, 0x01, 0, 0, 0};
  const std::vector<std::uint8_t> expected = {10, 20, 30, 0, 40, 50, 60, 0,
                                              40, 50, 60, 0, 10, 20, 30, 0};
  for (const auto& [bits, rows] : {std::pair{8, eight_bit}, std::pair{4, four_bit}}) {
    auto bitmaps =
        decode_ico(ico(2, static_cast<std::uint16_t>(bits), palette, rows, MASK_2X2), 2, 2);
    ASSERT_TRUE(bitmaps && bitmaps->color) << bits;
    EXPECT_EQ(bitmaps->color->bgra, expected) << bits;
  }
}

// A 1-bit image comes back with no colour bitmap, but its mask is still decoded.
TEST(DecodeIco, OneBitImageIsMonochrome) {
  const std::vector<std::uint8_t> palette = {0, 0, 0, 0, 255, 255, 255, 0};
  auto bitmaps = decode_ico(ico(2, 1, palette, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, MASK_2X2), 2, 2);
  ASSERT_TRUE(bitmaps.has_value());
  EXPECT_FALSE(bitmaps->color.has_value());
  EXPECT_EQ(bitmaps->mask.bgra, EXPECTED_MASK);
}

// Every byte of a 32-bit pixel carries that pixel's number: bottom row 1, 2 and top row 3, 4.
// Asking for 4x4 from this 2x2 image must give both bitmaps at 4x4.
TEST(DecodeIco, ScalesTheNearestImage) {
  const std::vector<std::uint8_t> rows = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
  auto bitmaps = decode_ico(ico(2, 32, {}, rows, MASK_2X2), 4, 4);
  ASSERT_TRUE(bitmaps && bitmaps->color);
  EXPECT_EQ(bitmaps->color->width, 4u);
  EXPECT_EQ(bitmaps->color->height, 4u);
  EXPECT_EQ(bitmaps->mask.width, 4u);
  EXPECT_EQ(bitmaps->color->bgra[0], 3);                // top-left from the top row
  // (3 * 4 + 3) * 4 = 60 is the first byte of the bottom-right pixel in a 4-wide image, which must
  // come from the source's bottom-right pixel, 2.
  EXPECT_EQ(bitmaps->color->bgra[(3 * 4 + 3) * 4], 2);  // bottom-right
}

TEST(DecodeIco, RejectsWhatItCannotRead) {
  const std::vector<std::uint8_t> rows(16, 7);
  const std::vector<std::uint8_t> good = ico(2, 32, {}, rows, MASK_2X2);
  // Dropping the last byte leaves the image one byte shorter than the size its directory entry
  // states.
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> png = good;
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Offset 22 is where the image data begins, so the image now starts with the PNG signature.
  std::copy(std::begin(signature), std::end(signature), png.begin() + 22);
  std::vector<std::uint8_t> compressed = good;
  // Offset 22 + 16 is the compression field of the bitmap header.
  compressed[22 + 16] = 1;  // BI_RLE8
  std::vector<std::uint8_t> sixteen_bit = good;
  // Offset 22 + 14 is the bit count field of the bitmap header.
  sixteen_bit[22 + 14] = 16;
  std::vector<std::uint8_t> cursor = good;
  // Byte 2 is the low byte of the ICONDIR type.
  cursor[2] = 2;
  std::vector<std::uint8_t> entry_out_of_file = good;
  // Byte 18 is the low byte of the entry's image offset, so 22 becomes 255, past the end of the
  // 86-byte file.
  entry_out_of_file[18] = 0xff;
  std::vector<std::uint8_t> many_entries = good;
  // Byte 4 is the low byte of the entry count; 255 entries need 6 + 255 * 16 bytes, far more than
  // the file holds.
  many_entries[4] = 0xff;

  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"empty", {}},
      {"truncated", truncated},
      {"png image", png},
      {"compressed", compressed},
      {"16-bit", sixteen_bit},
      {"cursor", cursor},
      {"entry out of file", entry_out_of_file},
      {"directory longer than the file", many_entries},
  };
  // The unmodified file must decode, so each failure below comes from its single edit.
  ASSERT_TRUE(decode_ico(good, 2, 2).has_value());
  for (const auto& [name, file] : cases) EXPECT_FALSE(decode_ico(file, 2, 2).has_value()) << name;
  // A requested size of zero, or a negative one, is refused even for a good file.
  EXPECT_FALSE(decode_ico(good, 0, 0).has_value());
  EXPECT_FALSE(decode_ico(good, -1, 32).has_value());
}

// The corner and centre checks hold at every listed size; at 16 the centre offset is (8 * 16 + 8)
// * 4 = 544.
TEST(DecodeIco, ProductIconAtEverySize) {
  const std::vector<std::uint8_t> file = read_icon_file();
  for (int size : {16, 24, 32, 48, 64, 256}) {
    auto bitmaps = decode_ico(file, size, size);
    ASSERT_TRUE(bitmaps && bitmaps->color) << size;
    EXPECT_EQ(bitmaps->color->width, static_cast<std::uint32_t>(size));
    // The corner lies outside the rounded square: transparent in both.
    EXPECT_EQ(bitmaps->color->bgra[3], 0) << size;
    // A non-zero mask byte marks the pixel transparent in the mask, matching the colour's zero
    // alpha.
    EXPECT_NE(bitmaps->mask.bgra[0], 0) << size;
    // The centre is opaque.
    const std::size_t centre = (std::size_t(size / 2) * size + size / 2) * 4;
    EXPECT_EQ(bitmaps->color->bgra[centre + 3], 255) << size;
    EXPECT_EQ(bitmaps->mask.bgra[centre], 0) << size;
  }
}

TEST(ExecutableIcon, TheExecutableCarriesTheProductIcon) {
  auto bitmaps = load_executable_icon(context::APPLICATION_ICON_ID, 32, 32);
  ASSERT_TRUE(bitmaps && bitmaps->color);
  // The icon embedded under APPLICATION_ICON_ID must decode to the same pixels as the icon file at
  // 32x32; an id with no icon gives no value.
  EXPECT_EQ(bitmaps->color->bgra, decode_ico(read_icon_file(), 32, 32)->color->bgra);
  EXPECT_FALSE(load_executable_icon(1, 32, 32).has_value());
}

TEST(ExecutableIcon, DefaultWindowIconIsTheProductIconInRgba) {
  auto icon = context::default_window_icon(context::system_icon_source());
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  const Bitmap color = *decode_ico(read_icon_file(), 32, 32)->color;
  ASSERT_EQ(icon->rgba.size(), color.bgra.size());
  // Red and blue swap places between BGRA and RGBA, and alpha stays in place.
  for (std::size_t at = 0; at < color.bgra.size(); at += 4) {
    ASSERT_EQ(icon->rgba[at], color.bgra[at + 2]);
    ASSERT_EQ(icon->rgba[at + 2], color.bgra[at]);
    ASSERT_EQ(icon->rgba[at + 3], color.bgra[at + 3]);
  }
}

}  // namespace
}  // namespace context
