// The floor of the world: tiles of the scaffold, of rock and of the deep basalt, the glow over
// an open exit, the pads and marks of usable tiles, and the decals (cracks, damage, scenery)
// that make each tile look used. Everything is painted in world units around a tile's origin,
// so it lines up with the triangle grid: a point-up tile's base runs along y = 0, a point-down
// tile's top edge along y = 0.83, both half a tile width (0.635) either side of x = 0. Rows
// nearer the viewer cover the sides that hang below the rows behind them. Build host.
#include <cmath>
#include <numbers>

#include "art.hpp"
#include "floor_marks.hpp"
#include "paint_kit.hpp"
#include "scenery.hpp"

namespace tessarine::pictures::art {
namespace {

using namespace kit;
using namespace kit::palette;
constexpr double k_pi = std::numbers::pi;
constexpr double k_gap = 0.016;  // the seam between neighbouring tiles, in world units
// How far inside a tile's face its cracks, seams and pits keep from the seam.
constexpr double k_mark_inset = 0.05;
// The pits worn into a stone face: enough to give it wear, few enough that the same face on
// every tile of a level shows no pattern.
constexpr int k_stone_pits = 5;

// What a tile is made of.
enum class Material : std::uint8_t { Steel, Rock, Basalt };

// How a tile looks.
struct TileLook {
  Material material = Material::Steel;
  bool highlighted = false;
  bool unknown = false;
  double thickness = 0.07;  // the slab's edge, hanging below its top face
  int face = 0;             // which of the material's faces: basalt has several
};

// Multiplies the brightness of the canvas's visible pixels by 1 + strength * noise, the noise
// taken in world units so every tile of a kind has its own grain.
void world_texture(Canvas& canvas, const Cell& cell, double scale, double strength, int seed) {
  canvas.flush();
  for (int y = 0; y < canvas.height(); ++y) {
    std::uint32_t* row = canvas.row(y);
    for (int x = 0; x < canvas.width(); ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      if (a == 0) continue;
      const auto [wx, wy] = cell.world_at(x, y);
      const double k =
          1.0 + strength * (fbm(wx / scale, wy / scale, 4, seed) +
                            0.35 * (hash01(x, y, static_cast<std::uint32_t>(seed)) - 0.5));
      const auto channel = [&](int shift) {
        const double v = static_cast<double>(p >> shift & 0xFF) * k;
        return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(a)));
      };
      row[x] = a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
    }
  }
  canvas.mark_dirty();
}

// The top face's corners, inset by the seam.
std::array<Point, 3> top_face(Tip tip) {
  return tile_corners(tip, k_gap);
}

// The top face as the floor's marks take it.
marks::Face mark_face(Tip tip) {
  const auto t = top_face(tip);
  return {marks::Vec{t[0].x, t[0].y}, marks::Vec{t[1].x, t[1].y}, marks::Vec{t[2].x, t[2].y}};
}

// Adds a stroke to the path as a ribbon `width` wide at its middle, tapering to a tenth of that
// at both ends, shifted by (dx, dy). A `rough` ribbon's edges break up, each side on its own,
// as a crack's lips do; its middle line stays the stroke's.
void stroke_ribbon(cairo_t* cr, const marks::Stroke& stroke, double width, double dx = 0.0,
                   double dy = 0.0, double rough = 0.0, std::uint64_t seed = 0) {
  const std::size_t n = stroke.size();
  if (n < 2) return;
  Random random(seed);
  std::vector<Point> left;
  std::vector<Point> right;
  for (std::size_t i = 0; i < n; ++i) {
    const marks::Vec a = stroke[i == 0 ? 0 : i - 1];
    const marks::Vec b = stroke[i + 1 == n ? i : i + 1];
    const double length = std::max(std::hypot(b.x - a.x, b.y - a.y), 1e-9);
    const double nx = -(b.y - a.y) / length;
    const double ny = (b.x - a.x) / length;
    const double t = static_cast<double>(i) / static_cast<double>(n - 1);
    const double half = width * 0.5 * (0.1 + 0.9 * std::pow(std::sin(t * k_pi), 0.6));
    const double out = half * (1.0 + rough * random.range(-0.6, 0.6));
    const double in = half * (1.0 + rough * random.range(-0.6, 0.6));
    left.push_back({stroke[i].x + dx + nx * out, stroke[i].y + dy + ny * out});
    right.push_back({stroke[i].x + dx - nx * in, stroke[i].y + dy - ny * in});
  }
  cairo_new_sub_path(cr);
  for (const Point& p : left) cairo_line_to(cr, p.x, p.y);
  for (std::size_t i = n; i-- > 0;) cairo_line_to(cr, right[i].x, right[i].y);
  cairo_close_path(cr);
}

// A pit in a face lit from the top left: its upper left wall in shade, the lower right wall
// catching the light, the floor seen at a slant.
void pit(cairo_t* cr, const marks::Pit& at, Rgb face, double strength) {
  const double r = at.radius;
  ellipse(cr, at.at.x + r * 0.18, at.at.y - r * 0.14, r * 1.05, r * 0.8);
  source(cr, shade(face, 1.35), 0.55 * strength);
  cairo_fill(cr);
  ellipse(cr, at.at.x, at.at.y, r, r * 0.75);
  source(cr, shade(face, 0.45), 0.75 * strength);
  cairo_fill(cr);
}

// The slab's visible sides: below the base of a point-up tile, below both lower edges of a
// point-down one; `light` picks the shade of each side (the light comes from the top left).
void slab_sides(cairo_t* cr, Tip tip, double thickness, Rgb colour) {
  const auto t = top_face(tip);
  if (tip == Tip::up) {
    const std::array<Point, 4> front{t[0], t[1], Point{t[1].x, t[1].y - thickness},
                                     Point{t[0].x, t[0].y - thickness}};
    polygon(cr, front);
    source(cr, shade(colour, 0.72));
    cairo_fill(cr);
  } else {
    // t: top left, bottom, top right.
    const std::array<Point, 4> left{t[0], t[1], Point{t[1].x, t[1].y - thickness},
                                    Point{t[0].x, t[0].y - thickness}};
    const std::array<Point, 4> right{t[1], t[2], Point{t[2].x, t[2].y - thickness},
                                     Point{t[1].x, t[1].y - thickness}};
    polygon(cr, left);
    source(cr, shade(colour, 0.82));
    cairo_fill(cr);
    polygon(cr, right);
    source(cr, shade(colour, 0.58));
    cairo_fill(cr);
  }
}

// The scaffold beneath a steel tile: posts and braces fading into the dark below.
void truss(cairo_t* cr, Tip tip, double top, double bottom) {
  const double xs_up[] = {-0.52, 0.0, 0.52};
  const double xs_down[] = {-0.3, 0.0, 0.3};
  const auto& xs = tip == Tip::up ? xs_up : xs_down;
  cairo_pattern_t* fade = cairo_pattern_create_linear(0, top, 0, bottom);
  stop(fade, 0.0, hex(0x4a5c72), 1.0);
  stop(fade, 0.7, hex(0x2a3442), 0.8);
  stop(fade, 1.0, hex(0x1a2230), 0.0);
  cairo_set_source(cr, fade);
  cairo_set_line_width(cr, 0.022);
  for (const double x : xs) {
    // Under a point-down tile the posts start at its slanted edges.
    const double y0 = tip == Tip::up ? top : top + 0.83 * std::abs(x) / 0.635;
    cairo_move_to(cr, x, y0);
    cairo_line_to(cr, x, bottom);
  }
  cairo_stroke(cr);
  cairo_set_line_width(cr, 0.012);
  for (std::size_t i = 0; i + 1 < 3; ++i) {
    for (double y = top; y > bottom + 0.08; y -= 0.16) {
      cairo_move_to(cr, xs[i], y);
      cairo_line_to(cr, xs[i + 1], y - 0.14);
      cairo_move_to(cr, xs[i + 1], y);
      cairo_line_to(cr, xs[i], y - 0.14);
    }
  }
  cairo_stroke(cr);
  cairo_pattern_destroy(fade);
}

// Rock hanging below a stone tile's lower edges: an uneven mass, deepest under the middle of
// each edge and darker towards its tip.
void rock_underside(cairo_t* cr, Tip tip, double thickness, double depth, Rgb colour, int seed) {
  const auto t = top_face(tip);
  // The lower edges, left to right: the base of a point-up tile, both slanted edges of a
  // point-down one.
  std::vector<std::pair<Point, Point>> edges;
  if (tip == Tip::up) {
    edges.push_back({t[0], t[1]});
  } else {
    edges.push_back({t[0], t[1]});
    edges.push_back({t[1], t[2]});
  }
  for (const auto& [a, b] : edges) {
    std::vector<Point> outline;
    const int steps = 28;
    for (int i = 0; i <= steps; ++i) {
      const double s = static_cast<double>(i) / steps;
      outline.push_back({a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s - thickness});
    }
    for (int i = steps; i >= 0; --i) {
      const double s = static_cast<double>(i) / steps;
      const double x = a.x + (b.x - a.x) * s;
      const double y = a.y + (b.y - a.y) * s - thickness;
      const double reach = depth * std::pow(std::sin(s * k_pi), 0.7) *
                           (0.65 + 0.6 * (noise(x * 7.0, 0.3, seed) + 0.5));
      outline.push_back({x, y - reach});
    }
    polygon(cr, outline);
    const double top = std::min(a.y, b.y) - thickness;
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, top, 0, top - depth);
    stop(fade, 0.0, shade(colour, 0.5));
    stop(fade, 1.0, shade(colour, 0.16), 0.85);
    cairo_set_source(cr, fade);
    cairo_fill(cr);
    cairo_pattern_destroy(fade);
  }
}

// The top face of a tile with its material's detail.
void top_surface(Canvas& canvas, const Cell& cell, Tip tip, const TileLook& look, Rgb colour) {
  cairo_t* cr = canvas.cr();
  const auto t = top_face(tip);
  const Point c = tile_centre(tip);
  // Lit from the top left: a gradient across the face.
  cairo_pattern_t* lit = cairo_pattern_create_linear(-0.6, 0.85, 0.6, -0.05);
  stop(lit, 0.0, shade(colour, 1.18));
  stop(lit, 1.0, shade(colour, 0.86));
  rounded_polygon(cr, t, 0.02);
  cairo_set_source(cr, lit);
  cairo_fill(cr);
  cairo_pattern_destroy(lit);
  cairo_save(cr);
  rounded_polygon(cr, t, 0.02);
  cairo_clip(cr);
  if (look.material == Material::Steel) {
    // Grating: two families of thin bars.
    cairo_set_line_width(cr, 0.006);
    source(cr, shade(colour, 0.7), 0.55);
    for (double x = -0.7; x <= 0.7; x += 0.045) {
      cairo_move_to(cr, x, -0.1);
      cairo_line_to(cr, x + 0.5, 0.95);
    }
    cairo_stroke(cr);
    source(cr, shade(colour, 1.25), 0.25);
    for (double y = -0.05; y <= 0.9; y += 0.045) {
      cairo_move_to(cr, -0.8, y);
      cairo_line_to(cr, 0.8, y);
    }
    cairo_stroke(cr);
    // A frame of flat bar around the edge.
    cairo_set_line_width(cr, 0.05);
    source(cr, shade(colour, 0.82));
    polygon(cr, t);
    cairo_stroke(cr);
    // Snow in the corners, blown against the frame.
    for (const Point& corner : t) {
      const double dx = c.x - corner.x;
      const double dy = c.y - corner.y;
      glow_ellipse(cr, corner.x + dx * 0.12, corner.y + dy * 0.12, 0.14, 0.1, k_snow, 0.55);
    }
    // Rivets along the frame.
    source(cr, shade(colour, 1.35));
    for (std::size_t i = 0; i < 3; ++i) {
      const Point a = t[i];
      const Point b = t[(i + 1) % 3];
      for (int k = 1; k < 6; ++k) {
        const double s = k / 6.0;
        const Point p{a.x + (b.x - a.x) * s + (c.x - a.x - (b.x - a.x) * s) * 0.05,
                      a.y + (b.y - a.y) * s + (c.y - a.y - (b.y - a.y) * s) * 0.05};
        cairo_arc(cr, p.x, p.y, 0.008, 0, 2 * k_pi);
        cairo_fill(cr);
      }
    }
  } else {
    // Stone: soft stains and a few pits of wear. Nothing with a line to it: every tile of a
    // kind shows this same face, and a line repeated on every tile reads as a direction.
    Random random(look.material == Material::Rock ? 61 : 71);
    for (int i = 0; i < 5; ++i) {
      const Point at{c.x + random.range(-0.3, 0.3), c.y + random.range(-0.15, 0.15)};
      glow_ellipse(cr, at.x, at.y, random.range(0.08, 0.16), random.range(0.05, 0.1),
                   shade(colour, random.uniform() < 0.5 ? 0.75 : 1.2), random.range(0.2, 0.35));
    }
    const std::uint64_t seed = (look.material == Material::Rock ? 610 : 710) + (tip == Tip::up);
    for (const marks::Pit& p : marks::wear(seed, mark_face(tip), k_mark_inset, k_stone_pits).pits) {
      pit(cr, p, colour, 0.55);
    }
    // Bevelled edges: bright along the upper left, dark along the lower right.
    cairo_set_line_width(cr, 0.035);
    for (std::size_t i = 0; i < 3; ++i) {
      const Point a = t[i];
      const Point b = t[(i + 1) % 3];
      const double nx = -(b.y - a.y);
      const double ny = b.x - a.x;
      const double toward_light = (-nx * 0.7071 + ny * 0.7071) / std::hypot(nx, ny);
      source(cr, toward_light > 0 ? shade(colour, 1.35) : shade(colour, 0.6), 0.7);
      cairo_move_to(cr, a.x, a.y);
      cairo_line_to(cr, b.x, b.y);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
  world_texture(canvas, cell, look.material == Material::Steel ? 0.25 : 0.12,
                look.material == Material::Steel ? 0.12 : 0.3,
                look.material == Material::Basalt ? 81 : 82);
  if (look.highlighted) {
    // A band of light inside the edge: the start and the exits.
    cairo_save(cr);
    rounded_polygon(cr, t, 0.02);
    cairo_clip(cr);
    const Rgb light = look.material == Material::Basalt ? hex(0xffb070) : hex(0x9ff6ea);
    for (int i = 0; i < 4; ++i) {
      cairo_set_line_width(cr, 0.12 - i * 0.025);
      source(cr, light, 0.12 + i * 0.08);
      polygon(cr, t);
      cairo_stroke(cr);
    }
    glow_ellipse(cr, c.x, c.y, 0.35, 0.25, light, 0.25);
    cairo_restore(cr);
  }
}

void paint_tile(Canvas& canvas, const Cell& cell, Tip tip, const TileLook& look) {
  cairo_t* cr = canvas.cr();
  const auto t = top_face(tip);
  if (look.unknown) {
    // A tile not known yet: a ghost of glass with a bright outline and a faint question mark.
    rounded_polygon(cr, t, 0.03);
    source(cr, look.material == Material::Basalt ? hex(0x5a2a26) : hex(0x3b5a6e), 0.45);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.022);
    source(cr, look.material == Material::Basalt ? hex(0xff9a6a) : hex(0xa6e4ff), 0.9);
    cairo_stroke(cr);
    slab_sides(cr, tip, look.thickness,
               look.material == Material::Basalt ? hex(0x4a2422) : hex(0x2a4050));
    const Point c = tile_centre(tip);
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_scale(cr, 1, -1);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 0.3);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, "?", &extents);
    cairo_move_to(cr, -extents.x_bearing - extents.width / 2,
                  -extents.y_bearing - extents.height / 2);
    source(cr, look.material == Material::Basalt ? hex(0xffc2a0) : hex(0xd8f2ff), 0.6);
    cairo_show_text(cr, "?");
    cairo_restore(cr);
    return;
  }
  Rgb colour;
  switch (look.material) {
    case Material::Steel:
      colour = hex(0x6f8299);
      truss(cr, tip, -look.thickness, -0.46);
      break;
    case Material::Rock:
      colour = hex(0x737a78);
      rock_underside(cr, tip, look.thickness - 0.005, 0.3, hex(0x59605f), tip == Tip::up ? 3 : 4);
      break;
    case Material::Basalt:
      colour = hex(0x3f3030);
      break;
  }
  slab_sides(cr, tip, look.thickness, colour);
  top_surface(canvas, cell, tip, look, colour);
  if (look.material == Material::Basalt) {
    // Heat seeping through the basalt along its seams.
    cairo_save(cr);
    rounded_polygon(cr, t, 0.02);
    cairo_clip(cr);
    const bool up = tip == Tip::up;
    const marks::Marks seams = marks::seams(marks::basalt_seed(look.face, up), mark_face(tip), 0.1,
                                            marks::basalt_way(look.face, up));
    for (int pass = 0; pass < 2; ++pass) {
      cairo_new_path(cr);
      for (std::size_t i = 0; i < seams.strokes.size(); ++i) {
        // The long seam glows widest; a short crack beside it is a thinner line of heat.
        const double width = i == 0 ? 1.0 : 0.7;
        stroke_ribbon(cr, seams.strokes[i], (pass == 0 ? 0.034 : 0.011) * width);
      }
      source(cr, pass == 0 ? k_ember : hex(0xffb347), pass == 0 ? 0.35 : 0.9);
      cairo_fill(cr);
    }
    // Hot pores: a soft glow round a bright point.
    for (const marks::Pit& pore : seams.pits) {
      glow_ellipse(cr, pore.at.x, pore.at.y, pore.radius * 2.6, pore.radius * 2.0, k_ember, 0.45);
      ellipse(cr, pore.at.x, pore.at.y, pore.radius * 0.55, pore.radius * 0.42);
      source(cr, hex(0xffb347), 0.85);
      cairo_fill(cr);
    }
    cairo_restore(cr);
    // The slab's lower edge glows faintly.
    const auto b = top_face(tip);
    cairo_set_line_width(cr, 0.012);
    source(cr, k_ember, 0.6);
    if (tip == Tip::up) {
      cairo_move_to(cr, b[0].x, b[0].y - look.thickness);
      cairo_line_to(cr, b[1].x, b[1].y - look.thickness);
    } else {
      cairo_move_to(cr, b[0].x, b[0].y - look.thickness);
      cairo_line_to(cr, b[1].x, b[1].y - look.thickness);
      cairo_line_to(cr, b[2].x, b[2].y - look.thickness);
    }
    cairo_stroke(cr);
  }
}

// ---- Launcher plates ---------------------------------------------------------------------------

// Which floor a launcher's plate belongs to: the scaffold's steel or the deep's basalt.
enum class Plate : bool { scaffold, deep };

// A launcher's floor plate on a point-up tile: a heavy plate with a ring of rails and three
// chevrons pointing the way it throws (0 north, 1 south east, 2 south west).
void launcher_plate_art(Canvas& canvas, const Cell& cell, int direction, Plate plate) {
  const bool deep = plate == Plate::deep;
  cairo_t* cr = canvas.cr();
  TileLook look;
  look.material = deep ? Material::Basalt : Material::Steel;
  look.thickness = deep ? 0.1 : 0.09;
  const Rgb colour = deep ? hex(0x3f3030) : hex(0x56687e);
  slab_sides(cr, Tip::up, look.thickness, colour);
  top_surface(canvas, cell, Tip::up, look, colour);
  const Point c = tile_centre(Tip::up);
  // The launch ring.
  ellipse(cr, c.x, c.y, 0.26, 0.2);
  source(cr, hex(0x1b222c));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.02);
  source(cr, deep ? hex(0xff7a3a) : hex(0xffb64a), 0.85);
  cairo_stroke(cr);
  // The direction: north is up the screen, south east and south west down to the corners.
  const double angle = direction == 0 ? k_pi / 2 : (direction == 1 ? -k_pi / 6 : -5 * k_pi / 6);
  const double ux = std::cos(angle);
  const double uy = std::sin(angle) * 0.75;  // the floor is seen at a slant
  for (int i = 0; i < 3; ++i) {
    const double d = -0.08 + i * 0.08;
    const Point tip{c.x + ux * (d + 0.07), c.y + uy * (d + 0.07)};
    const Point back{c.x + ux * d, c.y + uy * d};
    const double px = -uy / 0.75 * 0.07;
    const double py = ux * 0.75 * 0.07;
    cairo_move_to(cr, back.x + px, back.y + py);
    cairo_line_to(cr, tip.x, tip.y);
    cairo_line_to(cr, back.x - px, back.y - py);
  }
  cairo_set_line_width(cr, 0.022);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  source(cr, deep ? hex(0xffa060) : hex(0xffd27a), 0.9);
  cairo_stroke(cr);
}

// ---- Decals ------------------------------------------------------------------------------------

// A crack across a tile's face, dark with a light lip along its lower side and broken edges;
// it stays on the face.
void crack(cairo_t* cr, Tip tip, Rgb dark, Rgb lip, int seed) {
  const auto key = static_cast<std::uint64_t>(seed);
  const marks::Marks marks = marks::crack(key, mark_face(tip), k_mark_inset);
  for (int pass = 0; pass < 3; ++pass) {
    cairo_new_path(cr);
    for (const marks::Stroke& stroke : marks.strokes) {
      if (pass == 0) {
        stroke_ribbon(cr, stroke, 0.05, 0.0, 0.0, 0.5, key);  // the worn rim
      } else if (pass == 1) {
        stroke_ribbon(cr, stroke, 0.03, 0.006, -0.006, 0.7, key + 1);
      } else {
        stroke_ribbon(cr, stroke, 0.022, 0.0, 0.0, 0.7, key + 2);
      }
    }
    const Rgb colour = pass == 1 ? lip : dark;
    source(cr, colour, pass == 0 ? 0.18 : pass == 1 ? 0.5 : 0.9);
    cairo_fill(cr);
  }
  // Flakes broken out of its lips.
  Random random(key + 3);
  for (const marks::Pit& chip : marks.pits) {
    const double r = chip.radius;
    const std::array<Point, 4> flake{
        Point{chip.at.x - r, chip.at.y + random.range(-0.3, 0.3) * r},
        Point{chip.at.x + random.range(-0.3, 0.3) * r, chip.at.y + r * 0.7},
        Point{chip.at.x + r, chip.at.y + random.range(-0.3, 0.3) * r},
        Point{chip.at.x + random.range(-0.3, 0.3) * r, chip.at.y - r * 0.7}};
    polygon(cr, flake);
    source(cr, dark, 0.7);
    cairo_fill(cr);
  }
}

// Damage: a scorched, dented patch.
void damage(cairo_t* cr, Tip tip, Rgb scorch, int seed) {
  Random random(static_cast<std::uint64_t>(seed));
  const Point c = tile_centre(tip);
  const Point at{c.x + random.range(-0.15, 0.15), c.y + random.range(-0.08, 0.08)};
  glow_ellipse(cr, at.x, at.y, 0.32, 0.22, scorch, 0.6);
  for (int i = 0; i < 5; ++i) {
    ellipse(cr, at.x + random.range(-0.13, 0.13), at.y + random.range(-0.08, 0.08),
            random.range(0.025, 0.055), random.range(0.018, 0.04));
    source(cr, shade(scorch, 0.6), 0.6);
    cairo_fill(cr);
  }
}

// The soft shadow a snow drift of `width` at (x, y) lies on, thrown to the lower right. Shadows
// go down before the things that cast them, so none falls on a neighbour.
void drift_shadow(cairo_t* cr, double x, double y, double width) {
  glow_ellipse(cr, x + width * 0.25, y + width * 0.02, width * 1.1, width * 0.2, hex(0x121a26),
               0.55);
}

// A snow drift: a mound heaped by the wind, a long slope up to its crest and a steeper lee,
// lit from the top left and blue in its shade, with powder blown out round its foot, ripples
// and glints of ice on its face.
void snow_drift(cairo_t* cr, double x, double y, double width) {
  const double h = width * 0.34;
  glow_ellipse(cr, x - width * 0.05, y + h * 0.12, width * 1.15, h * 0.42, hex(0xe4ecf5), 0.45);
  const auto outline = [&] {
    cairo_move_to(cr, x - width, y + h * 0.02);
    cairo_curve_to(cr, x - width * 0.55, y + h * 0.55, x - width * 0.35, y + h * 1.05,
                   x + width * 0.05, y + h);
    cairo_curve_to(cr, x + width * 0.45, y + h * 0.95, x + width * 0.6, y + h * 0.3, x + width,
                   y + h * 0.04);
    cairo_curve_to(cr, x + width * 0.5, y - h * 0.12, x - width * 0.5, y - h * 0.1, x - width,
                   y + h * 0.02);
    cairo_close_path(cr);
  };
  outline();
  cairo_pattern_t* fill =
      cairo_pattern_create_linear(x - width * 0.4, y + h, x + width * 0.55, y - h * 0.1);
  stop(fill, 0.0, hex(0xf7fbff));
  stop(fill, 0.5, hex(0xd7e2ef));
  stop(fill, 1.0, hex(0x8196b4));
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  cairo_save(cr);
  outline();
  cairo_clip(cr);
  // The light on the windward slope and the shade of the lee, away from the light.
  glow_ellipse(cr, x - width * 0.3, y + h * 0.75, width * 0.55, h * 0.5, k_white, 0.7);
  glow_ellipse(cr, x + width * 0.45, y + h * 0.2, width * 0.5, h * 0.55, hex(0x5b7193), 0.5);
  glow_ellipse(cr, x, y - h * 0.05, width * 0.95, h * 0.22, hex(0x6a80a2), 0.35);
  // Ripples the wind left on the slope: short ridges, lit above and shaded below.
  Random random(static_cast<std::uint64_t>(std::lround(std::abs(x) * 1000 + width * 100)));
  for (int i = 0; i < 5; ++i) {
    const double rx = x + width * random.range(-0.85, 0.1);
    const double ry = y + h * random.range(0.2, 0.7);
    const double length = width * random.range(0.2, 0.4);
    for (int pass = 0; pass < 2; ++pass) {
      const double lift = pass == 0 ? -width * 0.01 : 0.0;
      cairo_move_to(cr, rx - length * 0.5, ry + lift - length * 0.05);
      cairo_curve_to(cr, rx - length * 0.15, ry + lift + length * 0.08, rx + length * 0.15,
                     ry + lift - length * 0.04, rx + length * 0.5, ry + lift + length * 0.06);
      cairo_set_line_width(cr, width * 0.012);
      source(cr, pass == 0 ? hex(0x7d93b3) : k_white, pass == 0 ? 0.28 : 0.5);
      cairo_stroke(cr);
    }
  }
  // Glints of ice.
  for (int i = 0; i < 18; ++i) {
    const double gx = x + random.range(-width * 0.8, width * 0.6);
    const double gy = y + random.range(0.15, 0.85) * h;
    glow(cr, gx, gy, width * random.range(0.012, 0.022), k_white, random.range(0.6, 1.0));
  }
  cairo_restore(cr);
}

// Whether a box's top is white with snow or its own colour lit.
enum class Snowcap : bool { no, yes };

// The soft shadow a box of `size` standing at (x, y) throws to the lower right.
void crate_shadow(cairo_t* cr, double x, double y, double size) {
  glow_ellipse(cr, x + size * 0.3, y + size * 0.05, size * 0.95, size * 0.32, hex(0x0c1119), 0.55);
  glow_ellipse(cr, x + size * 0.11, y + size * 0.04, size * 0.62, size * 0.12, hex(0x0c1119), 0.5);
}

// A box: a wooden crate or a steel case (by its colour), lit from the top left, standing at
// (x, y): its faces shaded, boards or ribs across its front, its lit edges picked out, and snow
// on its top that hangs over the front.
void crate(cairo_t* cr, double x, double y, double size, Rgb colour, Snowcap snowcap) {
  const double depth = size * 0.45;
  const double dx = depth * 0.5;
  const double dy = depth * 0.6;
  const double left = x - size / 2;
  const double right = x + size / 2;
  const double top_y = y + size;
  const bool wood = colour.r > colour.b;
  Random random(static_cast<std::uint64_t>(std::lround(std::abs(x) * 1000 + size * 100)));

  const std::array<Point, 4> front{Point{left, y}, Point{right, y}, Point{right, top_y},
                                   Point{left, top_y}};
  const std::array<Point, 4> top{Point{left, top_y}, Point{right, top_y},
                                 Point{right + dx, top_y + dy}, Point{left + dx, top_y + dy}};
  const std::array<Point, 4> side{Point{right, y}, Point{right + dx, y + dy},
                                  Point{right + dx, top_y + dy}, Point{right, top_y}};
  // The side, in shade, darker towards its back.
  polygon(cr, side);
  cairo_pattern_t* side_fill = cairo_pattern_create_linear(right, 0, right + dx, 0);
  stop(side_fill, 0.0, shade(colour, 0.6));
  stop(side_fill, 1.0, shade(colour, 0.45));
  cairo_set_source(cr, side_fill);
  cairo_fill(cr);
  cairo_pattern_destroy(side_fill);
  // The front, lit from above.
  polygon(cr, front);
  cairo_pattern_t* front_fill = cairo_pattern_create_linear(0, top_y, 0, y);
  stop(front_fill, 0.0, shade(colour, 1.15));
  stop(front_fill, 1.0, shade(colour, 0.82));
  cairo_set_source(cr, front_fill);
  cairo_fill(cr);
  cairo_pattern_destroy(front_fill);
  cairo_save(cr);
  polygon(cr, front);
  cairo_clip(cr);
  if (wood) {
    // Three boards, each a little different, with gaps, grain and nails.
    for (int i = 0; i < 3; ++i) {
      const double b0 = y + size * i / 3.0;
      cairo_rectangle(cr, left, b0, size, size / 3.0);
      source(cr, shade(colour, random.range(0.9, 1.1)), 0.35);
      cairo_fill(cr);
      cairo_set_line_width(cr, size * 0.008);
      for (int g = 0; g < 3; ++g) {
        const double gy = b0 + size / 3.0 * random.range(0.2, 0.8);
        cairo_move_to(cr, left, gy);
        cairo_curve_to(cr, left + size * 0.3, gy + size * 0.015, left + size * 0.6,
                       gy - size * 0.015, right, gy + size * random.range(-0.01, 0.01));
        source(cr, shade(colour, 0.62), 0.35);
        cairo_stroke(cr);
      }
      for (const double nx : {left + size * 0.08, right - size * 0.08}) {
        source(cr, hex(0x2a2622), 0.8);
        cairo_arc(cr, nx, b0 + size / 6.0, size * 0.018, 0, 2 * k_pi);
        cairo_fill(cr);
      }
    }
    cairo_set_line_width(cr, size * 0.03);
    source(cr, shade(colour, 0.45), 0.9);
    for (int i = 1; i < 3; ++i) {
      cairo_move_to(cr, left, y + size * i / 3.0);
      cairo_line_to(cr, right, y + size * i / 3.0);
    }
    cairo_stroke(cr);
  } else {
    // Two ribs pressed into the steel, lit on their upper edges, and rivets at the corners.
    for (const double f : {0.33, 0.66}) {
      const double ry = y + size * f;
      cairo_rectangle(cr, left, ry - size * 0.04, size, size * 0.08);
      source(cr, shade(colour, 0.7), 0.9);
      cairo_fill(cr);
      cairo_rectangle(cr, left, ry + size * 0.03, size, size * 0.015);
      source(cr, mix(colour, k_white, 0.45), 0.7);
      cairo_fill(cr);
    }
    for (const double rx : {left + size * 0.08, right - size * 0.08}) {
      for (const double ry : {y + size * 0.1, top_y - size * 0.1}) {
        glow(cr, rx, ry, size * 0.04, mix(colour, k_white, 0.5), 0.9);
      }
    }
  }
  cairo_restore(cr);
  // The edges: lit along the top and the left, dark along the foot.
  cairo_set_line_width(cr, size * 0.025);
  cairo_move_to(cr, left, y);
  cairo_line_to(cr, left, top_y);
  cairo_line_to(cr, right, top_y);
  source(cr, mix(colour, k_white, 0.55), 0.8);
  cairo_stroke(cr);
  cairo_move_to(cr, left, y);
  cairo_line_to(cr, right, y);
  cairo_line_to(cr, right + dx, y + dy);
  source(cr, hex(0x0c1119), 0.6);
  cairo_stroke(cr);
  // The top: snow, brightest at its front edge and hanging over it, or the box's own face.
  polygon(cr, top);
  cairo_pattern_t* top_fill = cairo_pattern_create_linear(0, top_y, 0, top_y + dy);
  if (snowcap == Snowcap::yes) {
    stop(top_fill, 0.0, hex(0xf6f9fd));
    stop(top_fill, 1.0, hex(0xc6d3e4));
  } else {
    stop(top_fill, 0.0, shade(colour, 1.35));
    stop(top_fill, 1.0, shade(colour, 1.1));
  }
  cairo_set_source(cr, top_fill);
  cairo_fill(cr);
  cairo_pattern_destroy(top_fill);
  if (snowcap == Snowcap::yes) {
    for (int i = 0; i < 4; ++i) {
      const double lx = left + size * (0.12 + 0.25 * i + random.range(-0.05, 0.05));
      const double lr = size * random.range(0.06, 0.1);
      ellipse(cr, lx, top_y - lr * 0.15, lr, lr * 0.55);
      source(cr, hex(0x8ea3c0), 0.5);
      cairo_fill(cr);
      ellipse(cr, lx - lr * 0.1, top_y + lr * 0.05, lr, lr * 0.5);
      source(cr, hex(0xf3f7fc));
      cairo_fill(cr);
    }
    for (int i = 0; i < 6; ++i) {
      glow(cr, left + dx * 0.5 + random.range(0, size), top_y + random.range(0.2, 0.8) * dy,
           size * 0.02, k_white, 0.9);
    }
  }
}

// Where a lamp post stands on its tile (the foot) and how tall it is, in world units.
struct LampPlace {
  double x = 0.0;
  double y = 0.0;
  double height = 0.0;
};

// The underground's two lamp posts, one for each way a tile points. Each stands well inside its
// own face, its globe clear of the edges (a neighbour may be an exit with a glowing rim), and
// beside the robot's place rather than in front of it; and they are placed so that the lamps on
// a point-down tile and a neighbouring point-up tile never stand in a row across the floor or
// one straight behind the other, whichever neighbour it is.
constexpr LampPlace k_lamp_down{0.19, 0.45, 0.24};
constexpr LampPlace k_lamp_up{-0.17, 0.12, 0.22};

// A lamp post on tile face `tip`: a base plate on the floor with a weighted foot, a slim post
// with a hood over its globe, the soft shadow it throws to the lower right and the pool of its
// light; the shadow and the pool lie on its own face only.
void lamp_post(cairo_t* cr, Tip tip, LampPlace place, Rgb light) {
  const double x = place.x;
  const double y = place.y;
  const double top = y + place.height;
  const Rgb iron = hex(0x1c232e);
  const Rgb lit = hex(0x8a96a8);
  cairo_save(cr);
  polygon(cr, top_face(tip));
  cairo_clip(cr);
  glow_ellipse(cr, x + 0.02, y + 0.01, 0.22, 0.12, light, 0.45);
  // The shadow: long and thin from the foot, softer as it goes.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, -0.3);
  glow_ellipse(cr, 0.075, -0.004, 0.1, 0.036, hex(0x07090d), 0.9);
  glow_ellipse(cr, 0.03, -0.002, 0.065, 0.036, hex(0x07090d), 0.6);
  cairo_restore(cr);
  cairo_restore(cr);
  // The base plate, lit along its upper left rim.
  ellipse(cr, x, y - 0.004, 0.05, 0.021);
  source(cr, shade(iron, 0.7));
  cairo_fill(cr);
  ellipse(cr, x, y, 0.05, 0.021);
  cairo_pattern_t* plate = cairo_pattern_create_linear(x - 0.05, y + 0.02, x + 0.05, y - 0.02);
  stop(plate, 0.0, lit);
  stop(plate, 0.45, shade(iron, 1.4));
  stop(plate, 1.0, iron);
  cairo_set_source(cr, plate);
  cairo_fill(cr);
  // The weighted foot: a short cone from the plate to the post.
  const std::array<Point, 4> foot{Point{x - 0.024, y + 0.004}, Point{x + 0.024, y + 0.004},
                                  Point{x + 0.01, y + 0.05}, Point{x - 0.01, y + 0.05}};
  polygon(cr, foot);
  cairo_pattern_t* cone = cairo_pattern_create_linear(x - 0.024, 0, x + 0.024, 0);
  stop(cone, 0.0, lit);
  stop(cone, 0.4, shade(iron, 1.3));
  stop(cone, 1.0, shade(iron, 0.8));
  cairo_set_source(cr, cone);
  cairo_fill(cr);
  // The post, its left edge catching the light.
  cairo_rectangle(cr, x - 0.0075, y + 0.04, 0.015, place.height - 0.06);
  source(cr, iron);
  cairo_fill(cr);
  cairo_rectangle(cr, x - 0.0075, y + 0.04, 0.004, place.height - 0.06);
  source(cr, lit, 0.7);
  cairo_fill(cr);
  // The globe under its hood, and its halo.
  glow(cr, x, top - 0.012, 0.09, light, 0.55);
  source(cr, mix(light, k_white, 0.6));
  cairo_arc(cr, x, top - 0.012, 0.026, 0, 2 * k_pi);
  cairo_fill(cr);
  glow(cr, x - 0.006, top - 0.006, 0.012, k_white, 0.9);
  const std::array<Point, 4> hood{Point{x - 0.034, top + 0.006}, Point{x + 0.034, top + 0.006},
                                  Point{x + 0.014, top + 0.03}, Point{x - 0.014, top + 0.03}};
  polygon(cr, hood);
  source(cr, iron);
  cairo_fill(cr);
  cairo_move_to(cr, x - 0.034, top + 0.006);
  cairo_line_to(cr, x - 0.014, top + 0.03);
  cairo_line_to(cr, x + 0.014, top + 0.03);
  cairo_set_line_width(cr, 0.005);
  source(cr, lit, 0.8);
  cairo_stroke(cr);
}

// A wooden keg standing at (x, y), `height` tall, lit from the top left: bulging staves, two
// iron hoops, its lid and the shadow it throws to the lower right.
void keg(cairo_t* cr, double x, double y, double height) {
  const double half = height * 0.36;
  const double bulge = height * 0.06;
  const Rgb wood = hex(0x6b4a2e);
  glow_ellipse(cr, x + half * 0.9, y + height * 0.02, half * 1.9, height * 0.18, hex(0x07090d),
               0.6);
  const auto body = [&] {
    cairo_move_to(cr, x - half, y);
    cairo_curve_to(cr, x - half - bulge, y + height * 0.33, x - half - bulge, y + height * 0.67,
                   x - half, y + height);
    cairo_line_to(cr, x + half, y + height);
    cairo_curve_to(cr, x + half + bulge, y + height * 0.67, x + half + bulge, y + height * 0.33,
                   x + half, y);
    cairo_close_path(cr);
  };
  body();
  cairo_pattern_t* staves = cairo_pattern_create_linear(x - half - bulge, 0, x + half + bulge, 0);
  stop(staves, 0.0, shade(wood, 1.05));
  stop(staves, 0.3, shade(wood, 1.35));
  stop(staves, 1.0, shade(wood, 0.55));
  cairo_set_source(cr, staves);
  cairo_fill(cr);
  cairo_save(cr);
  body();
  cairo_clip(cr);
  cairo_set_line_width(cr, height * 0.012);
  source(cr, shade(wood, 0.45), 0.6);
  for (int i = 1; i < 5; ++i) {
    const double sx = x - half + 2 * half * i / 5.0;
    cairo_move_to(cr, sx, y);
    cairo_line_to(cr, sx, y + height);
  }
  cairo_stroke(cr);
  for (const double h : {0.2, 0.78}) {
    cairo_rectangle(cr, x - half - bulge, y + height * h, 2 * (half + bulge), height * 0.07);
    source(cr, hex(0x20252c));
    cairo_fill(cr);
    cairo_rectangle(cr, x - half - bulge, y + height * (h + 0.055), 2 * (half + bulge),
                    height * 0.015);
    source(cr, hex(0x8a96a8), 0.6);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  ellipse(cr, x, y + height, half, height * 0.12);
  cairo_pattern_t* lid = cairo_pattern_create_linear(x - half, y + height, x + half, y + height);
  stop(lid, 0.0, shade(wood, 1.45));
  stop(lid, 1.0, shade(wood, 0.9));
  cairo_set_source(cr, lid);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, height * 0.025);
  source(cr, shade(wood, 0.5));
  cairo_stroke(cr);
}

// A cluster of crystals growing from the floor.
void crystals(cairo_t* cr, double x, double y, double size, Rgb colour, int seed) {
  Random random(static_cast<std::uint64_t>(seed));
  glow(cr, x, y + size * 0.4, size * 1.4, colour, 0.35);
  for (int i = 0; i < 4; ++i) {
    const double lean = random.range(-0.5, 0.5);
    const double h = size * random.range(0.6, 1.2);
    const double w = size * random.range(0.12, 0.2);
    const double bx = x + random.range(-size * 0.3, size * 0.3);
    const std::array<Point, 4> shard{Point{bx - w, y}, Point{bx + w, y},
                                     Point{bx + w * 0.6 + lean * h * 0.3, y + h * 0.8},
                                     Point{bx + lean * h * 0.35, y + h}};
    polygon(cr, shard);
    cairo_pattern_t* fill = cairo_pattern_create_linear(bx - w, y, bx + w, y + h);
    stop(fill, 0.0, mix(colour, k_white, 0.6), 0.95);
    stop(fill, 1.0, shade(colour, 0.7), 0.95);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
  }
}

// Rubble: a few stones.
void rubble(cairo_t* cr, double x, double y, double spread, Rgb colour, int seed) {
  Random random(static_cast<std::uint64_t>(seed));
  for (int i = 0; i < 6; ++i) {
    const double sx = x + random.range(-spread, spread);
    const double sy = y + random.range(-spread * 0.4, spread * 0.4);
    const double r = random.range(0.035, 0.07);
    ellipse(cr, sx + 0.008, sy - 0.006, r, r * 0.6);
    source(cr, hex(0x000000), 0.3);
    cairo_fill(cr);
    ellipse(cr, sx, sy, r, r * 0.65);
    cairo_pattern_t* fill = cairo_pattern_create_radial(sx - r * 0.3, sy + r * 0.3, 0, sx, sy, r);
    stop(fill, 0.0, shade(colour, 1.3));
    stop(fill, 1.0, shade(colour, 0.7));
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
  }
}

// A railing along the right edge of a point-down tile, for a tile with nothing to its right.
void railing(cairo_t* cr) {
  const auto t = top_face(Tip::down);
  const Point a = t[1];  // bottom
  const Point b = t[2];  // top right
  cairo_set_line_width(cr, 0.024);
  source(cr, hex(0x28323f));
  for (int i = 0; i <= 3; ++i) {
    const double s = 0.1 + 0.8 * i / 3.0;
    const Point p{a.x + (b.x - a.x) * s - 0.03, a.y + (b.y - a.y) * s};
    cairo_move_to(cr, p.x, p.y);
    cairo_line_to(cr, p.x, p.y + 0.26);
  }
  cairo_stroke(cr);
  cairo_set_line_width(cr, 0.03);
  source(cr, hex(0xb04a32));
  cairo_move_to(cr, a.x + (b.x - a.x) * 0.1 - 0.03, a.y + (b.y - a.y) * 0.1 + 0.26);
  cairo_line_to(cr, a.x + (b.x - a.x) * 0.9 - 0.03, a.y + (b.y - a.y) * 0.9 + 0.26);
  cairo_stroke(cr);
  source(cr, k_snow, 0.9);
  cairo_set_line_width(cr, 0.01);
  cairo_move_to(cr, a.x + (b.x - a.x) * 0.1 - 0.03, a.y + (b.y - a.y) * 0.1 + 0.275);
  cairo_line_to(cr, a.x + (b.x - a.x) * 0.9 - 0.03, a.y + (b.y - a.y) * 0.9 + 0.275);
  cairo_stroke(cr);
}

}  // namespace

void tile_sheet(Canvas& canvas, const Cell& cell) {
  // Row 1 point-up tiles, row 0 point-down; columns: unknown, scaffold highlighted and plain,
  // rock highlighted and plain (the shallow and the underground share the rock).
  const Tip tip = cell.row == 1 ? Tip::up : Tip::down;
  TileLook look;
  look.unknown = cell.col == 0;
  look.material = cell.col <= 2 ? Material::Steel : Material::Rock;
  look.highlighted = cell.col == 1 || cell.col == 3;
  look.thickness = look.material == Material::Steel ? 0.07 : 0.12;
  paint_tile(canvas, cell, tip, look);
}

void deep_tile_sheet(Canvas& canvas, const Cell& cell) {
  // Row 1 point-up, row 0 point-down (columns plain, highlighted, unknown); row 2 the launcher
  // plates of the deep, one column per direction; rows 3 (point-down) and 4 (point-up) three
  // more plain faces each, their seams running other ways, so neighbouring tiles differ.
  if (cell.row == 2) {
    launcher_plate_art(canvas, cell, static_cast<int>(cell.col), Plate::deep);
    return;
  }
  TileLook look;
  look.material = Material::Basalt;
  look.thickness = 0.16;
  if (cell.row >= 3) {
    look.face = 1 + static_cast<int>(cell.col);
    paint_tile(canvas, cell, cell.row == 4 ? Tip::up : Tip::down, look);
    return;
  }
  look.highlighted = cell.col == 1;
  look.unknown = cell.col == 2;
  paint_tile(canvas, cell, cell.row == 1 ? Tip::up : Tip::down, look);
}

void launcher_plate(Canvas& canvas, const Cell& cell) {
  launcher_plate_art(canvas, cell, static_cast<int>(cell.col), Plate::scaffold);
}

void teleporter_sheet(Canvas& canvas, const Cell& cell) {
  // A column of light rising from an open exit: row 0 over a point-up tile, row 1 over a
  // point-down one.
  cairo_t* cr = canvas.cr();
  const Tip tip = cell.row == 0 ? Tip::up : Tip::down;
  const auto t = tile_corners(tip, 0.06);
  const Rgb light = hex(0x8ff0ff);
  const double top = 1.36;
  // The beam: the tile's outline swept upwards, fading.
  for (std::size_t i = 0; i < 3; ++i) {
    const Point a = t[i];
    const Point b = t[(i + 1) % 3];
    const std::array<Point, 4> wall{a, b, Point{b.x, top}, Point{a.x, top}};
    polygon(cr, wall);
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, std::min(a.y, b.y), 0, top);
    stop(fade, 0.0, light, 0.32);
    stop(fade, 0.5, light, 0.1);
    stop(fade, 1.0, light, 0.0);
    cairo_set_source(cr, fade);
    cairo_fill(cr);
    cairo_pattern_destroy(fade);
  }
  // Softened, so the beam reads as light rather than glass.
  blur(canvas, 10.0);
  // Bright edges at the floor and rising streaks.
  cairo_set_line_width(cr, 0.025);
  source(cr, hex(0xe6fdff), 0.85);
  polygon(cr, t);
  cairo_stroke(cr);
  Random random(tip == Tip::up ? 101 : 102);
  for (int i = 0; i < 14; ++i) {
    const std::size_t edge = static_cast<std::size_t>(random.below(3));
    const double s = random.range(0.1, 0.9);
    const Point a = t[edge];
    const Point b = t[(edge + 1) % 3];
    const double x = a.x + (b.x - a.x) * s;
    const double y0 = a.y + (b.y - a.y) * s + random.range(0.05, 0.5);
    // A streak ends by the beam's top, clear of the cell's.
    const double length = std::min(random.range(0.08, 0.3), top - y0);
    cairo_pattern_t* streak = cairo_pattern_create_linear(0, y0, 0, y0 + length);
    stop(streak, 0.0, hex(0xffffff), 0.0);
    stop(streak, 0.5, hex(0xffffff), 0.7);
    stop(streak, 1.0, hex(0xffffff), 0.0);
    cairo_set_source(cr, streak);
    cairo_rectangle(cr, x - 0.006, y0, 0.012, length);
    cairo_fill(cr);
    cairo_pattern_destroy(streak);
  }
}

void usable_icons(Canvas& canvas, const Cell& cell) {
  // A round pad set in the floor: column 0 yellow (a store or switch that can be used), column
  // 1 cyan; rows scaffold steel, rock, deep basalt.
  cairo_t* cr = canvas.cr();
  const double cx = 0.0;
  const double cy = 0.21;
  const double rx = 0.235;
  const double ry = 0.17;
  const Rgb rims[] = {hex(0x4e5f74), hex(0x5b625f), hex(0x3a2a29)};
  const Rgb rim = rims[cell.row];
  const Rgb pad = cell.col == 0 ? k_location : k_power;
  // The rim, with its side showing below.
  ellipse(cr, cx, cy - 0.03, rx, ry);
  source(cr, shade(rim, 0.55));
  cairo_fill(cr);
  ellipse(cr, cx, cy, rx, ry);
  cairo_pattern_t* face = cairo_pattern_create_linear(-rx, ry, rx, -ry);
  stop(face, 0.0, shade(rim, 1.35));
  stop(face, 1.0, shade(rim, 0.8));
  cairo_set_source(cr, face);
  cairo_fill(cr);
  cairo_pattern_destroy(face);
  // The lit disc, a little sunk.
  ellipse(cr, cx, cy - 0.004, rx * 0.78, ry * 0.78);
  source(cr, shade(pad, 0.45));
  cairo_fill(cr);
  ellipse(cr, cx, cy - 0.01, rx * 0.74, ry * 0.74);
  cairo_pattern_t* light =
      cairo_pattern_create_radial(cx - rx * 0.2, cy + ry * 0.2, 0, cx, cy, rx * 0.8);
  stop(light, 0.0, mix(pad, k_white, 0.55));
  stop(light, 0.7, pad);
  stop(light, 1.0, shade(pad, 0.75));
  cairo_set_source(cr, light);
  cairo_fill(cr);
  cairo_pattern_destroy(light);
  glow_ellipse(cr, cx, cy, rx * 1.05, ry * 1.05, pad, 0.25);
  if (cell.row == 2) {
    glow_ellipse(cr, cx, cy - 0.03, rx * 1.1, ry * 0.6, k_ember, 0.3);
  }
}

void usable_marks(Canvas& canvas, const Cell& cell) {
  // The sign on a pad, laid flat on it: 0 a location pin, 1-4 arrows up, right, down and left,
  // 5 and 6 the power sign in orange and in cyan.
  cairo_t* cr = canvas.cr();
  const double cy = 0.0875;
  const double s = 0.065;  // the sign's half size
  cairo_save(cr);
  cairo_translate(cr, 0, cy);
  cairo_scale(cr, 1.0, 0.8);  // laid on the floor
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const Rgb ink = hex(0x17202c);
  const auto outline_and_fill = [&](Rgb fill) {
    cairo_set_line_width(cr, 0.03);
    source(cr, hex(0xffffff), 0.55);
    cairo_stroke_preserve(cr);
    source(cr, fill);
    cairo_fill(cr);
  };
  switch (cell.col) {
    case 0: {
      // A pin: a drop shape with a hole.
      cairo_new_path(cr);
      cairo_move_to(cr, 0, -s * 1.1);
      cairo_curve_to(cr, -s * 0.3, -s * 0.4, -s * 0.95, -s * 0.1, -s * 0.95, s * 0.35);
      cairo_arc_negative(cr, 0, s * 0.35, s * 0.95, k_pi, 0);
      cairo_curve_to(cr, s * 0.95, -s * 0.1, s * 0.3, -s * 0.4, 0, -s * 1.1);
      cairo_close_path(cr);
      outline_and_fill(ink);
      source(cr, k_location);
      cairo_arc(cr, 0, s * 0.35, s * 0.35, 0, 2 * k_pi);
      cairo_fill(cr);
      break;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
      const double angle = cell.col == 1   ? k_pi / 2
                           : cell.col == 2 ? 0
                           : cell.col == 3 ? -k_pi / 2
                                           : k_pi;
      cairo_rotate(cr, angle);
      const std::array<Point, 7> arrow{Point{s * 1.1, 0},          Point{s * 0.1, s * 0.9},
                                       Point{s * 0.1, s * 0.38},   Point{-s * 1.0, s * 0.38},
                                       Point{-s * 1.0, -s * 0.38}, Point{s * 0.1, -s * 0.38},
                                       Point{s * 0.1, -s * 0.9}};
      rounded_polygon(cr, arrow, s * 0.08);
      outline_and_fill(ink);
      break;
    }
    default: {
      // The power sign: a broken ring with a bar through its gap.
      const Rgb colour = cell.col == 5 ? k_robot_light : k_power;
      for (int pass = 0; pass < 2; ++pass) {
        cairo_set_line_width(cr, pass == 0 ? s * 0.5 : s * 0.32);
        source(cr, pass == 0 ? hex(0x17202c) : colour);
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, s * 0.8, -k_pi / 2 + 0.75, -k_pi / 2 - 0.75 + 2 * k_pi);
        cairo_stroke(cr);
        cairo_move_to(cr, 0, s * 0.05);
        cairo_line_to(cr, 0, s * 1.05);
        cairo_stroke(cr);
      }
      break;
    }
  }
  cairo_restore(cr);
}

void decal_sheet(Canvas& canvas, const Cell& cell) {
  // Rows: scaffold on point-down tiles, scaffold on point-up tiles, rock down, rock up.
  // Columns: damage, crack, then scenery (see the tile view's choices).
  cairo_t* cr = canvas.cr();
  const Tip tip = cell.row % 2 == 1 ? Tip::up : Tip::down;
  const bool steel = cell.row < 2;
  const Point c = tile_centre(tip);
  const int seed = static_cast<int>(cell.index) * 7 + 3;
  switch (cell.col) {
    case 0:
      damage(cr, tip, steel ? hex(0x3a2a1e) : hex(0x2a2420), seed);
      if (steel) {
        // Rust run down from the dent.
        glow_ellipse(cr, c.x + 0.12, c.y - 0.1, 0.12, 0.2, hex(0x8a4a24), 0.45);
      }
      return;
    case 1:
      crack(cr, tip, steel ? hex(0x1a2029) : hex(0x1e2120), steel ? hex(0xc8d6e6) : hex(0xa8b0ad),
            seed);
      return;
    default:
      break;
  }
  if (steel) {
    // The drifts and the boxes take the grain of the tiles they lie on.
    const auto textured = [&] { world_texture(canvas, cell, 0.05, 0.07, seed); };
    if (cell.row == 0 && cell.col == 2) {
      railing(cr);
    } else if (cell.row == 0 && cell.col == 3) {
      drift_shadow(cr, c.x - 0.3, 0.62, 0.26);
      crate_shadow(cr, c.x + 0.14, 0.4, 0.2);
      snow_drift(cr, c.x - 0.3, 0.62, 0.26);
      crate(cr, c.x + 0.14, 0.4, 0.2, hex(0x5a6a80), Snowcap::yes);
      textured();
    } else if (cell.row == 0) {
      // Only the underground shows this cell, on its point-up tiles: a keg beside a few stones.
      rubble(cr, 0.42, 0.07, 0.04, hex(0x6a5a4a), seed);
      keg(cr, 0.3, 0.09, 0.17);
    } else if (cell.col == 2) {
      drift_shadow(cr, c.x - 0.28, 0.08, 0.3);
      drift_shadow(cr, c.x + 0.27, 0.07, 0.2);
      snow_drift(cr, c.x - 0.28, 0.08, 0.3);
      snow_drift(cr, c.x + 0.27, 0.07, 0.2);
      textured();
    } else if (cell.col == 3) {
      crate_shadow(cr, c.x - 0.3, 0.06, 0.21);
      crate_shadow(cr, c.x - 0.06, 0.05, 0.15);
      crate(cr, c.x - 0.3, 0.06, 0.21, hex(0x6b5a44), Snowcap::yes);
      crate(cr, c.x - 0.06, 0.05, 0.15, hex(0x5a6a80), Snowcap::yes);
      textured();
    } else {
      // Beside a pad: a coil of cable in a corner.
      for (int i = 0; i < 3; ++i) {
        ellipse(cr, c.x + 0.33, 0.12, 0.11 - i * 0.024, 0.07 - i * 0.016);
        cairo_set_line_width(cr, 0.018);
        source(cr, i % 2 == 0 ? hex(0x2a3340) : hex(0xb04a32));
        cairo_stroke(cr);
      }
    }
    return;
  }
  // Rock: the shallow and the underground.
  if (cell.row == 2 && cell.col == 2) {
    crystals(cr, c.x - 0.22, 0.42, 0.24, k_teal_light, seed);
  } else if (cell.row == 2) {
    // The underground's point-down tiles: a lamp, or a heap of rubble.
    if (cell.col == 3) {
      lamp_post(cr, Tip::down, k_lamp_down, k_amber);
    } else {
      rubble(cr, c.x - 0.22, 0.6, 0.16, hex(0x6a5a4a), seed);
    }
  } else if (cell.col == 2) {
    rubble(cr, c.x + 0.28, 0.1, 0.15, hex(0x6f7875), seed);
  } else if (cell.col == 3) {
    crystals(cr, c.x + 0.34, 0.05, 0.17, k_teal_light, seed);
  } else {
    // The underground's point-up tiles: a lamp post (or, in row 0, a keg).
    lamp_post(cr, Tip::up, k_lamp_up, k_amber);
  }
}

void deep_decal_sheet(Canvas& canvas, const Cell& cell) {
  // Cracks of the deep: (1, 2) on point-down tiles, (2, 1) and (2, 2) on point-up ones;
  // scenery: (0, 0) and (1, 0) on point-down tiles, (0, 1) and (1, 1) on point-up ones.
  cairo_t* cr = canvas.cr();
  const int seed = static_cast<int>(cell.index) * 11 + 5;
  const bool crack_cell = (cell.row == 1 && cell.col == 2) || cell.row == 2;
  if (crack_cell) {
    const Tip tip = cell.row == 2 ? Tip::up : Tip::down;
    crack(cr, tip, hex(0x120606), hex(0xff7a3a), seed);
    const Point c = tile_centre(tip);
    glow_ellipse(cr, c.x, c.y, 0.35, 0.16, k_ember, 0.35);
    return;
  }
  if (cell.row == 2 && cell.col == 0) return;  // never chosen
  if (cell.col == 0) {
    // Point-down tiles: a vent of glowing rock, or cooled lava stones.
    const Point c = tile_centre(Tip::down);
    if (cell.row == 0) {
      glow(cr, c.x + 0.22, 0.62, 0.26, k_magma, 0.65);
      rubble(cr, c.x + 0.22, 0.6, 0.12, hex(0x4a3230), seed);
    } else {
      rubble(cr, c.x - 0.24, 0.62, 0.15, hex(0x3a2626), seed);
    }
    return;
  }
  if (cell.col == 1) {
    // Point-up tiles: an ember crystal in a corner, or smoke rising from a crack.
    const Point c = tile_centre(Tip::up);
    if (cell.row == 0) {
      crystals(cr, c.x + 0.34, 0.05, 0.17, hex(0xff7040), seed);
    } else {
      glow_ellipse(cr, c.x - 0.2, 0.36, 0.16, 0.32, hex(0x6a5a5a), 0.4);
      rubble(cr, c.x - 0.25, 0.1, 0.14, hex(0x3a2626), seed);
    }
  }
}

}  // namespace tessarine::pictures::art
