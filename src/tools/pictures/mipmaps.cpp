// Per-cell, alpha-weighted mip levels in linear light. Build host.
#include "mipmaps.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "picture_catalog.hpp"

namespace tessarine::pictures {
namespace {

// Makes a chain of ever smaller images in two sweeps. The downward sweep builds each level from
// the one before it: bytes become linear floats through one table, are summed with alpha as the
// weight, and return to bytes through a second table. The upward sweep then colours the texels
// whose alpha is zero, so it needs the finished chain. Cell borders are measured against level 0
// throughout, so rounding in the level sizes does not build up.
constexpr int k_to_srgb_steps = 4096;  // fine enough that no byte is skipped

struct Tables {
  std::array<float, 256> to_linear{};
  std::array<std::uint8_t, k_to_srgb_steps + 1> to_srgb{};

  Tables() {
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      to_linear[static_cast<std::size_t>(i)] =
          static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    for (int i = 0; i <= k_to_srgb_steps; ++i) {
      const double l = static_cast<double>(i) / k_to_srgb_steps;
      const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
      // The curve is steepest near black, where one step moves it by 12.92 * 255 / 4096, about 0.8
      // of a byte, so neighbouring entries differ by at most one.
      to_srgb[static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// The cell index of each texel column (or row) of a level `size` wide, of a picture `full`
// wide cut into `cells`: the cell that holds the texel's centre.
std::vector<std::uint32_t> cell_of(std::uint32_t size, std::uint32_t full, std::uint32_t cells) {
  std::vector<std::uint32_t> out(size);
  const std::uint64_t cell_size = full / cells;
  for (std::uint32_t i = 0; i < size; ++i) {
    // centre = (i + 0.5) * full / size, in level-0 pixels
    const std::uint64_t twice_centre = (2 * std::uint64_t{i} + 1) * full;
    // Both sides are doubled to keep the half texel in whole numbers. With full 12, cells 3 and
    // size 1 the centre is pixel 6, and 12 / (2 * 1 * 4) gives cell 1. Needs 1 <= cells <= full,
    // or cell_size is no valid divisor. Pixels left over when full is not a multiple of cells go
    // to the last cell.
    out[i] = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(twice_centre / (2 * std::uint64_t{size} * cell_size), cells - 1));
  }
  return out;
}

// The texels of the larger level (`from` wide) under texel `i` of the smaller one (`to` wide):
// two, or three for the last texel when the larger level is odd.
std::pair<std::uint32_t, std::uint32_t> sources(std::uint32_t i, std::uint32_t from,
                                                std::uint32_t to) {
  if (from == 1) return {0, 1};
  const std::uint32_t first = 2 * i;
  // Going from 5 to 2, texel 0 covers {0, 2} and texel 1 covers {2, 5}; the end is exclusive.
  const std::uint32_t end = i + 1 == to ? from : first + 2;
  return {first, end};
}

Image downsample(const Image& big, std::uint32_t full_w, std::uint32_t full_h, std::uint32_t rows,
                 std::uint32_t cols) {
  const Tables& t = tables();
  Image small(level_side(big.width, 1), level_side(big.height, 1));
  const auto big_cols = cell_of(big.width, full_w, cols);
  const auto big_rows = cell_of(big.height, full_h, rows);
  const auto small_cols = cell_of(small.width, full_w, cols);
  const auto small_rows = cell_of(small.height, full_h, rows);
  tbb::parallel_for(
      tbb::blocked_range<std::uint32_t>(0, small.height),
      [&](const tbb::blocked_range<std::uint32_t>& range) {
        for (std::uint32_t y = range.begin(); y < range.end(); ++y) {
          const auto [y0, y1] = sources(y, big.height, small.height);
          for (std::uint32_t x = 0; x < small.width; ++x) {
            const auto [x0, x1] = sources(x, big.width, small.width);
            float r = 0, g = 0, b = 0, a = 0;
            int n = 0;
            // The first pass keeps to source texels of the same cell. If none qualifies, n is
            // still 0 and the second pass takes them all, so the division by n below stays
            // defined.
            for (int pass = 0; pass < 2 && n == 0; ++pass) {
              for (std::uint32_t sy = y0; sy < y1; ++sy) {
                if (pass == 0 && big_rows[sy] != small_rows[y]) continue;
                for (std::uint32_t sx = x0; sx < x1; ++sx) {
                  if (pass == 0 && big_cols[sx] != small_cols[x]) continue;
                  const std::uint8_t* p = big.at(sx, sy);
                  const float w = p[3] / 255.0F;
                  r += t.to_linear[p[0]] * w;
                  g += t.to_linear[p[1]] * w;
                  b += t.to_linear[p[2]] * w;
                  a += w;
                  ++n;
                }
              }
            }
            std::uint8_t* out = small.at(x, y);
            // Coverage is averaged over all n texels, but colour is divided by the summed weight
            // a. One opaque white texel among three transparent ones gives alpha 0.25, stored as
            // 64, and stays pure white.
            const float alpha = a / static_cast<float>(n);
            out[3] = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0F, 1.0F) * 255.0F));
            // Alpha can round to 0 while a is above 0, as with one texel of alpha 1 among four.
            // Such a texel is cleared and left for fill_transparent to colour.
            if (out[3] == 0 || a <= 0.0F) {
              out[0] = out[1] = out[2] = 0;
              out[3] = 0;
              continue;
            }
            out[0] = linear_to_srgb(r / a);
            out[1] = linear_to_srgb(g / a);
            out[2] = linear_to_srgb(b / a);
          }
        }
      });
  return small;
}

// Gives every fully transparent texel of `level` the colour of the texel over it in `smaller`.
void fill_transparent(Image& level, const Image& smaller) {
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, level.height),
                    [&](const tbb::blocked_range<std::uint32_t>& range) {
                      for (std::uint32_t y = range.begin(); y < range.end(); ++y) {
                        // The cap matters for odd sides: row 4 of a level 5 high maps to 2, but
                        // the smaller level ends at row 1.
                        const std::uint32_t sy = std::min(y / 2, smaller.height - 1);
                        for (std::uint32_t x = 0; x < level.width; ++x) {
                          std::uint8_t* p = level.at(x, y);
                          if (p[3] != 0) continue;
                          const std::uint8_t* s =
                              smaller.at(std::min(x / 2, smaller.width - 1), sy);
                          p[0] = s[0];
                          p[1] = s[1];
                          p[2] = s[2];
                        }
                      }
                    });
}

}  // namespace

float srgb_to_linear(std::uint8_t value) {
  return tables().to_linear[value];
}

std::uint8_t linear_to_srgb(float value) {
  const float clamped = std::clamp(value, 0.0F, 1.0F);
  return tables().to_srgb[static_cast<std::size_t>(std::lround(clamped * k_to_srgb_steps))];
}

std::vector<Image> build_mipmaps(Image base, std::uint32_t rows, std::uint32_t cols) {
  const std::uint32_t full_w = base.width;
  const std::uint32_t full_h = base.height;
  const std::uint32_t count = ktx_level_count(full_w, full_h);
  std::vector<Image> levels;
  levels.reserve(count);
  levels.push_back(std::move(base));
  while (levels.size() < count) {
    levels.push_back(downsample(levels.back(), full_w, full_h, rows, cols));
  }
  // Starts at the second smallest level and ends at level 0, so the colours being copied have
  // already been filled themselves. The test comes before the decrement, so a chain of one level
  // is left alone.
  for (std::size_t i = levels.size() - 1; i-- > 0;) fill_transparent(levels[i], levels[i + 1]);
  return levels;
}

}  // namespace tessarine::pictures
