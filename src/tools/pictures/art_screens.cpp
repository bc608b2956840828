// The pictures of the information, reference and mail screens: the stand-in for a picture that
// is missing, the debugging icon of the reference, the scrambled cover that hides a code block
// until it is revealed, the hand-drawn highlights that point at what a demonstrated function
// does (white strokes, which the screen recolours for their shadow), the map of where each
// launcher throws, and the ending's cave of glowing rock around a circular platform. Build host.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "art.hpp"
#include "paint_kit.hpp"
#include "scenery.hpp"

namespace tessarine::pictures::art {
namespace {

using namespace kit;
using namespace kit::palette;
using namespace scenery;
constexpr double k_pi = std::numbers::pi;

// A hand-drawn arrow head at `tip`, pointing along `direction` (radians, y down).
void head(cairo_t* cr, Point tip, double direction, double length, double width, Random& random) {
  for (const double side : {-1.0, 1.0}) {
    const double a = direction + k_pi + side * 0.6;
    const Point end{tip.x + std::cos(a) * length, tip.y + std::sin(a) * length};
    const Point mid{(end.x + tip.x) * 0.5 + random.range(-1, 1) * width * 0.2,
                    (end.y + tip.y) * 0.5 + random.range(-1, 1) * width * 0.2};
    hand_stroke(cr, bezier(end, mid, mid, tip, 14), width, random, width * 0.05);
  }
}

// The direction of the last piece of a stroke.
double heading(const std::vector<Point>& stroke) {
  const Point a = stroke[stroke.size() - 4];
  const Point b = stroke.back();
  return std::atan2(b.y - a.y, b.x - a.x);
}

// The ending's cave, painted at half size.
Image paint_ending(int width, int height) {
  Canvas canvas(width, height);
  cairo_t* cr = canvas.cr();
  const double w = width;
  const double h = height;
  const double u = w / 3474.0;
  cairo_rectangle(cr, 0, 0, w, h);
  fill_vertical(cr, 0, hex(0x0b1a22), h, hex(0x120a10));
  // Light from an opening high in the roof.
  soft_layer(canvas, 4, 80 * u, [&](cairo_t* soft) {
    light_shaft(soft, {w * 0.47, -h * 0.05}, {w * 0.52, h * 0.72}, w * 0.05, w * 0.22,
                hex(0xbff2ea), 0.7);
  });
  // The cave: rock closing in from every side, its veins glowing teal above and ember below.
  for (int layer = 0; layer < 2; ++layer) {
    RockStyle style;
    style.colour = layer == 0 ? hex(0x22343c) : hex(0x141d24);
    style.rim = hex(0x9fe8dc);
    style.rim_strength = 0.7;
    style.bounce = hex(0xff8a4a);
    style.bounce_strength = 0.35;
    style.vein = layer == 0 ? hex(0x5fe0cc) : hex(0xff7a3a);
    style.vein_strength = 1.0;
    style.seed = 7000 + layer * 10;
    const double reach = layer == 0 ? 0.3 : 0.18;
    rock_layer(
        canvas, 4,
        [&](double x, double y) {
          const double dx = (x - w * 0.5) / (w * 0.5);
          const double dy = (y - h * 0.55) / (h * 0.55);
          const double open = std::sqrt(dx * dx * 0.8 + dy * dy * 1.1);
          return (open - (1.0 - reach)) * 0.6 +
                 0.16 * fbm(x / (500 * u), y / (500 * u), 5, style.seed);
        },
        style);
  }
  // Dust in the light, behind the platform.
  motes(cr, w * 0.2, h * 0.1, w * 0.8, h * 0.9, 400, hex(0xd8fff8), 0.4, 4.0 * u, 7101);
  // The platform: a disc of triangular tiles with a ring of light, standing in the middle. Its
  // rim is the top's outline swept down by the disc's thickness, so it ends where the top does.
  const double cx = w * 0.5;
  const double cy = h * 0.74;
  const double rx = w * 0.2;
  const double ry = rx * 0.3;
  const double thickness = ry * 0.35;
  glow_ellipse(cr, cx, cy + thickness * 1.5, rx * 1.15, ry * 1.3, hex(0x05080a), 0.6);
  cairo_pattern_t* rim = cairo_pattern_create_linear(cx - rx, 0, cx + rx, 0);
  stop(rim, 0.0, hex(0x222c38));
  stop(rim, 1.0, hex(0x0c1014));
  ellipse(cr, cx, cy + thickness, rx, ry);
  cairo_set_source(cr, rim);
  cairo_fill(cr);
  cairo_rectangle(cr, cx - rx, cy, rx * 2, thickness);
  cairo_set_source(cr, rim);
  cairo_fill(cr);
  cairo_pattern_destroy(rim);
  ellipse(cr, cx, cy, rx, ry);
  cairo_pattern_t* top = cairo_pattern_create_linear(cx - rx, cy - ry, cx + rx, cy + ry);
  stop(top, 0.0, hex(0x5f7388));
  stop(top, 1.0, hex(0x2a3644));
  cairo_set_source(cr, top);
  cairo_fill(cr);
  cairo_save(cr);
  ellipse(cr, cx, cy, rx, ry);
  cairo_clip(cr);
  cairo_set_line_width(cr, 2.0 * u);
  source(cr, hex(0x1a222c), 0.7);
  for (int i = -12; i <= 12; ++i) {
    const double x = cx + i * rx / 6;
    cairo_move_to(cr, x - rx, cy - ry * 2);
    cairo_line_to(cr, x + rx, cy + ry * 2);
    cairo_move_to(cr, x + rx, cy - ry * 2);
    cairo_line_to(cr, x - rx, cy + ry * 2);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
  for (int i = 0; i < 3; ++i) {
    ellipse(cr, cx, cy, rx * (0.82 - i * 0.02), ry * (0.82 - i * 0.02));
    cairo_set_line_width(cr, (10 - i * 3) * u);
    source(cr, i == 2 ? hex(0xeafffb) : k_teal_light, 0.25 + i * 0.3);
    cairo_stroke(cr);
  }
  glow_ellipse(cr, cx, cy, rx * 0.9, ry * 2.2, k_teal_light, 0.25);
  glow(cr, cx, cy - ry * 0.2, rx * 0.08, k_robot_light, 0.9);
  finish(canvas, 0.06, 0.05, 0.2, 71);
  return canvas.to_image();
}

}  // namespace

Image not_found(const PictureInfo& picture) {
  // A picture frame with a mountain and a sun, torn across: the picture that is not there.
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  const double s = picture.width;
  const std::array<Point, 4> frame{Point{s * 0.12, s * 0.18}, Point{s * 0.88, s * 0.18},
                                   Point{s * 0.88, s * 0.82}, Point{s * 0.12, s * 0.82}};
  rounded_polygon(cr, frame, s * 0.06);
  source(cr, hex(0x2a3442));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, s * 0.035);
  source(cr, hex(0x9fb2c9));
  cairo_stroke(cr);
  cairo_save(cr);
  rounded_polygon(cr, frame, s * 0.06);
  cairo_clip(cr);
  const std::array<Point, 5> hills{Point{s * 0.12, s * 0.82}, Point{s * 0.38, s * 0.48},
                                   Point{s * 0.55, s * 0.66}, Point{s * 0.68, s * 0.54},
                                   Point{s * 0.88, s * 0.82}};
  polygon(cr, hills);
  source(cr, hex(0x5d7291));
  cairo_fill(cr);
  source(cr, hex(0xe9b44a));
  cairo_arc(cr, s * 0.68, s * 0.34, s * 0.07, 0, 2 * k_pi);
  cairo_fill(cr);
  cairo_restore(cr);
  // The tear: a jagged gap from corner to corner.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_move_to(cr, s * 0.05, s * 0.3);
  const double zig[] = {0.34, 0.44, 0.52, 0.5, 0.62, 0.58, 0.72, 0.7};
  for (int i = 0; i < 8; ++i) cairo_line_to(cr, s * (0.15 + i * 0.11), s * zig[i]);
  cairo_line_to(cr, s * 0.98, s * 0.68);
  cairo_line_to(cr, s * 0.98, s * 0.74);
  for (int i = 7; i >= 0; --i)
    cairo_line_to(cr, s * (0.15 + i * 0.11) + s * 0.02, s * zig[i] + s * 0.05);
  cairo_line_to(cr, s * 0.05, s * 0.36);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  return canvas.to_image();
}

Image debugging_icon(const PictureInfo& picture) {
  // The paused execution rate: a round button with two bars and a small step mark.
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  const double w = picture.width;
  const double h = picture.height;
  const double r = w * 0.44;
  const double cx = w * 0.5;
  const double cy = h * 0.5;
  cairo_pattern_t* fill = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
  stop(fill, 0.0, hex(0x8fe6ff));
  stop(fill, 1.0, hex(0x2f8fb8));
  cairo_set_source(cr, fill);
  cairo_arc(cr, cx, cy, r, 0, 2 * k_pi);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  cairo_set_line_width(cr, w * 0.05);
  source(cr, hex(0x0f2a3a));
  cairo_arc(cr, cx, cy, r, 0, 2 * k_pi);
  cairo_stroke(cr);
  source(cr, hex(0x0f2a3a));
  cairo_rectangle(cr, cx - r * 0.42, cy - r * 0.48, r * 0.28, r * 0.96);
  cairo_rectangle(cr, cx + r * 0.14, cy - r * 0.48, r * 0.28, r * 0.96);
  cairo_fill(cr);
  return canvas.to_image();
}

Image code_cover(const PictureInfo& picture) {
  // A code panel whose text is scrambled: rows of blocky marks in the editor's colours.
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  const double w = picture.width;
  const double h = picture.height;
  source(cr, hex(0x10161e));
  cairo_paint(cr);
  Random random(8101);
  const Rgb colours[] = {hex(0x8fb7d8), hex(0xe0c070), hex(0x7fd4a0), hex(0xc890e0), hex(0xa0aab6)};
  const double line = h / 12.0;
  for (int row = 0; row < 11; ++row) {
    double x = w * 0.04 + random.below(4) * w * 0.03;
    const double y = line * (row + 0.7);
    while (x < w * random.range(0.55, 0.95)) {
      const double word = w * random.range(0.02, 0.09);
      source(cr, colours[random.below(5)], random.range(0.55, 0.9));
      for (double gx = x; gx < x + word; gx += w * 0.0115) {
        cairo_rectangle(cr, gx, y - line * random.range(0.25, 0.42), w * 0.008,
                        line * random.range(0.25, 0.42));
      }
      cairo_fill(cr);
      x += word + w * 0.015;
    }
  }
  // Scan lines and noise: the text is being decoded.
  for (double y = 0; y < h; y += 3) {
    source(cr, hex(0x000000), 0.18);
    cairo_rectangle(cr, 0, y, w, 1);
    cairo_fill(cr);
  }
  grain(canvas, 0.35, 8102);
  return canvas.to_image();
}

Image forward_highlight(const PictureInfo& picture) {
  // A long arrow sweeping forward from the left to the right.
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  const double w = picture.width;
  const double h = picture.height;
  Random random(8201);
  source(cr, k_white);
  const auto stroke = bezier({w * 0.06, h * 0.7}, {w * 0.3, h * 0.25}, {w * 0.65, h * 0.2},
                             {w * 0.93, h * 0.48}, 60);
  hand_stroke(cr, stroke, h * 0.05, random, h * 0.004);
  head(cr, stroke.back(), heading(stroke), h * 0.18, h * 0.045, random);
  return canvas.to_image();
}

Image left_highlight(const PictureInfo& picture) {
  // A turn to the left: an arc curling anticlockwise to an arrow head.
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  const double w = picture.width;
  const double h = picture.height;
  Random random(8301);
  source(cr, k_white);
  std::vector<Point> arc;
  for (int i = 0; i <= 60; ++i) {
    const double a = -0.2 - i / 60.0 * k_pi * 1.25;
    arc.push_back({w * 0.55 + std::cos(a) * w * 0.33, h * 0.55 + std::sin(a) * h * 0.36});
  }
  hand_stroke(cr, arc, h * 0.07, random, h * 0.005);
  head(cr, arc.back(), heading(arc), h * 0.22, h * 0.065, random);
  return canvas.to_image();
}

Image location_highlight(const PictureInfo& picture) {
  // A ring drawn round the tile in front, with a short arrow leading to it.
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  const double w = picture.width;
  const double h = picture.height;
  Random random(8401);
  source(cr, k_white);
  std::vector<Point> ring;
  for (int i = 0; i <= 90; ++i) {
    const double a = -k_pi * 0.6 + i / 90.0 * k_pi * 2.15;
    const double wobble = 1.0 + 0.03 * std::sin(i * 0.3);
    ring.push_back(
        {w * 0.72 + std::cos(a) * w * 0.22 * wobble, h * 0.5 + std::sin(a) * h * 0.38 * wobble});
  }
  hand_stroke(cr, ring, h * 0.06, random, h * 0.004);
  const auto lead = bezier({w * 0.05, h * 0.55}, {w * 0.2, h * 0.4}, {w * 0.32, h * 0.45},
                           {w * 0.44, h * 0.5}, 30);
  hand_stroke(cr, lead, h * 0.055, random, h * 0.004);
  head(cr, lead.back(), heading(lead), h * 0.17, h * 0.05, random);
  return canvas.to_image();
}

Image launch_landings(const PictureInfo& picture) {
  // Three patches of floor side by side, one per launcher direction: the plate (amber, with an
  // arrow the way it points), its flight (a dashed arc) and the tile it lands on (teal). North
  // throws two rows north; south-east and south-west three tiles over and one row south. A tile
  // (x, y) points up when x + y is even, as the plates at (0, 0) do.
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  struct Patch {
    int first_column;  // the patch's tiles, columns first to first + 5, rows -1 to 2
    int landing_x;
    int landing_y;
  };
  constexpr std::array<Patch, 3> k_patches{{{-2, 0, 2}, {-1, 3, -1}, {-4, -3, -1}}};
  constexpr int k_columns = 6;
  constexpr int k_lowest_row = -1;
  constexpr int k_highest_row = 2;
  const double scale = picture.height / ((k_highest_row - k_lowest_row + 1) * k_row + 0.5);
  const double patch_width = (k_columns + 1) * k_half_tile;
  const double gap = (picture.width / scale - 3 * patch_width) / 4;
  // Where a point of the floor (world units, y up) of patch `index` lies in the picture.
  const auto at = [&](std::size_t index, double x, double y) {
    const double left = gap + index * (patch_width + gap);
    const double x0 = (k_patches[index].first_column - 1) * k_half_tile;
    return Point{(left + x - x0) * scale, (0.25 + (k_highest_row + 1) * k_row - y) * scale};
  };
  const auto corners = [&](std::size_t index, int x, int y, double inset) {
    const bool up = (x + y) % 2 == 0;
    const double cx = x * k_half_tile;
    const double base = y * k_row + (up ? 0.0 : k_row);
    const double tip = y * k_row + (up ? k_row : 0.0);
    const double centre = y * k_row + (up ? k_row / 3 : 2 * k_row / 3);
    std::array<Point, 3> points{at(index, cx - k_half_tile, base),
                                at(index, cx + k_half_tile, base), at(index, cx, tip)};
    const Point middle = at(index, cx, centre);
    for (Point& point : points) {
      point.x += (middle.x - point.x) * inset;
      point.y += (middle.y - point.y) * inset;
    }
    return points;
  };
  const auto centre = [&](std::size_t index, int x, int y) {
    const bool up = (x + y) % 2 == 0;
    return at(index, x * k_half_tile, y * k_row + (up ? k_row / 3 : 2 * k_row / 3));
  };
  Random random(8501);
  for (std::size_t index = 0; index < k_patches.size(); ++index) {
    const Patch& patch = k_patches[index];
    // The floor's grid, faint.
    cairo_set_line_width(cr, scale * 0.025);
    source(cr, k_steel_light, 0.4);
    for (int y = k_lowest_row; y <= k_highest_row; ++y) {
      for (int x = patch.first_column; x < patch.first_column + k_columns; ++x) {
        polygon(cr, corners(index, x, y, 0.04));
        cairo_stroke(cr);
      }
    }
    // The plate and the tile it throws to.
    source(cr, k_amber, 0.9);
    polygon(cr, corners(index, 0, 0, 0.1));
    cairo_fill(cr);
    source(cr, k_teal_light, 0.9);
    polygon(cr, corners(index, patch.landing_x, patch.landing_y, 0.1));
    cairo_fill(cr);
    const Point from = centre(index, 0, 0);
    const Point to = centre(index, patch.landing_x, patch.landing_y);
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    // The plate's arrow, the way it throws.
    source(cr, hex(0x3a240c));
    const Point tail{from.x - dx / length * scale * 0.14, from.y - dy / length * scale * 0.14};
    const Point point{from.x + dx / length * scale * 0.14, from.y + dy / length * scale * 0.14};
    const auto shaft = bezier(tail, tail, point, point, 8);
    hand_stroke(cr, shaft, scale * 0.06, random, 0.0);
    head(cr, point, std::atan2(dy, dx), scale * 0.12, scale * 0.05, random);
    // The flight: a dashed arc bowed upwards (a north throw's to the side), ending in an arrow
    // head.
    Point bow{-dy * 0.35, dx * 0.35};
    if (bow.y > 0.0) bow = {-bow.x, -bow.y};
    const auto arc = bezier(from, {from.x + dx * 0.25 + bow.x, from.y + dy * 0.25 + bow.y},
                            {from.x + dx * 0.75 + bow.x, from.y + dy * 0.75 + bow.y}, to, 72);
    source(cr, k_white, 0.95);
    constexpr std::size_t k_dash = 6;
    for (std::size_t start = 6; start + k_dash < arc.size() - 6; start += 2 * k_dash) {
      const std::span<const Point> dash(arc.data() + start, k_dash + 1);
      hand_stroke(cr, dash, scale * 0.05, random, 0.0);
    }
    head(cr, arc[arc.size() - 7], heading(arc), scale * 0.16, scale * 0.05, random);
  }
  return canvas.to_image();
}

Image ending(const PictureInfo& picture) {
  const Image half = paint_ending(static_cast<int>((picture.width + 1) / 2),
                                  static_cast<int>((picture.height + 1) / 2));
  return upscale(half, picture.width, picture.height, 0.05, 9);
}

}  // namespace tessarine::pictures::art
