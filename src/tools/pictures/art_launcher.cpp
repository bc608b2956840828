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
// Where the side burst starts to fade and where it is gone, above the cell's bottom.
constexpr double k_burst_side_fade = 0.25;
constexpr double k_burst_side_gone = 0.015;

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

// A burst of light thrown along `angle` from the tile's middle, at step `step` of 8.
void burst(cairo_t* cr, double angle, int step, double reach) {
  const double t = step / 7.0;
  const Point c = tile_centre(Tip::up);
  const double ux = std::cos(angle);
  const double uy = std::sin(angle);
  const double fade = 1.0 - t * 0.85;
  // A flash at the plate, strongest at first.
  glow_ellipse(cr, c.x, c.y, 0.45, 0.3, hex(0xffe0a0), 0.7 * (1.0 - t));
  // Streaks shooting away along the throw.
  Random random(300 + static_cast<std::uint64_t>(step));
  for (int i = 0; i < 9; ++i) {
    const double spread = random.range(-0.12, 0.12);
    const double start = reach * (t * 0.6 + random.range(0.0, 0.2));
    const double length = reach * random.range(0.15, 0.35) * (1.0 - t * 0.5);
    const double sx = c.x + ux * start - uy * spread;
    const double sy = c.y + uy * start + ux * spread;
    cairo_pattern_t* streak =
        cairo_pattern_create_linear(sx, sy, sx + ux * length, sy + uy * length);
    stop(streak, 0.0, hex(0xfff4d8), 0.0);
    stop(streak, 0.5, hex(0xfff4d8), 0.9 * fade);
    stop(streak, 1.0, k_amber, 0.0);
    cairo_set_source(cr, streak);
    cairo_set_line_width(cr, random.range(0.015, 0.035));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, sx, sy);
    cairo_line_to(cr, sx + ux * length, sy + uy * length);
    cairo_stroke(cr);
    cairo_pattern_destroy(streak);
  }
  // The cone of light.
  const double cone = reach * (0.3 + 0.7 * t);
  cairo_move_to(cr, c.x - uy * 0.12, c.y + ux * 0.12);
  cairo_line_to(cr, c.x + ux * cone - uy * 0.3, c.y + uy * cone + ux * 0.3);
  cairo_line_to(cr, c.x + ux * cone + uy * 0.3, c.y + uy * cone - ux * 0.3);
  cairo_line_to(cr, c.x + uy * 0.12, c.y - ux * 0.12);
  cairo_close_path(cr);
  cairo_pattern_t* light = cairo_pattern_create_linear(c.x, c.y, c.x + ux * cone, c.y + uy * cone);
  stop(light, 0.0, k_amber_light, 0.55 * fade);
  stop(light, 1.0, k_amber, 0.0);
  cairo_set_source(cr, light);
  cairo_fill(cr);
  cairo_pattern_destroy(light);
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
  burst(canvas.cr(), k_pi / 2, static_cast<int>(cell.index), 1.1);
}

void launcher_burst_side(Canvas& canvas, const Cell& cell) {
  if (cell.index == 0) return;  // never shown
  burst(canvas.cr(), -5 * k_pi / 6 + 0.25, static_cast<int>(cell.index), 0.85);
  // The burst is thrown down past the cell's bottom (the tile's base line), which the sheet
  // cannot reach below: it dies away before it.
  fade_towards(canvas.cr(), k_burst_side_fade, k_burst_side_gone);
}

}  // namespace tessarine::pictures::art
