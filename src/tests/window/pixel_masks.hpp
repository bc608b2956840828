// Frames read back from the window and what tells two of them apart: the mask of the pixels
// that changed, its extent, and the alpha of a block-compressed picture to compare it with.
// Any thread (plain values).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "golden.hpp"

namespace tessarine::window::test_support {

// An RGBA frame, rows from the top.
using Picture = gpu::test_support::RgbaImage;

// One flag per pixel of a frame, rows from the top.
struct Mask {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> set;

  [[nodiscard]] bool at(std::uint32_t x, std::uint32_t y) const {
    return set[static_cast<std::size_t>(y) * width + x] != 0;
  }
  [[nodiscard]] std::size_t count() const;
};

// The pixels where a colour channel of `a` and `b` (of one size) differs by more than
// `threshold`.
[[nodiscard]] Mask changed(const Picture& a, const Picture& b, int threshold);

// `mask` grown by `radius` pixels in every direction (a square of 2 radius + 1 per pixel).
[[nodiscard]] Mask grown(const Mask& mask, int radius);

// Where a mask's pixels lie: the first and last column and row holding one (inclusive), their
// mean column centre, and how many there are; all zero for an empty mask.
struct Extent {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  double mean_x = 0.0;
  std::size_t count = 0;
};

// The extent of `mask`.
[[nodiscard]] Extent extent(const Mask& mask);

// The alpha of every texel of a `width` x `height` picture stored as DXT5 blocks, rows from the
// top; texels of blocks missing from a short `blocks` read as 0.
[[nodiscard]] std::vector<std::uint8_t> dxt5_alpha(std::span<const std::uint8_t> blocks,
                                                   std::uint32_t width, std::uint32_t height);

}  // namespace tessarine::window::test_support
