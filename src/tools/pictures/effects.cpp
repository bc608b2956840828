// Light effects shared by the robot's and the probe's pictures. Build host.
#include "effects.hpp"

#include <algorithm>
#include <cmath>

namespace tessarine::pictures::effects {
namespace {

// The light of a beam: cyan at its fringes, nearly white in its core.
constexpr kit::Rgb k_beam = kit::hex(0x8feaff);
constexpr kit::Rgb k_core = kit::hex(0xeafdff);

// Fills the rectangle [x - half, x + half] x [base, base + height] with `colour` whose alpha is a
// bell across it, peak `alpha` on the axis and nothing at its sides, times `along` (an alpha
// gradient up the rectangle): a band of light without an edge anywhere.
void soft_band(cairo_t* cr, double x, double half, double base, double height, kit::Rgb colour,
               double alpha, cairo_pattern_t* along) {
  cairo_pattern_t* across = cairo_pattern_create_linear(x - half, 0, x + half, 0);
  constexpr int k_stops = 16;
  for (int i = 0; i <= k_stops; ++i) {
    const double u = 2.0 * i / k_stops - 1.0;
    kit::stop(across, static_cast<double>(i) / k_stops, colour,
              alpha * std::exp(-3.0 * u * u) * (1.0 - u * u));
  }
  cairo_save(cr);
  cairo_rectangle(cr, x - half, base, half * 2, height);
  cairo_clip(cr);
  cairo_set_source(cr, across);
  cairo_mask(cr, along);
  cairo_restore(cr);
  cairo_pattern_destroy(across);
}

// An alpha gradient up a beam from `base`: from its foot (lit on the floor, or fading in from
// nothing in the air) to nothing at its top, `strength` at its fullest.
cairo_pattern_t* beam_fade(double base, double height, double strength, BeamFoot foot) {
  cairo_pattern_t* fade = cairo_pattern_create_linear(0, base, 0, base + height);
  const kit::Rgb any = kit::palette::k_white;
  if (foot == BeamFoot::InAir) {
    kit::stop(fade, 0.0, any, 0.0);
    kit::stop(fade, 0.12, any, 0.55 * strength);
    kit::stop(fade, 0.3, any, strength);
  } else {
    kit::stop(fade, 0.0, any, strength);
    kit::stop(fade, 0.08, any, 0.9 * strength);
  }
  kit::stop(fade, 0.6, any, 0.75 * strength);
  kit::stop(fade, 0.85, any, 0.3 * strength);
  kit::stop(fade, 1.0, any, 0.0);
  return fade;
}

}  // namespace

void beam(cairo_t* cr, double x, double base, double height, double width, double strength,
          BeamFoot foot) {
  if (strength <= 0) return;
  cairo_pattern_t* fade = beam_fade(base, height, strength, foot);
  // A wide haze, the beam's body and its white core, each a bell across.
  soft_band(cr, x, width * 0.64, base, height, k_beam, 0.18, fade);
  soft_band(cr, x, width * 0.44, base, height, k_beam, 0.3, fade);
  soft_band(cr, x, width * 0.26, base, height, k_core, 0.38, fade);
  cairo_pattern_destroy(fade);
  // Threads of light rising through it, each fading in and out along its length.
  kit::Random random(700);
  for (int i = 0; i < 7; ++i) {
    const double sx = x + random.range(-width * 0.3, width * 0.3);
    const double y0 = base + random.range(0.05, 0.55) * height;
    const double length = random.range(0.2, 0.4) * height;
    const double y1 = std::min(y0 + length, base + height * 0.95);
    cairo_pattern_t* thread = cairo_pattern_create_linear(0, y0, 0, y1);
    kit::stop(thread, 0.0, k_core, 0.0);
    kit::stop(thread, 0.5, k_core, strength);
    kit::stop(thread, 1.0, k_core, 0.0);
    soft_band(cr, sx, width * random.range(0.05, 0.08), y0, y1 - y0, k_core, 0.25, thread);
    cairo_pattern_destroy(thread);
  }
  if (foot == BeamFoot::OnFloor) {
    // Where the beam meets the floor: a pool of light and a brighter ring round its foot.
    kit::glow_ellipse(cr, x, base + 0.02, width * 0.75, width * 0.26, k_beam, 0.55 * strength);
    kit::glow_ellipse(cr, x, base + 0.02, width * 0.32, width * 0.11, k_core, 0.5 * strength);
  }
}

// Sparks rising in the beam: soft points of light, each with a faint trail below it.
void sparks(cairo_t* cr, double x, double base, double height, double width, double strength,
            int frame) {
  if (strength <= 0) return;
  kit::Random random(900 + static_cast<std::uint64_t>(frame));
  for (int i = 0; i < 12; ++i) {
    const double sx = x + random.range(-width * 0.42, width * 0.42);
    const double rise = random.range(0.08, 0.8);
    const double size = random.range(0.012, 0.024);
    // Clear of the beam's foot with its trail.
    const double sy = std::min(base + rise * height + size * 5, base + height * 0.85);
    const double alpha = random.range(0.5, 0.9) * strength;
    kit::glow_ellipse(cr, sx, sy - size * 2.5, size * 0.6, size * 3.5, k_beam, 0.35 * alpha);
    kit::glow(cr, sx, sy, size, k_core, alpha);
  }
}

}  // namespace tessarine::pictures::effects
