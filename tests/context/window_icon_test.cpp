/*
 * Checks default_window_icon against a fake IconSource. It asks the source for a size, requests
 * icon 32512 at that size (32 when the size is not positive), and converts the colour bitmap from
 * BGRA to RGBA. When every colour alpha is zero, alpha comes from the mask instead: an all-zero
 * mask pixel gives 255 and any other gives 0. A failed read, a monochrome icon, too few pixel
 * bytes or an empty bitmap give no image.
 */
#include <gtest/gtest.h>

#include "context/window_icon.h"

namespace context {
namespace {

// A loader that records what it was asked for and hands back fixed bitmaps.
struct FakeIcon {
  // The size the source reports as the preferred one.
  int size = 32;
  std::optional<IconBitmaps> bitmaps;
  // Each load request as (id, width, height), in call order.
  std::vector<std::tuple<std::uint32_t, int, int>> requests;

  // The returned callbacks capture this, so the FakeIcon must outlive the source.
  IconSource source() {
    return {[this] { return size; },
            [this](std::uint32_t id, int width, int height) {
              requests.emplace_back(id, width, height);
              return bitmaps;
            }};
  }
};

Bitmap bitmap(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> bgra) {
  return Bitmap{width, height, std::move(bgra)};
}

TEST(DefaultWindowIcon, AsksForTheApplicationIconAtTheStandardSize) {
  struct Case {
    int reported;
    int asked;
  };
  // A reported size of 1 is passed through, while 0 and -7 fall back to 32.
  for (const Case c : {Case{32, 32}, Case{48, 48}, Case{1, 1}, Case{0, 32}, Case{-7, 32}}) {
    FakeIcon icon;
    icon.size = c.reported;
    // The fake holds no bitmaps, so no image results, yet exactly one request must still have been
    // made.
    EXPECT_FALSE(default_window_icon(icon.source()).has_value());
    ASSERT_EQ(icon.requests.size(), 1u);
    EXPECT_EQ(icon.requests[0], std::make_tuple(std::uint32_t{32512}, c.asked, c.asked))
        << "reported " << c.reported;
  }
}

TEST(DefaultWindowIcon, KeepsAlphaAndSwapsToRgba) {
  FakeIcon icon;
  // B, G, R, A; the mask would make every pixel transparent, but alpha is there.
  icon.bitmaps = IconBitmaps{bitmap(2, 1, {1, 2, 3, 200, 4, 5, 6, 0}),
                             bitmap(2, 1, {255, 255, 255, 0, 255, 255, 255, 0})};
  auto image = default_window_icon(icon.source());
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 1u);
  EXPECT_EQ(image->rgba, (std::vector<std::uint8_t>{3, 2, 1, 200, 6, 5, 4, 0}));
}

TEST(DefaultWindowIcon, TakesAlphaFromTheMaskWhenEveryAlphaIsZero) {
  FakeIcon icon;
  // The mask pixels are all zero, all 255, 0, 0, 0, 1 and all zero. Only an all-zero pixel becomes
  // alpha 255, so the result is 255, 0, 0, 255.
  icon.bitmaps =
      IconBitmaps{bitmap(2, 2, {10, 20, 30, 0, 11, 21, 31, 0, 12, 22, 32, 0, 13, 23, 33, 0}),
                  bitmap(2, 2, {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 1, 0, 0, 0, 0})};
  auto image = default_window_icon(icon.source());
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->rgba, (std::vector<std::uint8_t>{30, 20, 10, 255, 31, 21, 11, 0,  //
                                                    32, 22, 12, 0, 33, 23, 13, 255}));
}

TEST(DefaultWindowIcon, MaskAlphaCoversOnlyThePixelsBothImagesHold) {
  FakeIcon icon;
  // The mask has one pixel for a 3-pixel colour row: only the first pixel takes its alpha 255, and
  // the two without a mask pixel keep 0.
  icon.bitmaps =
      IconBitmaps{bitmap(3, 1, {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0}), bitmap(1, 1, {0, 0, 0, 0})};
  auto image = default_window_icon(icon.source());
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->rgba, (std::vector<std::uint8_t>{1, 1, 1, 255, 2, 2, 2, 0, 3, 3, 3, 0}));
}

TEST(DefaultWindowIcon, AbsentWhenTheIconCannotBeUsed) {
  struct Case {
    const char* name;
    std::optional<IconBitmaps> bitmaps;
  };
  // "short pixels" claims 2x2, which needs 16 bytes, but holds only 4.
  const Case cases[] = {
      {"read failure", std::nullopt},
      {"monochrome", IconBitmaps{std::nullopt, bitmap(1, 2, {0, 0, 0, 0, 255, 255, 255, 0})}},
      {"short pixels", IconBitmaps{bitmap(2, 2, {1, 2, 3, 4}), bitmap(2, 2, {})}},
      {"empty", IconBitmaps{bitmap(0, 0, {}), bitmap(0, 0, {})}},
  };
  for (const Case& c : cases) {
    FakeIcon icon;
    icon.bitmaps = c.bitmaps;
    EXPECT_FALSE(default_window_icon(icon.source()).has_value()) << c.name;
  }
}

}  // namespace
}  // namespace context
