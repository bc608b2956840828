// The interface pictures: the start-up splash, the snowflake of the snow layers, the tutorial
// overlay's hand-drawn arrows and the title screen's logo banner. Build host.
#include <cmath>
#include <numbers>
#include <vector>

#include "art.hpp"
#include "paint_kit.hpp"
#include "wordmark.hpp"

namespace tessarine::pictures::art {
namespace {

using namespace kit;
using namespace kit::palette;
constexpr double k_pi = std::numbers::pi;

// The emblem: a hexagon of six triangular tiles around the robot's orange light, lit from the
// top left; `radius` is the hexagon's outer radius.
void emblem(cairo_t* cr, double cx, double cy, double radius) {
  // Triangle i lies between the corners at -90 + 60 i and -30 + 60 i degrees (y down); the
  // upper left ones face the light.
  const Rgb shades[6] = {hex(0x62b8ad), hex(0x3a8c8a), hex(0x215e62),
                         hex(0x2c7576), hex(0x4fa39c), hex(0x7fd2c4)};
  const double gap = radius * 0.035;
  for (int i = 0; i < 6; ++i) {
    // Corner angles from the top, clockwise on screen (y down).
    const double a0 = -k_pi / 2 + (i - 0.5) * k_pi / 3 + k_pi / 6;
    const double a1 = a0 + k_pi / 3;
    const double mid = (a0 + a1) * 0.5;
    const Point centre{cx + std::cos(mid) * gap, cy + std::sin(mid) * gap};
    const std::array<Point, 3> tri{
        centre, Point{centre.x + std::cos(a0) * radius, centre.y + std::sin(a0) * radius},
        Point{centre.x + std::cos(a1) * radius, centre.y + std::sin(a1) * radius}};
    cairo_pattern_t* fill =
        cairo_pattern_create_linear(cx - radius, cy - radius, cx + radius, cy + radius);
    stop(fill, 0.0, shade(shades[i], 1.25));
    stop(fill, 1.0, shade(shades[i], 0.8));
    cairo_set_source(cr, fill);
    rounded_polygon(cr, tri, radius * 0.06);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
  }
  // A rim of light along the two upper left edges.
  cairo_set_line_width(cr, radius * 0.03);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  source(cr, hex(0xd8f4ee), 0.6);
  const auto corner = [&](double degrees, double scale) {
    const double a = degrees * k_pi / 180.0;
    return Point{cx + std::cos(a) * radius * scale, cy + std::sin(a) * radius * scale};
  };
  const Point lower_left = corner(150, 0.93);
  const Point upper_left = corner(210, 0.93);
  const Point top = corner(270, 0.93);
  cairo_move_to(cr, lower_left.x, lower_left.y);
  cairo_line_to(cr, upper_left.x, upper_left.y);
  cairo_line_to(cr, top.x, top.y);
  cairo_stroke(cr);
  glow(cr, cx, cy, radius * 0.75, k_robot_light, 0.55);
  cairo_pattern_t* light =
      cairo_pattern_create_radial(cx - radius * 0.05, cy - radius * 0.06, 0, cx, cy, radius * 0.2);
  stop(light, 0.0, hex(0xffe2b8));
  stop(light, 0.45, k_robot_light);
  stop(light, 1.0, shade(k_robot_light, 0.8));
  cairo_set_source(cr, light);
  cairo_arc(cr, cx, cy, radius * 0.2, 0, 2 * k_pi);
  cairo_fill(cr);
  cairo_pattern_destroy(light);
}

// Fills the wordmark in icy steel with a dark drop and a bright upper rim, and lights its dot.
void paint_wordmark(cairo_t* cr, const Wordmark& mark, double cap) {
  // The drop shadow, soft.
  for (int i = 3; i >= 1; --i) {
    cairo_save(cr);
    cairo_translate(cr, cap * 0.02 * i, cap * 0.03 * i);
    cairo_append_path(cr, mark.letters);
    source(cr, hex(0x05080c), 0.18);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, -cap * 1.05, 0, cap * 0.25);
  stop(fill, 0.0, hex(0xffffff));
  stop(fill, 0.45, hex(0xdde7f1));
  stop(fill, 0.8, hex(0x93a7bf));
  stop(fill, 1.0, hex(0x6d819b));
  cairo_append_path(cr, mark.letters);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  // A thin dark edge keeps the letters crisp on any ground.
  cairo_set_line_width(cr, cap * 0.018);
  source(cr, hex(0x2a3546), 0.9);
  cairo_stroke(cr);
  // Snow along the tops: the part of each letter that the letter moved down does not cover.
  cairo_save(cr);
  cairo_append_path(cr, mark.letters);
  cairo_clip(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr, -cap, -cap * 3, mark.width + cap * 2, cap * 6);
  cairo_translate(cr, 0, cap * 0.06);
  cairo_append_path(cr, mark.letters);
  source(cr, k_snow, 0.95);
  cairo_fill(cr);
  cairo_restore(cr);
  // The light.
  glow(cr, mark.light_x, mark.light_y, mark.light_radius * 3.2, k_robot_light, 0.5);
  cairo_pattern_t* light = cairo_pattern_create_radial(
      mark.light_x - mark.light_radius * 0.3, mark.light_y - mark.light_radius * 0.3, 0,
      mark.light_x, mark.light_y, mark.light_radius);
  stop(light, 0.0, hex(0xffe6c4));
  stop(light, 0.5, k_robot_light);
  stop(light, 1.0, shade(k_robot_light, 0.78));
  cairo_set_source(cr, light);
  cairo_arc(cr, mark.light_x, mark.light_y, mark.light_radius, 0, 2 * k_pi);
  cairo_fill(cr);
  cairo_pattern_destroy(light);
}

// A hand-drawn arrow head at `tip`, pointing along `direction` (radians, cairo's y down).
void arrow_head(cairo_t* cr, Point tip, double direction, double length, double width,
                Random& random) {
  for (const double side : {-1.0, 1.0}) {
    const double a = direction + k_pi + side * 0.62;
    const Point end{tip.x + std::cos(a) * length, tip.y + std::sin(a) * length};
    const Point mid{(tip.x + end.x) * 0.5 + side * random.range(-0.6, 0.6),
                    (tip.y + end.y) * 0.5 + random.range(-0.6, 0.6)};
    const std::vector<Point> stroke = bezier(end, mid, mid, tip, 12);
    hand_stroke(cr, stroke, width, random, width * 0.05);
  }
}

// A white stroke picture: `draw` paints strokes in white onto a transparent canvas.
template <typename F>
Image strokes(const PictureInfo& picture, std::uint64_t seed, F&& draw) {
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  Random random(seed);
  source(cr, k_white);
  draw(cr, random);
  return canvas.to_image();
}

}  // namespace

Image splash(const PictureInfo& picture) {
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  const double w = picture.width;
  const double h = picture.height;
  // A night sky deepening to the top, a band of snowy ground below.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  stop(sky, 0.0, hex(0x0e1520));
  stop(sky, 0.62, hex(0x1e2b3e));
  stop(sky, 1.0, hex(0x2c3d55));
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  Random random(41);
  for (int i = 0; i < 70; ++i) {
    const double x = random.range(0, w);
    const double y = random.range(0, h * 0.7);
    source(cr, k_snow, random.range(0.15, 0.6));
    cairo_arc(cr, x, y, random.range(0.4, 1.2), 0, 2 * k_pi);
    cairo_fill(cr);
  }
  glow_ellipse(cr, w * 0.5, h * 0.42, w * 0.42, h * 0.34, hex(0x3b6f86), 0.35);
  emblem(cr, w * 0.5, h * 0.4, h * 0.25);
  const double cap = h * 0.105;
  const Wordmark mark = make_wordmark(cr, cap);
  cairo_save(cr);
  cairo_translate(cr, (w - mark.width) * 0.5, h * 0.86);
  paint_wordmark(cr, mark, cap);
  cairo_restore(cr);
  cairo_path_destroy(mark.letters);
  // A thin frame of light around the card.
  cairo_set_line_width(cr, 2.0);
  source(cr, hex(0x7d93ad), 0.45);
  cairo_rectangle(cr, 3, 3, w - 6, h - 6);
  cairo_stroke(cr);
  grain(canvas, 0.05, 7);
  return canvas.to_image();
}

Image snow_flake(const PictureInfo& picture) {
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  const double cx = picture.width * 0.5;
  const double cy = picture.height * 0.5;
  const double r = std::min(cx, cy) * 0.82;
  // A soft core, then six feathered arms with side branches, all white: only alpha is read.
  glow(cr, cx, cy, r * 0.75, k_white, 0.55);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int arm = 0; arm < 6; ++arm) {
    const double a = arm * k_pi / 3 - k_pi / 2;
    const double ux = std::cos(a);
    const double uy = std::sin(a);
    source(cr, k_white, 0.95);
    cairo_set_line_width(cr, r * 0.085);
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + ux * r, cy + uy * r);
    cairo_stroke(cr);
    for (const double at : {0.38, 0.62, 0.82}) {
      const double length = r * (0.36 - at * 0.28);
      for (const double side : {-1.0, 1.0}) {
        const double b = a + side * k_pi / 3;
        const double bx = cx + ux * r * at;
        const double by = cy + uy * r * at;
        cairo_set_line_width(cr, r * 0.06);
        cairo_move_to(cr, bx, by);
        cairo_line_to(cr, bx + std::cos(b) * length, by + std::sin(b) * length);
        cairo_stroke(cr);
      }
    }
  }
  blur(canvas, 2.0);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  glow(cr, cx, cy, r * 0.3, k_white, 0.9);
  return canvas.to_image();
}

Image arrow_left(const PictureInfo& picture) {
  return strokes(picture, 11, [&](cairo_t* cr, Random& random) {
    const double h = picture.height;
    const double w = picture.width;
    const Point tip{3.5, h * 0.5};
    const std::vector<Point> shaft =
        bezier({w - 4, h * 0.56}, {w * 0.66, h * 0.44}, {w * 0.3, h * 0.55}, tip, 24);
    hand_stroke(cr, shaft, 5.0, random, 0.25);
    arrow_head(cr, tip, k_pi, h * 0.42, 4.6, random);
  });
}

Image arrow_curved(const PictureInfo& picture) {
  return strokes(picture, 12, [&](cairo_t* cr, Random& random) {
    const double w = picture.width;
    const double h = picture.height;
    const Point tip{w * 0.25, h - 3.5};
    const std::vector<Point> shaft =
        bezier({w - 5, 5}, {w * 0.45, h * 0.05}, {w * 0.2, h * 0.35}, tip, 30);
    hand_stroke(cr, shaft, 5.0, random, 0.2);
    arrow_head(cr, tip, k_pi * 0.5 + 0.12, w * 0.3, 4.6, random);
  });
}

Image arrow_up(const PictureInfo& picture) {
  return strokes(picture, 13, [&](cairo_t* cr, Random& random) {
    const double w = picture.width;
    const double h = picture.height;
    const Point tip{w * 0.5, 3.5};
    const std::vector<Point> shaft =
        bezier({w * 0.47, h - 4}, {w * 0.55, h * 0.65}, {w * 0.45, h * 0.35}, tip, 30);
    hand_stroke(cr, shaft, 6.0, random, 0.3);
    arrow_head(cr, tip, -k_pi * 0.5, w * 0.42, 5.6, random);
  });
}

Image arrow_long(const PictureInfo& picture) {
  return strokes(picture, 14, [&](cairo_t* cr, Random& random) {
    const double w = picture.width;
    const double h = picture.height;
    // The head's left barb reaches about 0.2 of the width left of the tip.
    const Point tip{w * 0.2, 8};
    std::vector<Point> shaft;
    // A lazy wave from the lower right up to the tip.
    const int n = 90;
    for (int i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / (n - 1);
      const double y = (h - 6) + (tip.y - (h - 6)) * t;
      const double drift = (w * 0.8) * (1 - t) + tip.x * t;
      const double wave = std::sin(t * k_pi * 3.2) * w * 0.16 * std::sin(t * k_pi);
      shaft.push_back({drift + wave, y});
    }
    hand_stroke(cr, shaft, 6.5, random, 0.3);
    const Point before = shaft[n - 6];
    arrow_head(cr, tip, std::atan2(tip.y - before.y, tip.x - before.x), w * 0.3, 6.0, random);
  });
}

Image logo_banner(const PictureInfo& picture) {
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  const double h = picture.height;
  const double cap = h * 0.56;
  const Wordmark mark = make_wordmark(cr, cap);
  const double emblem_radius = h * 0.4;
  const double gap = h * 0.22;
  const double total = emblem_radius * 2 + gap + mark.width;
  const double x0 = (picture.width - total) * 0.5;
  emblem(cr, x0 + emblem_radius, h * 0.5, emblem_radius);
  cairo_save(cr);
  cairo_translate(cr, x0 + emblem_radius * 2 + gap, h * 0.5 + cap * 0.5);
  paint_wordmark(cr, mark, cap);
  cairo_restore(cr);
  cairo_path_destroy(mark.letters);
  return canvas.to_image();
}

}  // namespace tessarine::pictures::art
