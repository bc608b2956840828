// The backdrops behind the world: the snowbound surface with the facility's scaffold towers,
// the teal rock of the shallow levels, the amber-lit underground and the red-glowing deep. The
// world shows a tall band of each (about three quarters of its height) that follows the camera
// up and down, so every height of a backdrop is seen. Build host.
#include <array>
#include <cmath>
#include <numbers>

#include "art.hpp"
#include "paint_kit.hpp"
#include "scenery.hpp"

namespace tessarine::pictures::art {
namespace {

using namespace kit;
using namespace kit::palette;
using namespace scenery;
constexpr double k_pi = std::numbers::pi;

// Each backdrop is painted at half its size (see scenery::upscale); `u` scales the sizes that
// are set for the full picture.
Image paint_scaffold(int width, int height) {
  Canvas canvas(width, height);
  cairo_t* cr = canvas.cr();
  const double w = width;
  const double h = height;
  const double u = w / 3840.0;
  Random random(1001);

  // Sky: deep night above, a cold glow at the horizon.
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h * 0.7);
  stop(sky, 0.0, hex(0x060a12));
  stop(sky, 0.45, hex(0x0f1a2b));
  stop(sky, 0.85, hex(0x263851));
  stop(sky, 1.0, hex(0x3d5270));
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  // Stars, and a faint aurora across the upper sky.
  for (int i = 0; i < 1400; ++i) {
    const double x = random.range(0, w);
    const double y = std::pow(random.uniform(), 1.4) * h * 0.55;
    const double a = random.range(0.1, 0.7) * (1.0 - y / (h * 0.6));
    source(cr, hex(0xdfe8ff), a);
    cairo_arc(cr, x, y, random.range(0.8, 2.6) * u, 0, 2 * k_pi);
    cairo_fill(cr);
  }
  soft_layer(canvas, 4, 90 * u, [&](cairo_t* soft) {
    for (int band = 0; band < 3; ++band) {
      cairo_new_path(soft);
      for (int i = 0; i <= 80; ++i) {
        const double x = w * (-0.1 + 1.2 * i / 80.0);
        cairo_line_to(
            soft, x,
            h * (0.12 + 0.05 * band) + h * 0.05 * std::sin(x / w * k_pi * 2.2 + band * 1.3));
      }
      cairo_set_line_width(soft, h * (0.05 - band * 0.01));
      source(soft, band == 1 ? hex(0x57c7a6) : hex(0x3fa7a6), 0.22 - band * 0.05);
      cairo_stroke(soft);
    }
  });
  // The moon, where the light comes from.
  glow(cr, w * 0.16, h * 0.12, h * 0.16, hex(0x9fb8d8), 0.28);
  cairo_pattern_t* moon =
      cairo_pattern_create_radial(w * 0.155, h * 0.115, 0, w * 0.16, h * 0.12, h * 0.024);
  stop(moon, 0.0, hex(0xf4f7fc));
  stop(moon, 0.85, hex(0xd3dceb));
  stop(moon, 1.0, hex(0xaebcd2));
  cairo_set_source(cr, moon);
  cairo_arc(cr, w * 0.16, h * 0.12, h * 0.024, 0, 2 * k_pi);
  cairo_fill(cr);
  cairo_pattern_destroy(moon);

  // Ridges, further ones paler in the haze.
  const struct {
    double base, amplitude, scale;
    Rgb top, bottom;
  } ridges[] = {
      {0.58, 0.24, 1500, hex(0x5a6f8e), hex(0x34455e)},
      {0.65, 0.16, 1100, hex(0x3f5270), hex(0x1f2a3b)},
      {0.73, 0.09, 800, hex(0x2c3a50), hex(0x141c28)},
  };
  int seed = 11;
  for (const auto& r : ridges) {
    const auto line = peaks(-10, w + 10, h * r.base, h * r.amplitude * 1.3, r.scale * u, seed++);
    below(cr, line, h);
    fill_vertical(cr, h * (r.base - r.amplitude), r.top, h * (r.base + 0.05), r.bottom);
    // Moonlight along the slopes that face it, wide where a slope turns to the moon and gone
    // where it turns away.
    lit_slopes(cr, line, h * r.amplitude * 0.3, r.scale * u * 0.6, k_snow, 0.34, seed + 40);
    // Haze in front of each ridge's foot.
    cairo_rectangle(cr, 0, h * (r.base - 0.04), w, h * 0.1);
    cairo_pattern_t* haze =
        cairo_pattern_create_linear(0, h * (r.base - 0.04), 0, h * (r.base + 0.06));
    stop(haze, 0.0, hex(0x6d84a3), 0.0);
    stop(haze, 0.6, hex(0x6d84a3), 0.12);
    stop(haze, 1.0, hex(0x6d84a3), 0.0);
    cairo_set_source(cr, haze);
    cairo_fill(cr);
    cairo_pattern_destroy(haze);
  }

  // The facility: scaffold towers in the middle distance, joined by catwalks.
  const Rgb steel = hex(0x18212e);
  const Rgb rim = hex(0x7e95b4);
  const double ground = h * 0.8;
  const double towers[][3] = {
      {0.12, 0.3, 0.055}, {0.34, 0.18, 0.07}, {0.63, 0.24, 0.06}, {0.86, 0.34, 0.05}};
  for (const auto& t : towers)
    scaffold_tower(cr, w * t[0], ground, h * t[1], w * t[2], random, steel, rim);
  source(cr, steel);
  for (int i = 0; i + 1 < 4; ++i) {
    const double y = h * (0.48 + 0.06 * i);
    girder(cr, {w * towers[i][0], y}, {w * towers[i + 1][0], y + h * 0.02}, h * 0.012, h * 0.003,
           h * 0.0015);
  }

  // Snow fields in front, softly shaded, with drifts.
  const auto field = ridge(-10, w + 10, ground, h * 0.03, 600 * u, 31);
  below(cr, field, h);
  fill_vertical(cr, ground - h * 0.03, hex(0x6f84a3), h, hex(0x222e40));
  for (int i = 0; i < 3; ++i) {
    const auto drift =
        ridge(-10, w + 10, h * (0.86 + 0.05 * i), h * 0.035, (380 - i * 60) * u, 40 + i);
    below(cr, drift, h);
    fill_vertical(cr, h * (0.82 + 0.05 * i), hex(0x7e93b0), h, hex(0x273447), 0.6);
    ridge_snow(cr, drift, h * 0.002, h * 0.012, hex(0xc9d6e6), 0.35);
  }
  // Fence posts and pipes half buried in the drifts, for depth.
  for (int i = 0; i < 26; ++i) {
    const double x = w * (i + random.range(0.1, 0.9)) / 26.0;
    const double y = h * random.range(0.84, 0.97);
    const double post = h * random.range(0.02, 0.035);
    source(cr, hex(0x141b26), 0.85);
    cairo_rectangle(cr, x, y - post, h * 0.004, post);
    cairo_fill(cr);
    source(cr, k_snow, 0.5);
    cairo_rectangle(cr, x - h * 0.001, y - post - h * 0.002, h * 0.006, h * 0.003);
    cairo_fill(cr);
  }
  motes(cr, 0, 0, w, h, 900, k_snow, 0.35, 5.0 * u, 77);
  finish(canvas, 0.05, 0.05, 0.12, 5);
  return canvas.to_image();
}

// How a cave's walls are shaped and lit.
struct WallStyle {
  int octaves = 6;       // of the noise that shapes them: fewer give firmer outlines
  double rim = 0.5;      // the farthest layer's lit edges; each nearer layer's a little more
  double strata = 0.12;  // the banding of the rock
  double relief = 0.0;   // the facets across the rock's face (RockStyle::relief)
  double haze = 0.3;     // the cave's haze laid over the farther layers
};

// What sets one cave apart from another.
struct CaveTheme {
  Rgb top;  // the open depth of the cave, at the top and the bottom of the picture
  Rgb bottom;
  std::array<Rgb, 3> rock;  // wall layers from far to near
  Rgb rim;                  // the edges that face the light
  Rgb glow;                 // the cave's own light
  int seed = 0;
  Rgb vein{};  // glowing veins in the rock, when vein_strength is above 0
  double vein_strength = 0.0;
  WallStyle walls{};
};

// The walls of a cave: three layers of rock from both sides, further ones paler in the cave's
// haze, shaped by noise in both directions so that they bulge, overhang and leave pillars.
void cave_walls(Canvas& canvas, const CaveTheme& theme) {
  cairo_t* cr = canvas.cr();
  const double w = canvas.width();
  const double h = canvas.height();
  const double u = w / 3840.0;
  const struct {
    double reach, amplitude, scale;
  } layers[] = {{0.3, 0.2, 900 * u}, {0.2, 0.16, 650 * u}, {0.1, 0.12, 450 * u}};
  for (int layer = 0; layer < 3; ++layer) {
    const auto& l = layers[layer];
    const int seed = theme.seed + layer * 10;
    const WallStyle& walls = theme.walls;
    const auto field = [&](double x, double y) {
      const double left = (l.reach * w - x) / w;
      const double right = (x - (1.0 - l.reach) * w) / w;
      const double wobble = l.amplitude * kit::fbm(x / l.scale, y / l.scale, walls.octaves, seed);
      // Knobs of rock that reach further in here and there.
      const double knobs =
          0.06 * std::max(0.0, kit::noise(x / (l.scale * 0.7), y / (l.scale * 0.7), seed + 3));
      return std::max(left, right) + wobble + knobs;
    };
    RockStyle style;
    style.colour = theme.rock[static_cast<std::size_t>(layer)];
    style.rim = theme.rim;
    style.rim_strength = walls.rim + layer * 0.15;
    style.bounce = theme.glow;
    style.bounce_strength = 0.25;
    style.strata = walls.strata;
    style.relief = walls.relief;
    style.seed = seed + 7;
    style.vein = theme.vein;
    style.vein_strength = theme.vein_strength * (0.5 + 0.25 * layer);
    rock_layer(canvas, 6, field, style);
    if (layer < 2) {
      cairo_rectangle(cr, 0, 0, w, h);
      fill_vertical(cr, 0, theme.top, h, theme.bottom, walls.haze);
    }
  }
}

// The open depth of a cave: its gradient, and a soft light in the distance.
void cave_depth(Canvas& canvas, const CaveTheme& theme, Point light, double light_radius) {
  cairo_t* cr = canvas.cr();
  const double w = canvas.width();
  const double h = canvas.height();
  cairo_rectangle(cr, 0, 0, w, h);
  fill_vertical(cr, 0, theme.top, h, theme.bottom);
  glow_ellipse(cr, light.x, light.y, light_radius, light_radius * 1.4, theme.glow, 0.35);
}

Image paint_shallow(int width, int height) {
  Canvas canvas(width, height);
  cairo_t* cr = canvas.cr();
  const double w = width;
  const double h = height;
  const double u = w / 3840.0;
  const CaveTheme theme{hex(0x1a4a50), hex(0x061417), {hex(0x1d4d52), hex(0x143a3f), hex(0x0a2226)},
                        hex(0x8fd8cc), hex(0x5fc4b4), 200};
  Random random(2002);
  cave_depth(canvas, theme, {w * 0.55, h * 0.35}, w * 0.35);
  // Daylight falls through cracks in the roof, from the top left.
  soft_layer(canvas, 4, 60 * u, [&](cairo_t* soft) {
    for (int i = 0; i < 5; ++i) {
      const double x = w * (0.18 + 0.17 * i + random.range(-0.03, 0.03));
      light_shaft(soft, {x, -h * 0.02}, {x + w * 0.22, h * 0.95}, w * 0.025, w * 0.12,
                  hex(0xbff2ea), 0.55);
    }
  });
  cave_walls(canvas, theme);
  // Icicles and stalactites along the roof.
  for (int i = 0; i < 60; ++i) {
    const double x = random.range(0, w);
    const double length = h * random.range(0.02, 0.09);
    const double thickness = length * random.range(0.12, 0.22);
    const double y0 = h * random.range(-0.01, 0.03);
    cairo_move_to(cr, x - thickness, y0);
    cairo_curve_to(cr, x - thickness * 0.3, y0 + length * 0.5, x, y0 + length * 0.9, x,
                   y0 + length);
    cairo_curve_to(cr, x, y0 + length * 0.9, x + thickness * 0.3, y0 + length * 0.5, x + thickness,
                   y0);
    cairo_close_path(cr);
    cairo_pattern_t* ice = cairo_pattern_create_linear(x - thickness, 0, x + thickness, 0);
    stop(ice, 0.0, hex(0xbfeee6), 0.55);
    stop(ice, 1.0, hex(0x2a6a6c), 0.9);
    cairo_set_source(cr, ice);
    cairo_fill(cr);
    cairo_pattern_destroy(ice);
  }
  // Crystals in the walls, glowing faintly.
  for (int i = 0; i < 40; ++i) {
    const double side = random.uniform() < 0.5 ? random.range(0.0, 0.2) : random.range(0.8, 1.0);
    const double x = w * side;
    const double y = h * random.range(0.05, 0.95);
    const double size = h * random.range(0.006, 0.018);
    glow(cr, x, y, size * 5, theme.glow, 0.25);
    const double a = random.range(-0.6, 0.6);
    const std::array<Point, 4> crystal{
        Point{x + std::sin(a) * size * 2.2, y - std::cos(a) * size * 2.2},
        Point{x + std::cos(a) * size * 0.6, y + std::sin(a) * size * 0.6},
        Point{x - std::sin(a) * size * 0.8, y + std::cos(a) * size * 0.8},
        Point{x - std::cos(a) * size * 0.6, y - std::sin(a) * size * 0.6}};
    polygon(cr, crystal);
    source(cr, hex(0xa6f0e2), 0.8);
    cairo_fill(cr);
  }
  motes(cr, w * 0.2, 0, w * 0.85, h, 500, hex(0xd8fff8), 0.35, 4.0 * u, 2102);
  // Mist pooling at the bottom.
  soft_layer(canvas, 4, 120 * u, [&](cairo_t* soft) {
    const auto mist = ridge(-10, w + 10, h * 0.9, h * 0.06, 700 * u, 2203);
    below(soft, mist, h);
    source(soft, hex(0x6fb3ae), 0.3);
    cairo_fill(soft);
  });
  finish(canvas, 0.08, 0.05, 0.1, 21);
  return canvas.to_image();
}

Image paint_underground(int width, int height) {
  Canvas canvas(width, height);
  cairo_t* cr = canvas.cr();
  const double w = width;
  const double h = height;
  const double u = w / 3840.0;
  // Firm, lit rock: the lamplight picks out its ledges against deep shade, so the walls read as
  // stone rather than smoke.
  CaveTheme theme{hex(0x2b1d14), hex(0x0d0805), {hex(0x74503a), hex(0x573a25), hex(0x362216)},
                  hex(0xf0b066), k_amber,       300};
  theme.walls = {5, 1.2, 0.3, 0.75, 0.16};
  Random random(3003);
  cave_depth(canvas, theme, {w * 0.5, h * 0.55}, w * 0.3);
  // Far caverns glowing with lamplight, deep in the haze.
  for (int i = 0; i < 5; ++i) {
    const double x = w * random.range(0.35, 0.65);
    const double y = h * (0.12 + 0.18 * i);
    glow_ellipse(cr, x, y, w * random.range(0.08, 0.14), h * random.range(0.04, 0.07), k_amber,
                 0.22);
  }
  cave_walls(canvas, theme);
  // Mine works along the walls: timber galleries on posts reaching out from either side, lamps
  // hung under them, ladders between them, and a cable strung across here and there.
  const Rgb timber = hex(0x2a1b12);
  const Rgb timber_lit = hex(0xc98a48);
  for (int i = 0; i < 7; ++i) {
    const bool left = i % 2 == 0;
    const double y = h * (0.1 + 0.125 * i + random.range(-0.02, 0.02));
    const double reach = w * random.range(0.16, 0.26);
    const double x0 = left ? -10.0 : w - reach;
    const double x1 = left ? reach : w + 10.0;
    // The deck and its lit edge.
    source(cr, timber);
    cairo_rectangle(cr, x0, y, x1 - x0, h * 0.011);
    cairo_fill(cr);
    source(cr, timber_lit, 0.45);
    cairo_rectangle(cr, x0, y, x1 - x0, h * 0.0022);
    cairo_fill(cr);
    // Posts and braces down to the rock.
    const double edge = left ? x1 : x0;
    for (const double x :
         {edge - (left ? w * 0.012 : 0.0), left ? x0 + reach * 0.45 : x1 - reach * 0.45}) {
      source(cr, timber);
      cairo_rectangle(cr, x, y, w * 0.008, h * 0.09);
      cairo_fill(cr);
    }
    cairo_set_line_width(cr, w * 0.004);
    source(cr, timber);
    cairo_move_to(cr, edge, y + h * 0.06);
    cairo_line_to(cr, left ? edge - reach * 0.3 : edge + reach * 0.3, y + h * 0.005);
    cairo_stroke(cr);
    // A railing.
    cairo_set_line_width(cr, w * 0.0018);
    source(cr, timber_lit, 0.35);
    cairo_move_to(cr, x0, y - h * 0.018);
    cairo_line_to(cr, x1, y - h * 0.018);
    cairo_stroke(cr);
    for (double x = x0 + w * 0.02; x < x1; x += w * 0.035) {
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x, y - h * 0.018);
    }
    cairo_stroke(cr);
    // Lamps hanging under the deck.
    for (int l = 0; l < 3; ++l) {
      const double lx = x0 + (x1 - x0) * (0.25 + 0.25 * l);
      cairo_set_line_width(cr, w * 0.0008);
      source(cr, hex(0x120b07));
      cairo_move_to(cr, lx, y + h * 0.011);
      cairo_line_to(cr, lx, y + h * 0.03);
      cairo_stroke(cr);
      lamp(cr, lx, y + h * 0.033, h * 0.003, k_amber, random.range(0.7, 1.0));
    }
    // A ladder down to the next gallery on this side.
    if (i + 2 < 7) {
      const double lx = left ? reach * 0.7 : w - reach * 0.7;
      source(cr, timber);
      cairo_rectangle(cr, lx, y, w * 0.003, h * 0.25);
      cairo_rectangle(cr, lx + w * 0.012, y, w * 0.003, h * 0.25);
      cairo_fill(cr);
      for (double ry = y + h * 0.01; ry < y + h * 0.25; ry += h * 0.012) {
        cairo_rectangle(cr, lx, ry, w * 0.015, h * 0.002);
      }
      cairo_fill(cr);
    }
  }
  // Cables sagging across the shaft.
  for (int i = 0; i < 3; ++i) {
    const double y = h * (0.2 + 0.28 * i);
    const double sag = h * random.range(0.03, 0.06);
    cairo_set_line_width(cr, h * 0.0012);
    source(cr, hex(0x100a06));
    cairo_move_to(cr, w * 0.15, y);
    cairo_curve_to(cr, w * 0.4, y + sag, w * 0.6, y + sag, w * 0.85, y + h * 0.01);
    cairo_stroke(cr);
    for (int l = 1; l < 6; ++l) {
      const double t = l / 6.0;
      const double lx = w * (0.15 + 0.7 * t);
      const double ly = y + sag * 4 * t * (1 - t) * 0.75 + h * 0.006;
      lamp(cr, lx, ly, h * 0.0022, k_amber, random.range(0.5, 0.9));
    }
  }
  motes(cr, w * 0.15, 0, w * 0.85, h, 700, hex(0xffcf8a), 0.3, 3.5 * u, 3103);
  finish(canvas, 0.09, 0.06, 0.14, 31);
  return canvas.to_image();
}

// Image painted for the deep: basalt walls over a lava lake, with glowing fissures. The red
// channel is what shimmers in the game, so only the hot parts are red.
Image paint_deep(int width, int height) {
  Canvas canvas(width, height);
  cairo_t* cr = canvas.cr();
  const double w = width;
  const double h = height;
  const double u = w / 3840.0;
  const CaveTheme theme{hex(0x1a0c0c),
                        hex(0x3a0f08),
                        {hex(0x2a1a1a), hex(0x1d1213), hex(0x0f0909)},
                        hex(0x9a5040),
                        k_ember,
                        400,
                        hex(0xff5a1a),
                        1.4};
  Random random(4004);
  cave_depth(canvas, theme, {w * 0.5, h * 0.85}, w * 0.4);
  cave_walls(canvas, theme);
  // The lava lake at the bottom, bright at its heart, with a crust of cooling rock.
  const auto surface = ridge(-10, w + 10, h * 0.9, h * 0.03, 500 * u, 4105);
  below(cr, surface, h);
  fill_vertical(cr, h * 0.86, hex(0xff8a2a), h, hex(0xc2260e));
  // Crust drifting on the lava: dark plates, flattened by the view and larger towards the
  // viewer, with glowing seams between them.
  {
    RockStyle crust;
    crust.colour = hex(0x3a120a);
    crust.rim = hex(0xffb050);
    crust.rim_strength = 0.2;
    crust.bounce = k_magma;
    crust.bounce_strength = 0.6;
    crust.strata = 0.05;
    crust.seed = 4300;
    const double top = h * 0.915;
    rock_layer(
        canvas, 4,
        [&](double x, double y) {
          if (y < top) return -1.0;
          const double near = (y - top) / (h - top);
          const double sx = (180.0 + 260.0 * near) * u;
          const double sy = sx * (0.18 + 0.25 * near);
          return std::min((y - top) / h * 4.0, kit::fbm(x / sx, y / sy, 4, 4301) + 0.05);
        },
        crust);
  }
  soft_layer(canvas, 4, 160 * u, [&](cairo_t* soft) {
    cairo_rectangle(soft, 0, h * 0.6, w, h * 0.4);
    fill_vertical(soft, h * 0.6, k_magma, h * 0.92, k_magma, 0.0);
    const auto heat = ridge(-10, w + 10, h * 0.88, h * 0.05, 600 * u, 4106);
    below(soft, heat, h);
    source(soft, k_magma, 0.5);
    cairo_fill(soft);
  });
  motes(cr, 0, h * 0.3, w, h * 0.95, 600, hex(0xffa040), 0.6, 4.0 * u, 4107);
  finish(canvas, 0.08, 0.06, 0.14, 41);
  return canvas.to_image();
}

// A backdrop painted at half its size and enlarged, with grain at full size.
template <typename Painter>
Image half_size(const PictureInfo& picture, Painter&& paint, std::uint32_t seed) {
  const Image half =
      paint(static_cast<int>((picture.width + 1) / 2), static_cast<int>((picture.height + 1) / 2));
  return upscale(half, picture.width, picture.height, 0.05, seed);
}

}  // namespace

Image backdrop_scaffold(const PictureInfo& picture) {
  return half_size(picture, paint_scaffold, 1);
}

Image backdrop_shallow(const PictureInfo& picture) {
  return half_size(picture, paint_shallow, 2);
}

Image backdrop_underground(const PictureInfo& picture) {
  return half_size(picture, paint_underground, 3);
}

Image backdrop_deep(const PictureInfo& picture) {
  Image image = half_size(picture, paint_deep, 4);
  // The dark red glow is a slow gradient over a large area: dithered, it compresses to a grain
  // rather than to rings.
  dither_for_blocks(image, 4);
  return image;
}

}  // namespace tessarine::pictures::art
