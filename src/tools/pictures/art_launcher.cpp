// The launcher's chevrons and bursts (its floor plates are with the floor). A launcher is a
// point-up tile that throws the robot north (direction 0), south east (1) or south west (2):
// the chevrons light up step by step as it charges, 24 steps; the burst flashes as it throws,
// 8 steps. The side sheets are stored for one direction and mirrored for the other: the charge
// for south east, the burst for south west. Build host.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "art.hpp"
#include "paint_kit.hpp"

namespace tessarine::pictures::art {
namespace {

using namespace kit;
using namespace kit::palette;
constexpr double k_pi = std::numbers::pi;
// Where the side burst starts to fade and where it is gone, above the cell's bottom: close to
// it, so that the fan thrown along the floor reaches the cell's edge before it fades.
constexpr double k_burst_side_fade = 0.1;
constexpr double k_burst_side_gone = 0.012;
// The slant the floor is seen at: depths on it look three quarters as long as widths.
constexpr double k_floor_slant = 0.75;

// Three chevrons in the tile pointing along `angle` (radians on the screen, the floor's slant
// applied), lit up to `charge` (0 to 1): each lights in turn from the back.
void chevrons(cairo_t* cr, double angle, double charge) {
  const Point c = tile_centre(Tip::up);
  const double ux = std::cos(angle);
  const double uy = std::sin(angle);
  for (int i = 0; i < 3; ++i) {
    const double lit = std::clamp(charge * 3.0 - i, 0.0, 1.0);
    const double d = -0.13 + i * 0.13;
    const Point tip{c.x + ux * (d + 0.1), c.y + uy * (d + 0.1) * 0.8};
    const Point back{c.x + ux * d, c.y + uy * d * 0.8};
    const double px = -uy * 0.12;
    const double py = ux * 0.12 * 0.8;
    for (int pass = 0; pass < 3; ++pass) {
      cairo_new_path(cr);
      cairo_move_to(cr, back.x + px, back.y + py);
      cairo_line_to(cr, tip.x, tip.y);
      cairo_line_to(cr, back.x - px, back.y - py);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_set_line_width(cr, 0.09 - pass * 0.03);
      if (pass == 2) {
        source(cr, mix(hex(0x5a3a1a), hex(0xfff0c8), lit), 0.5 + 0.5 * lit);
      } else {
        source(cr, k_amber, (pass == 0 ? 0.2 : 0.45) * lit);
      }
      cairo_stroke(cr);
    }
  }
  glow(cr, c.x, c.y, 0.35, k_amber, 0.25 * charge);
}

// The colours of a burst: white-hot at its core, amber in its body and fringes.
constexpr Rgb k_hot = hex(0xfffaf0);
constexpr Rgb k_flare = hex(0xffe0a0);

// An elongated glow along the unit vector (ux, uy) centred at (x, y): a soft streak of light.
void streak(cairo_t* cr, double x, double y, double ux, double uy, double length, double width,
            Rgb colour, double alpha) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, std::atan2(uy, ux));
  glow_ellipse(cr, 0, 0, length * 0.5, width, colour, alpha);
  cairo_restore(cr);
}

// A soft ring of light on the floor round (x, y): `radius` across, flattened by the floor's
// slant, `thickness` deep, a bell across its rim.
void floor_ring(cairo_t* cr, double x, double y, double radius, double thickness, Rgb colour,
                double alpha) {
  if (alpha <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, 1.0, 0.55);
  const double outer = radius + thickness;
  cairo_pattern_t* ring = cairo_pattern_create_radial(0, 0, 0, 0, 0, outer);
  constexpr int k_stops = 12;
  for (int i = 0; i <= k_stops; ++i) {
    const double r = outer * i / k_stops;
    const double u = (r - radius) / thickness;
    stop(ring, static_cast<double>(i) / k_stops, colour,
         std::abs(u) < 1 ? alpha * std::exp(-3.0 * u * u) * (1 - u * u) : 0.0);
  }
  cairo_set_source(cr, ring);
  cairo_arc(cr, 0, 0, outer, 0, 2 * k_pi);
  cairo_fill(cr);
  cairo_pattern_destroy(ring);
  cairo_restore(cr);
}

// A burst of light thrown along `angle` from the tile's middle, at step `step` of 8: a flash at
// the plate with a white-hot core, a shock ring spreading over the floor, a fan of light along
// the throw whose edges are soft, streaks and sparks flying ahead of it. The fan's light is
// given by `fan`: its strength, how much of it is left three quarters along it and how far out
// it is already in the first step. A fan thrown up the screen fades early and grows from the
// plate; one thrown along the floor carries its light out to the cell's edge from early on.
struct FanLight {
  double strength = 1.0;
  double far = 0.0;
  double start = 0.35;  // of `reach`
};
void burst(Canvas& canvas, const Cell& cell, double angle, int step, double reach, FanLight fan) {
  cairo_t* cr = canvas.cr();
  const double t = step / 7.0;
  const Point c = tile_centre(Tip::up);
  const double ux = std::cos(angle);
  const double uy = std::sin(angle);
  const double fade = 1.0 - t * 0.85;
  // The fan of light, brightest on its axis: nested fans, blurred into one soft body.
  const double cone = reach * (fan.start + (1.0 - fan.start) * t);
  for (const double k : {1.0, 0.7, 0.4}) {
    const double near = 0.13 * k;
    const double far = (0.3 + 0.12 * t) * k;
    cairo_move_to(cr, c.x - uy * near, c.y + ux * near);
    cairo_line_to(cr, c.x + ux * cone - uy * far, c.y + uy * cone + ux * far);
    cairo_line_to(cr, c.x + ux * cone + uy * far, c.y + uy * cone - ux * far);
    cairo_line_to(cr, c.x + uy * near, c.y - ux * near);
    cairo_close_path(cr);
    cairo_pattern_t* light =
        cairo_pattern_create_linear(c.x, c.y, c.x + ux * cone, c.y + uy * cone);
    stop(light, 0.0, k_amber_light, 0.42 * fan.strength * fade);
    stop(light, 0.55, k_amber, 0.22 * fan.strength * fade);
    if (fan.far > 0) stop(light, 0.75, k_amber, fan.far * fade);
    stop(light, 1.0, k_amber, 0.0);
    cairo_set_source(cr, light);
    cairo_fill(cr);
    cairo_pattern_destroy(light);
  }
  blur(canvas, 0.035 * cell.width);
  // The flash at the plate, strongest at first, with a white-hot core.
  glow_ellipse(cr, c.x, c.y, 0.5, 0.32, k_flare, 0.6 * (1.0 - t));
  glow_ellipse(cr, c.x, c.y, 0.17, 0.1, k_hot, std::min(1.0, 1.25 * (1.0 - t)));
  // The shock of the throw spreading over the floor.
  floor_ring(cr, c.x, c.y, 0.12 + 0.45 * t, 0.05 + 0.05 * t, k_flare, 0.6 * std::pow(1.0 - t, 1.3));
  // Streaks shooting away along the throw: a soft body and a bright thread each.
  Random random(300 + static_cast<std::uint64_t>(step));
  for (int i = 0; i < 12; ++i) {
    const double spread = random.range(-0.13, 0.13) * (0.6 + 0.6 * t);
    const double start = reach * (t * 0.55 + random.range(0.02, 0.22));
    const double length = reach * random.range(0.15, 0.32) * (1.0 - t * 0.45);
    const double along = std::min(start + length * 0.5, reach * 0.92 - length * 0.5);
    const double sx = c.x + ux * along - uy * spread;
    const double sy = c.y + uy * along + ux * spread;
    const double alpha = random.range(0.55, 0.95) * fade;
    streak(cr, sx, sy, ux, uy, length, 0.035, k_amber_light, 0.55 * alpha);
    streak(cr, sx, sy, ux, uy, length * 0.8, 0.009, k_hot, alpha);
  }
  // Sparks thrown ahead, each with a short trail behind it.
  for (int i = 0; i < 16; ++i) {
    const double spread = random.range(-0.22, 0.22) * (0.4 + t);
    const double along = reach * std::min(0.9, random.range(0.1, 0.45) + 0.55 * t);
    const double sx = c.x + ux * along - uy * spread;
    const double sy = c.y + uy * along + ux * spread;
    const double size = random.range(0.008, 0.018);
    const double alpha = random.range(0.6, 1.0) * fade;
    streak(cr, sx - ux * size * 3, sy - uy * size * 3, ux, uy, size * 8, size * 0.7, k_amber,
           0.45 * alpha);
    glow(cr, sx, sy, size * 1.6, k_hot, alpha);
  }
}

}  // namespace

void launcher_charge_up(Canvas& canvas, const Cell& cell) {
  chevrons(canvas.cr(), k_pi / 2, std::min(cell.index / 23.0 + 1.0 / 24.0, 1.0));
}

void launcher_charge_side(Canvas& canvas, const Cell& cell) {
  chevrons(canvas.cr(), -k_pi / 6, std::min(cell.index / 23.0 + 1.0 / 24.0, 1.0));
}

void launcher_burst_up(Canvas& canvas, const Cell& cell) {
  if (cell.index == 0) return;  // never shown
  burst(canvas, cell, k_pi / 2, static_cast<int>(cell.index), 1.1, FanLight{});
}

void launcher_burst_side(Canvas& canvas, const Cell& cell) {
  if (cell.index == 0) return;  // never shown
  // Thrown south west along the floor.
  const double angle = std::atan2(std::sin(-5 * k_pi / 6) * k_floor_slant, std::cos(-5 * k_pi / 6));
  burst(canvas, cell, angle, static_cast<int>(cell.index), 0.98, FanLight{1.35, 0.2, 0.75});
  // The fan runs down to the cell's bottom (the tile's base line), which the sheet cannot reach
  // below: it dies away just above it.
  fade_towards(canvas.cr(), k_burst_side_fade, k_burst_side_gone);
}

}  // namespace tessarine::pictures::art
