// The animations of game-function calls, drawn over the tiles a call concerns, 24 steps each in
// reading order: scans sweep green across a tile, detections send purple rings through one to
// three tiles, a use sends light-blue rings out from the unit's own tile, and a location marks a
// tile in yellow. Each is painted for the tile layout and the side the unit stands on that the
// sprite code's placement expects; the sheets' odd rows are stored upside down by the generator.
// Build host.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "art.hpp"
#include "paint_kit.hpp"

namespace tessarine::pictures::art {
namespace {

using namespace kit;
using namespace kit::palette;
constexpr double k_pi = std::numbers::pi;

// A tile of a call's layout: where its origin lies and which way it points.
struct Tile {
  double x = 0.0;
  double y = 0.0;
  Tip tip = Tip::up;
};

std::array<Point, 3> corners(const Tile& tile, double inset) {
  auto c = tile_corners(tile.tip, inset);
  for (Point& p : c) p = {p.x + tile.x, p.y + tile.y};
  return c;
}

Point centre_of(const Tile& tile) {
  const Point c = tile_centre(tile.tip);
  return {c.x + tile.x, c.y + tile.y};
}

// The step's progress, 0 at the first step and 1 at the last.
double progress(const Cell& cell) {
  return cell.index / 23.0;
}

// Rings of `colour` spreading from `source` through `tiles` (one after another, each lit as the
// front passes it). `t` runs 0 to 1; the rings fade out near the end.
void rings(cairo_t* cr, const std::vector<Tile>& tiles, Point from, double t, Rgb colour,
           double reach) {
  const double fade = t < 0.8 ? 1.0 : (1.0 - t) / 0.2;
  const double front = t * reach * 1.15;
  cairo_save(cr);
  for (const Tile& tile : tiles) polygon(cr, corners(tile, 0.03));
  cairo_clip(cr);
  // The wash behind the front.
  cairo_pattern_t* wash =
      cairo_pattern_create_radial(from.x, from.y, 0, from.x, from.y, std::max(front, 1e-3));
  stop(wash, 0.0, colour, 0.0);
  stop(wash, 0.85, colour, 0.22 * fade);
  stop(wash, 1.0, colour, 0.0);
  cairo_set_source(cr, wash);
  cairo_paint(cr);
  cairo_pattern_destroy(wash);
  for (int k = 0; k < 4; ++k) {
    const double r = front - k * 0.16;
    if (r <= 0) continue;
    const double strength = fade * (1.0 - k * 0.22) * std::clamp(1.2 - r / reach, 0.2, 1.0);
    cairo_new_path(cr);
    cairo_arc(cr, from.x, from.y, r, 0, 2 * k_pi);
    for (int pass = 0; pass < 2; ++pass) {
      cairo_set_line_width(cr, pass == 0 ? 0.06 : 0.018);
      source(cr, pass == 0 ? colour : mix(colour, k_white, 0.6),
             (pass == 0 ? 0.25 : 0.9) * strength);
      cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
  }
  cairo_restore(cr);
  // Each tile's outline lights up once the front has reached its middle.
  for (const Tile& tile : tiles) {
    const Point c = centre_of(tile);
    const double reached =
        std::clamp((front - std::hypot(c.x - from.x, c.y - from.y)) / 0.3, 0.0, 1.0);
    if (reached <= 0) continue;
    cairo_set_line_width(cr, 0.025);
    source(cr, mix(colour, k_white, 0.3), 0.8 * reached * fade);
    rounded_polygon(cr, corners(tile, 0.04), 0.03);
    cairo_stroke(cr);
  }
}

// A green sweep across a tile from the side at `from` (a point on the tile's edge) to the far
// corner: a bright band with a trail of scan lines, then the whole tile glows and fades.
void sweep(cairo_t* cr, const Tile& tile, Point from, Point to, double t) {
  const auto c = corners(tile, 0.03);
  const double along = std::clamp(t / 0.65, 0.0, 1.0);
  const double fade = t < 0.65 ? 1.0 : 1.0 - (t - 0.65) / 0.35;
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double length = std::hypot(dx, dy);
  const Point front{from.x + dx * along, from.y + dy * along};
  cairo_save(cr);
  polygon(cr, c);
  cairo_clip(cr);
  // The trail: scan lines across the swept part.
  cairo_pattern_t* trail = cairo_pattern_create_linear(from.x, from.y, front.x, front.y);
  stop(trail, 0.0, k_scan, 0.05 * fade);
  stop(trail, 1.0, k_scan, 0.4 * fade);
  cairo_set_source(cr, trail);
  cairo_set_line_width(cr, 0.012);
  const double nx = -dy / length;
  const double ny = dx / length;
  for (double s = 0; s <= along * length; s += 0.045) {
    const Point p{from.x + dx / length * s, from.y + dy / length * s};
    cairo_move_to(cr, p.x - nx * 2, p.y - ny * 2);
    cairo_line_to(cr, p.x + nx * 2, p.y + ny * 2);
  }
  cairo_stroke(cr);
  cairo_pattern_destroy(trail);
  // The band at the front.
  if (along < 1.0) {
    for (int pass = 0; pass < 3; ++pass) {
      cairo_set_line_width(cr, 0.1 - pass * 0.035);
      source(cr, pass == 2 ? hex(0xeaffef) : k_scan, 0.25 + pass * 0.3);
      cairo_move_to(cr, front.x - nx * 2, front.y - ny * 2);
      cairo_line_to(cr, front.x + nx * 2, front.y + ny * 2);
      cairo_stroke(cr);
    }
  }
  // The whole tile read: a glow that fades.
  if (t > 0.5) {
    polygon(cr, c);
    source(cr, k_scan, 0.25 * fade * std::clamp((t - 0.5) / 0.15, 0.0, 1.0));
    cairo_fill(cr);
  }
  cairo_restore(cr);
  cairo_set_line_width(cr, 0.022);
  source(cr, mix(k_scan, k_white, 0.3), 0.75 * fade);
  rounded_polygon(cr, corners(tile, 0.04), 0.03);
  cairo_stroke(cr);
}

Point middle(Point a, Point b) {
  return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
}

}  // namespace

void call_scan_a(Canvas& canvas, const Cell& cell) {
  // A point-down tile swept from its right edge (the scanning robot stands to its right).
  const Tile tile{0, 0, Tip::down};
  const auto c = corners(tile, 0.0);
  sweep(canvas.cr(), tile, middle(c[1], c[2]), c[0], progress(cell));
}

void call_scan_b(Canvas& canvas, const Cell& cell) {
  // A point-down tile swept from its top edge (the robot stands above it).
  const Tile tile{0, 0, Tip::down};
  const auto c = corners(tile, 0.0);
  sweep(canvas.cr(), tile, middle(c[0], c[2]), c[1], progress(cell));
}

void call_scan_c(Canvas& canvas, const Cell& cell) {
  // The probe scanning the point-down tile under it: the sweep runs down from the top edge,
  // under the hovering probe.
  const Tile tile{0, 0, Tip::down};
  const auto c = corners(tile, 0.0);
  sweep(canvas.cr(), tile, middle(c[0], c[2]), c[1], progress(cell));
  rings(canvas.cr(), {tile}, centre_of(tile), progress(cell), k_scan, 0.5);
}

void call_location(Canvas& canvas, const Cell& cell) {
  // A point-up tile marked in yellow.
  (void)cell;
  cairo_t* cr = canvas.cr();
  // Inset so that the outline's glow ends inside the cell, whose bottom is the tile's base.
  const Tile tile{0, 0, Tip::up};
  const auto c = corners(tile, 0.05);
  rounded_polygon(cr, c, 0.04);
  source(cr, k_location, 0.3);
  cairo_fill(cr);
  for (int pass = 0; pass < 3; ++pass) {
    cairo_set_line_width(cr, 0.07 - pass * 0.025);
    source(cr, pass == 2 ? hex(0xfff6c8) : k_location, 0.2 + pass * 0.35);
    rounded_polygon(cr, c, 0.04);
    cairo_stroke(cr);
  }
  const Point centre = centre_of(tile);
  glow(cr, centre.x, centre.y, 0.22, k_location, 0.45);
}

void call_detect_a(Canvas& canvas, const Cell& cell) {
  // A point-up tile, the detecting robot below its base.
  const Tile tile{0, 0, Tip::up};
  const auto c = corners(tile, 0.0);
  rings(canvas.cr(), {tile}, middle(c[0], c[1]), progress(cell), k_detect, 0.85);
}

void call_detect_b(Canvas& canvas, const Cell& cell) {
  // A point-down tile, the robot to its right.
  const Tile tile{0, 0, Tip::down};
  const auto c = corners(tile, 0.0);
  rings(canvas.cr(), {tile}, middle(c[1], c[2]), progress(cell), k_detect, 0.85);
}

void call_detect_3_row(Canvas& canvas, const Cell& cell) {
  // Three tiles of a row (down, up, down), the robot to the right of the right one.
  const std::vector<Tile> tiles{{-0.635, 0, Tip::down}, {0, 0, Tip::up}, {0.635, 0, Tip::down}};
  const auto c = corners(tiles[2], 0.0);
  rings(canvas.cr(), tiles, middle(c[1], c[2]), progress(cell), k_detect, 1.95);
}

void call_detect_3_bend_a(Canvas& canvas, const Cell& cell) {
  // Two rows: a point-up tile on the right and a point-down one on the left below, a point-up
  // tile above the left one. The robot stands below the lower right tile.
  const std::vector<Tile> tiles{
      {0.3175, 0.01, Tip::up}, {-0.3175, 0.01, Tip::down}, {-0.3175, 0.84, Tip::up}};
  const auto c = corners(tiles[0], 0.0);
  rings(canvas.cr(), tiles, middle(c[0], c[1]), progress(cell), k_detect, 1.7);
}

void call_detect_3_bend_b(Canvas& canvas, const Cell& cell) {
  // The same three tiles, entered the other way: from the left of the upper tile.
  const std::vector<Tile> tiles{
      {0.3175, 0.01, Tip::up}, {-0.3175, 0.01, Tip::down}, {-0.3175, 0.84, Tip::up}};
  const auto c = corners(tiles[2], 0.0);
  rings(canvas.cr(), tiles, middle(c[0], c[2]), progress(cell), k_detect, 1.7);
}

void call_use(Canvas& canvas, const Cell& cell) {
  // Light-blue rings from the middle of the unit's own point-down tile.
  const Tile tile{0, 0, Tip::down};
  rings(canvas.cr(), {tile}, centre_of(tile), progress(cell), k_use, 0.55);
  const Point c = centre_of(tile);
  glow(canvas.cr(), c.x, c.y, 0.12, k_use, 0.6 * (1.0 - progress(cell)));
}

}  // namespace tessarine::pictures::art
