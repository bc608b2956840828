// Pictures made by tests: KTX 1.1 files of solid DXT1 or DXT5 blocks, stored as LZ4 frames as
// the game embeds its own. Test thread.
#pragma once

#include <lz4frame.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

namespace tessarine::gpu::test_support {

inline constexpr std::uint32_t k_gl_dxt1 = 0x83F1;
inline constexpr std::uint32_t k_gl_dxt5 = 0x83F3;

// A DXT colour as its 5-6-5 bits.
struct Rgb565 {
  std::uint8_t r = 0;  // 0..31
  std::uint8_t g = 0;  // 0..63
  std::uint8_t b = 0;  // 0..31

  // The 8-bit channels the GPU decodes these bits to.
  [[nodiscard]] std::array<std::uint8_t, 3> bytes() const {
    return {static_cast<std::uint8_t>(r << 3 | r >> 2), static_cast<std::uint8_t>(g << 2 | g >> 4),
            static_cast<std::uint8_t>(b << 3 | b >> 2)};
  }
  [[nodiscard]] std::uint16_t bits() const {
    return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
  }
};

// One DXT1 block of a single colour (both end points equal, every index 0).
inline std::array<std::byte, 8> dxt1_block(Rgb565 colour) {
  std::array<std::byte, 8> block{};
  const std::uint16_t bits = colour.bits();
  std::memcpy(block.data(), &bits, 2);
  std::memcpy(block.data() + 2, &bits, 2);
  return block;
}

// One DXT5 block of a single colour and alpha.
inline std::array<std::byte, 16> dxt5_block(Rgb565 colour, std::uint8_t alpha) {
  std::array<std::byte, 16> block{};
  block[0] = std::byte{alpha};
  block[1] = std::byte{alpha};
  const auto colour_block = dxt1_block(colour);
  std::memcpy(block.data() + 8, colour_block.data(), 8);
  return block;
}

// A level of `blocks_x` x `blocks_y` blocks, each chosen by `block_at(bx, by)`.
template <typename F>
std::vector<std::byte> level_of(std::uint32_t blocks_x, std::uint32_t blocks_y, F&& block_at) {
  std::vector<std::byte> level;
  for (std::uint32_t by = 0; by < blocks_y; ++by) {
    for (std::uint32_t bx = 0; bx < blocks_x; ++bx) {
      const auto block = block_at(bx, by);
      std::ranges::copy(block, std::back_inserter(level));
    }
  }
  return level;
}

// A level of `count` copies of one block, filled by doubling what is there (fast also for the
// megabytes of a large picture).
template <std::size_t N>
std::vector<std::byte> repeated(const std::array<std::byte, N>& block, std::size_t count) {
  std::vector<std::byte> level(N * count);
  if (count == 0) return level;
  std::memcpy(level.data(), block.data(), N);
  for (std::size_t filled = N; filled < level.size(); filled *= 2) {
    std::memcpy(level.data() + filled, level.data(), std::min(filled, level.size() - filled));
  }
  return level;
}

// A KTX 1.1 file: the header with `level_count` levels (by default as many as given) and the
// levels themselves.
inline std::vector<std::byte> ktx_file(std::uint32_t width, std::uint32_t height,
                                       std::uint32_t internal_format,
                                       const std::vector<std::vector<std::byte>>& levels,
                                       std::int64_t level_count = -1) {
  static constexpr std::uint8_t k_identifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31,
                                                    0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::byte> out;
  const auto put = [&](std::uint32_t value) {
    std::byte bytes[4];
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
  };
  for (const std::uint8_t b : k_identifier) out.push_back(std::byte{b});
  const auto count = static_cast<std::uint32_t>(
      level_count < 0 ? static_cast<std::int64_t>(levels.size()) : level_count);
  for (const std::uint32_t field :
       {0x04030201U, 0U, 1U, 0U, internal_format, 0x1908U, width, height, 0U, 0U, 1U, count, 0U}) {
    put(field);
  }
  for (const auto& level : levels) {
    put(static_cast<std::uint32_t>(level.size()));
    out.insert(out.end(), level.begin(), level.end());
  }
  return out;
}

// `content` as one LZ4 frame.
inline std::vector<std::byte> lz4_framed(std::span<const std::byte> content) {
  std::vector<std::byte> frame(LZ4F_compressFrameBound(content.size(), nullptr));
  frame.resize(
      LZ4F_compressFrame(frame.data(), frame.size(), content.data(), content.size(), nullptr));
  return frame;
}

// The blocks of a picture's whole chain, every level of DXT5 blocks of one colour and alpha;
// `width` x `height` at level 0, down to a shorter side of one pixel unless `levels` says.
inline std::vector<std::vector<std::byte>> solid_chain(std::uint32_t width, std::uint32_t height,
                                                       std::uint32_t internal_format,
                                                       std::uint32_t levels, Rgb565 colour,
                                                       std::uint8_t alpha = 255) {
  std::vector<std::vector<std::byte>> chain;
  for (std::uint32_t level = 0; level < levels; ++level) {
    const std::uint32_t w = std::max<std::uint32_t>(width >> level, 1);
    const std::uint32_t h = std::max<std::uint32_t>(height >> level, 1);
    const std::size_t blocks = std::size_t{(w + 3) / 4} * ((h + 3) / 4);
    chain.push_back(internal_format == k_gl_dxt1 ? repeated(dxt1_block(colour), blocks)
                                                 : repeated(dxt5_block(colour, alpha), blocks));
  }
  return chain;
}

}  // namespace tessarine::gpu::test_support
