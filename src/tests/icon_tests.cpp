// The built-in window icon: it decodes to 428 x 428 RGBA pixels with see-through corners and an
// opaque middle; a damaged or wrongly sized frame gives no icon. Test thread.
#include <gtest/gtest.h>
#include <lz4frame.h>

#include <vector>

#include "embedded/window_icon.hpp"
#include "window/icon.hpp"

namespace tessarine::window {
namespace {

std::uint8_t alpha_at(const std::vector<std::byte>& pixels, std::uint32_t x, std::uint32_t y) {
  return static_cast<std::uint8_t>(pixels[(std::size_t{y} * k_icon_side + x) * 4 + 3]);
}

TEST(WindowIcon, DecodesToTheIconsPixels) {
  const auto pixels = window_icon_pixels();
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->size(), std::size_t{k_icon_side} * k_icon_side * 4);
  EXPECT_EQ(alpha_at(*pixels, 0, 0), 0);
  EXPECT_EQ(alpha_at(*pixels, k_icon_side - 1, k_icon_side - 1), 0);
  EXPECT_EQ(alpha_at(*pixels, k_icon_side / 2, k_icon_side / 2), 255);
  EXPECT_EQ(alpha_at(*pixels, 40, k_icon_side / 2), 255);
}

TEST(WindowIcon, ADamagedOrWronglySizedFrameGivesNoIcon) {
  const auto frame = assets::window_icon_bytes();
  std::vector<std::byte> cut(frame.begin(), frame.begin() + static_cast<long>(frame.size() / 2));
  EXPECT_FALSE(decode_icon(cut));

  const std::vector<std::byte> small(16 * 16 * 4, std::byte{1});
  std::vector<std::byte> small_frame(LZ4F_compressFrameBound(small.size(), nullptr));
  small_frame.resize(LZ4F_compressFrame(small_frame.data(), small_frame.size(), small.data(),
                                        small.size(), nullptr));
  EXPECT_FALSE(decode_icon(small_frame));
}

}  // namespace
}  // namespace tessarine::window
