// Light effects shared by the robot's and the probe's pictures. Build host.
#include "effects.hpp"

namespace tessarine::pictures::effects {

void beam(cairo_t* cr, double x, double base, double height, double width, double strength,
          BeamFoot foot) {
  if (strength <= 0) return;
  const kit::Rgb light = kit::hex(0x9ff2ff);
  for (int i = 0; i < 4; ++i) {
    const double w = width * (1.0 - i * 0.22);
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, base, 0, base + height);
    if (foot == BeamFoot::InAir) {
      kit::stop(fade, 0.0, light, 0.0);
      kit::stop(fade, 0.25, light, 0.16 * strength);
    } else {
      kit::stop(fade, 0.0, light, 0.16 * strength);
    }
    kit::stop(fade, 0.75, light, 0.1 * strength);
    kit::stop(fade, 1.0, light, 0.0);
    cairo_set_source(cr, fade);
    cairo_rectangle(cr, x - w / 2, base, w, height);
    cairo_fill(cr);
    cairo_pattern_destroy(fade);
  }
  if (foot == BeamFoot::OnFloor) {
    kit::glow_ellipse(cr, x, base + 0.02, width * 0.7, width * 0.25, light, 0.6 * strength);
  }
}

// Sparks rising in the beam.
void sparks(cairo_t* cr, double x, double base, double height, double width, double strength,
            int frame) {
  kit::Random random(900 + static_cast<std::uint64_t>(frame));
  for (int i = 0; i < 10; ++i) {
    const double sx = x + random.range(-width * 0.45, width * 0.45);
    const double sy = base + random.range(0.05, height * 0.8);
    kit::glow(cr, sx, sy, 0.02, kit::hex(0xe8fdff), 0.8 * strength);
  }
}

}  // namespace tessarine::pictures::effects
