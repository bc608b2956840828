// Masks of changed pixels and the alpha of DXT5 pictures. Any thread.
#include "pixel_masks.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tessarine::window::test_support {

std::size_t Mask::count() const {
  return static_cast<std::size_t>(
      std::ranges::count_if(set, [](std::uint8_t s) { return s != 0; }));
}

// Alpha is left out of the comparison, and a difference equal to `threshold` does not count: at 8,
// channels 100 and 108 match while 100 and 109 set the pixel. Pictures of different sizes give a
// mask of `a`'s size with nothing set.
Mask changed(const Picture& a, const Picture& b, int threshold) {
  Mask mask{a.width, a.height, std::vector<std::uint8_t>(std::size_t{a.width} * a.height)};
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return mask;
  for (std::size_t i = 0; i < mask.set.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(int{a.rgba[i * 4 + c]} - int{b.rgba[i * 4 + c]}) > threshold) {
        mask.set[i] = 1;
        break;
      }
    }
  }
  return mask;
}

Mask grown(const Mask& mask, int radius) {
  // Rows first, then columns: the square is the product of the two spans.
  const auto spread = [&](const Mask& from, bool across) {
    // Each pass writes to a fresh mask; marking `from` itself would let newly set pixels spread
    // again further along the scan.
    Mask to{from.width, from.height, std::vector<std::uint8_t>(from.set.size())};
    const int w = static_cast<int>(from.width);
    const int h = static_cast<int>(from.height);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!from.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))) continue;
        for (int d = -radius; d <= radius; ++d) {
          const int tx = across ? x + d : x;
          const int ty = across ? y : y + d;
          // Clips at the edges; a column past the right end would otherwise index into the next
          // row.
          if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
          to.set[static_cast<std::size_t>(ty) * from.width + static_cast<std::size_t>(tx)] = 1;
        }
      }
    }
    return to;
  };
  // With radius 1, a pixel at (5, 5) becomes columns 4 to 6 of row 5, then rows 4 to 6 of those
  // columns.
  return spread(spread(mask, true), false);
}

Extent extent(const Mask& mask) {
  Extent e;
  double sum_x = 0.0;
  for (std::uint32_t y = 0; y < mask.height; ++y) {
    for (std::uint32_t x = 0; x < mask.width; ++x) {
      if (!mask.at(x, y)) continue;
      const int ix = static_cast<int>(x);
      const int iy = static_cast<int>(y);
      // The first set pixel seeds the bounds, since the zero defaults would pin `left` and `top`
      // at 0.
      if (e.count == 0) {
        e.left = e.right = ix;
        e.top = e.bottom = iy;
      }
      e.left = std::min(e.left, ix);
      e.right = std::max(e.right, ix);
      e.top = std::min(e.top, iy);
      e.bottom = std::max(e.bottom, iy);
      // Counts pixel centres: columns 2 and 3 alone average to 3.0.
      sum_x += x + 0.5;
      ++e.count;
    }
  }
  if (e.count > 0) e.mean_x = sum_x / static_cast<double>(e.count);
  return e;
}

std::vector<std::uint8_t> dxt5_alpha(std::span<const std::uint8_t> blocks, std::uint32_t width,
                                     std::uint32_t height) {
  // A 16-byte block of 4 x 4 texels: two end alphas, then 16 three-bit indices (little-endian,
  // texels in rows), then the colour half, which alpha does not need.
  constexpr std::size_t k_block_bytes = 16;
  std::vector<std::uint8_t> alpha(std::size_t{width} * height);
  // Rounds up to whole blocks: a width of 10 takes 3.
  const std::uint32_t across = (width + 3) / 4;
  const std::uint32_t down = (height + 3) / 4;
  for (std::uint32_t by = 0; by < down; ++by) {
    for (std::uint32_t bx = 0; bx < across; ++bx) {
      const std::size_t at = (std::size_t{by} * across + bx) * k_block_bytes;
      // Blocks are stored in row order, so once one is cut short no later one is complete either.
      if (at + k_block_bytes > blocks.size()) return alpha;
      const int a0 = blocks[at];
      const int a1 = blocks[at + 1];
      std::array<std::uint8_t, 8> palette{static_cast<std::uint8_t>(a0),
                                          static_cast<std::uint8_t>(a1)};
      // The order of the end alphas picks the palette: 210 and 0 give six blends, the first 180; 0
      // and 100 give four (20 to 80), plus fixed 0 and 255.
      if (a0 > a1) {
        for (int i = 1; i < 7; ++i) {
          palette[static_cast<std::size_t>(i + 1)] =
              static_cast<std::uint8_t>(((7 - i) * a0 + i * a1) / 7);
        }
      } else {
        for (int i = 1; i < 5; ++i) {
          palette[static_cast<std::size_t>(i + 1)] =
              static_cast<std::uint8_t>(((5 - i) * a0 + i * a1) / 5);
        }
        palette[6] = 0;
        palette[7] = 255;
      }
      // Joined into one integer because indices straddle bytes: texel 2 uses bits 6 to 8.
      std::uint64_t bits = 0;
      for (std::size_t i = 0; i < 6; ++i) {
        bits |= std::uint64_t{blocks[at + 2 + i]} << (8 * i);
      }
      for (std::uint32_t t = 0; t < 16; ++t) {
        const std::uint32_t x = bx * 4 + t % 4;
        const std::uint32_t y = by * 4 + t / 4;
        // Drops the padding of edge blocks: at width 10, the third block's columns 10 and 11.
        if (x < width && y < height) {
          alpha[std::size_t{y} * width + x] = palette[(bits >> (3 * t)) & 7U];
        }
      }
    }
  }
  return alpha;
}

}  // namespace tessarine::window::test_support
