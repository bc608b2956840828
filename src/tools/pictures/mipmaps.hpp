// The mip chain of a picture, made per cell in linear light and weighted by alpha: a texel of a
// smaller level averages only the texels of its own cell (so cells never bleed into each other)
// and counts each by its coverage (so transparent texels add no dark fringe). Texels that end up
// fully transparent take the colour of the next smaller level, which keeps bilinear filtering
// at the edge of a shape from pulling in black. Build host; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.hpp"

namespace tessarine::pictures {

// Every level from `base` (level 0) down to the level whose shorter side is one pixel, for a
// picture divided into `rows` x `cols` equal cells. Level 0 gets its transparent texels'
// colours filled like the others.
[[nodiscard]] std::vector<Image> build_mipmaps(Image base, std::uint32_t rows, std::uint32_t cols);

// The linear value of an sRGB byte.
[[nodiscard]] float srgb_to_linear(std::uint8_t value);
// The sRGB byte of a linear value in [0, 1].
[[nodiscard]] std::uint8_t linear_to_srgb(float value);

}  // namespace tessarine::pictures
