// S3TC decoding: both colour modes of DXT1, both alpha modes of DXT5 (whose colour block always
// has four colours), texel order within a block and levels that end inside a block. Test thread.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "gpu/s3tc.hpp"

namespace tessarine::gpu {
namespace {

using Texel = std::array<std::uint8_t, 4>;

std::vector<std::byte> bytes(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (const int value : values) out.push_back(static_cast<std::byte>(value));
  return out;
}

Texel texel_at(const std::vector<std::byte>& texels, std::uint32_t width, std::uint32_t x,
               std::uint32_t y) {
  Texel out{};
  for (std::size_t c = 0; c < 4; ++c) {
    out[c] = std::to_integer<std::uint8_t>(texels[(std::size_t{y} * width + x) * 4 + c]);
  }
  return out;
}

// Red 0xF800 and blue 0x001F end colours; the first four texels of the top row pick colours 0
// to 3, the rest colour 0.
constexpr int k_red_lo = 0x00;
constexpr int k_red_hi = 0xF8;
constexpr int k_blue_lo = 0x1F;
constexpr int k_blue_hi = 0x00;

TEST(S3tc, ColourBlocksOfBothModes) {
  struct Case {
    const char* name;
    Format format;
    std::vector<std::byte> block;
    std::array<Texel, 4> first_row;
  };
  const std::vector<std::byte> red_first =
      bytes({k_red_lo, k_red_hi, k_blue_lo, k_blue_hi, 0xE4, 0, 0, 0});
  const std::vector<std::byte> blue_first =
      bytes({k_blue_lo, k_blue_hi, k_red_lo, k_red_hi, 0xE4, 0, 0, 0});
  std::vector<std::byte> opaque_alpha = bytes({255, 255, 0, 0, 0, 0, 0, 0});
  std::vector<std::byte> dxt5_blue_first = opaque_alpha;
  dxt5_blue_first.insert(dxt5_blue_first.end(), blue_first.begin(), blue_first.end());
  const Case cases[] = {
      {"four colours",
       Format::Bc1RgbaSrgb,
       red_first,
       {Texel{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
      {"three colours and transparent black",
       Format::Bc1RgbaSrgb,
       blue_first,
       {Texel{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
      {"dxt5 always four",
       Format::Bc3RgbaSrgb,
       dxt5_blue_first,
       {Texel{0, 0, 255, 255}, {255, 0, 0, 255}, {85, 0, 170, 255}, {170, 0, 85, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::byte> texels = decode_s3tc(c.format, 4, 4, c.block);
    ASSERT_EQ(texels.size(), 64U);
    for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(texel_at(texels, 4, x, 0), c.first_row[x]);
    EXPECT_EQ(texel_at(texels, 4, 3, 3), c.first_row[0]);
  }
}

TEST(S3tc, AlphaBlocksOfBothModes) {
  // Texels 0 to 7 of the top two rows pick alphas 0 to 7: 3-bit indices 0, 1, ..., 7.
  const int indices[] = {0x88, 0xC6, 0xFA};
  const struct {
    int a0;
    int a1;
    std::array<std::uint8_t, 8> alphas;
  } cases[] = {{255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
               {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a0);
    const std::vector<std::byte> block =
        bytes({c.a0, c.a1, indices[0], indices[1], indices[2], 0, 0, 0, k_red_lo, k_red_hi,
               k_blue_lo, k_blue_hi, 0, 0, 0, 0});
    const std::vector<std::byte> texels = decode_s3tc(Format::Bc3RgbaSrgb, 4, 4, block);
    for (std::uint32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(texel_at(texels, 4, i % 4, i / 4)[3], c.alphas[i]) << i;
    }
    EXPECT_EQ(texel_at(texels, 4, 2, 3)[3], c.alphas[0]);
  }
}

TEST(S3tc, LevelsEndingInsideABlockKeepOnlyTheirTexels) {
  // Six by two texels: two blocks across, one down; the second block is blue where the first
  // is red, and only its first two columns and rows are kept.
  std::vector<std::byte> blocks = bytes({k_red_lo, k_red_hi, k_blue_lo, k_blue_hi, 0, 0, 0, 0});
  const std::vector<std::byte> second =
      bytes({k_red_lo, k_red_hi, k_blue_lo, k_blue_hi, 0x55, 0x55, 0x55, 0x55});
  blocks.insert(blocks.end(), second.begin(), second.end());
  const std::vector<std::byte> texels = decode_s3tc(Format::Bc1RgbaSrgb, 6, 2, blocks);
  ASSERT_EQ(texels.size(), 6U * 2U * 4U);
  EXPECT_EQ(texel_at(texels, 6, 3, 1), (Texel{255, 0, 0, 255}));
  EXPECT_EQ(texel_at(texels, 6, 4, 0), (Texel{0, 0, 255, 255}));
  EXPECT_EQ(texel_at(texels, 6, 5, 1), (Texel{0, 0, 255, 255}));
}

}  // namespace
}  // namespace tessarine::gpu
