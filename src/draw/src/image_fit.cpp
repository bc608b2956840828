// The texture rectangles of the image fits, in single precision as the drawing uses them.
// Any thread.
#include "draw/image_fit.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "platform/overloaded.hpp"

namespace tessarine::draw {
namespace {

// `centre` held within [half, 1 - half]; a centre that is not a number becomes `half`.
float clamp_centre(float centre, float half) {
  // The check comes first because comparisons with a NaN are false: max and then min would both
  // pass it through into the rectangle.
  if (std::isnan(centre)) return half;
  return std::min(std::max(centre, half), 1.0F - half);
}

}  // namespace

// Gives left, top, right, bottom as fractions of the image, with top at 0. Fits that keep
// proportions compare the target's aspect `a` with that of the image part they show.
std::array<float, 4> ImageFit::tex_rect(float target_width, float target_height,
                                        std::uint32_t image_width,
                                        std::uint32_t image_height) const {
  const float a = target_width / target_height;
  const float iw = static_cast<float>(image_width);
  const float ih = static_cast<float>(image_height);
  const float i = iw / ih;
  return std::visit(platform::Overloaded{
                        [](const Full& full) -> std::array<float, 4> {
                          const float x0 = full.flip_x ? 1.0F : 0.0F;
                          const float y0 = full.flip_y ? 1.0F : 0.0F;
                          return {x0, y0, 1.0F - x0, 1.0F - y0};
                        },
                        [&](const Cover& cover) -> std::array<float, 4> {
                          // Aspect of the strip between `top` and `bottom`. A 200 x 100 image cut
                          // to 0..0.5 gives 200 / 50 = 4; for a target of aspect 2, half is 0.25,
                          // so half the width shows.
                          const float e = iw / (ih * (cover.bottom - cover.top));
                          if (e > a) {
                            const float half = (a * 0.5F) / e;
                            const float m = clamp_centre(0.5F + cover.focus_x, half);
                            return {m - half, cover.top, m + half, cover.bottom};
                          }
                          // The target is at least as wide as the strip, so the full width shows
                          // and rows are trimmed about the strip's middle; `focus_x` has no
                          // effect. With e = 4, a = 8 and a strip of 0..0.5, half is 0.125 and
                          // rows 0.125..0.375 remain.
                          const float half = (cover.bottom - cover.top) * e / a * 0.5F;
                          const float c = clamp_centre((cover.top + cover.bottom) * 0.5F, half);
                          return {0.0F, c - half, 1.0F, c + half};
                        },
                        [&](const Band& band) -> std::array<float, 4> {
                          // Not clamped: a target wider than the band gives a half above 0.5 and
                          // coordinates outside 0..1.
                          const float half = (a * 0.5F) / (iw / (ih * band.height));
                          return {0.5F - half, 1.0F - band.bottom_margin - band.height, 0.5F + half,
                                  1.0F - band.bottom_margin};
                        },
                        [&](const Left&) -> std::array<float, 4> {
                          return {0.0F, 0.0F, a / i, 1.0F};
                        },
                        [&](const Right&) -> std::array<float, 4> {
                          return {1.0F - a / i, 0.0F, 1.0F, 1.0F};
                        },
                    },
                    mode);
}

}  // namespace tessarine::draw
