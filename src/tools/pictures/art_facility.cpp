// The facility screen: a tall cutaway of the facility under the snow (the map), the strips that
// continue it to the window's edges and the night sky above all three, the surface lid that hides
// the underground while few levels are open, the mask that keeps the snow out of the ground, and
// the level nodes standing on the map with their highlight and marker.
//
// The screen places the pictures by its style numbers: the map's ground line lies a third of the
// way down it (facility_map_ground_offset), the lid starts a little above that line
// (facility_map_cover_ground_offset) and the snow mask a little below it
// (facility_snow_mask_offset); snow falls down to about 440 map pixels under the ground. The
// art keeps to those lines. Build host.
#include <stb_perlin.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <numbers>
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

// The panorama the map, its two strips and the sky are cut from: the map in the middle, a strip
// on either side, wide enough to reach the edges of the widest windows the screen is made for,
// and the sky across all three above them, tall enough for a window scrolled to the map's top.
// Nothing in it repeats, so wherever the screen shows it, it is one scene. Map pixels, y down
// from the map's top; the sky lies at negative y.
constexpr int k_map_width = 2336;
constexpr int k_map_height = 4288;
constexpr int k_strip = picture_info(PictureId::FacilityStripLeft).width;
constexpr int k_sky = picture_info(PictureId::FacilitySky).height;
constexpr int k_panorama_width = k_map_width + 2 * k_strip;
static_assert(picture_info(PictureId::FacilityMap).width == k_map_width &&
                  picture_info(PictureId::FacilityMap).height == k_map_height &&
                  picture_info(PictureId::FacilityStripRight).width == k_strip &&
                  picture_info(PictureId::FacilitySky).width == k_panorama_width &&
                  picture_info(PictureId::FacilityCover).width == k_panorama_width,
              "the facility's pictures are cut from one panorama");
constexpr double k_ground = 0.33 * k_map_height;     // the ground line, in map pixels from the top
constexpr double k_centre = k_panorama_width / 2.0;  // the shaft's axis
// The open pit at the surface: its half width at the ground and where it narrows into the shaft.
constexpr double k_pit_top = 300.0;
constexpr double k_pit_depth = 460.0;
constexpr double k_shaft = 150.0;  // the shaft's half width below the pit
// Where the zones of the facility begin, in map pixels.
constexpr double k_shallow = k_ground;
constexpr double k_underground = 2450.0;
constexpr double k_deep = 3400.0;

// The half width of the open shaft at depth `y` (map pixels), 0 above the ground.
double shaft_half_width(double y) {
  if (y < k_ground) return 0.0;
  const double d = y - k_ground;
  if (d < k_pit_depth) {
    const double t = d / k_pit_depth;
    return k_pit_top + (k_shaft - k_pit_top) * (1 - (1 - t) * (1 - t));
  }
  return k_shaft;
}

// The colour of the rock at depth `y`, changing through the zones.
Rgb rock_at(double y) {
  const struct {
    double y;
    Rgb colour;
  } bands[] = {{k_ground, hex(0x3b4a5e)},
               {k_ground + 200, hex(0x2b4b50)},
               {k_underground - 200, hex(0x1d3d40)},
               {k_underground + 100, hex(0x3a2a1e)},
               {k_deep - 200, hex(0x2a1c14)},
               {k_deep + 100, hex(0x2a1414)},
               {k_map_height, hex(0x1a0a0a)}};
  if (y <= bands[0].y) return bands[0].colour;
  for (std::size_t i = 1; i < std::size(bands); ++i) {
    if (y <= bands[i].y) {
      return mix(bands[i - 1].colour, bands[i].colour,
                 (y - bands[i - 1].y) / (bands[i].y - bands[i - 1].y));
    }
  }
  return bands[std::size(bands) - 1].colour;
}

// A rectangle of the map, in map pixels (y down).
struct Box {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
};

// How far the rock's marks keep from a chamber's walls, in map pixels.
constexpr double k_mark_clearance = 12.0;

// The light of the zone at depth `y`.
Rgb zone_light(double y) {
  if (y < k_underground) return k_teal_light;
  if (y < k_deep) return k_amber;
  return k_magma;
}

// How tall the farthest mountains would stand above the ground at the top of every crest, in map
// pixels: their tallest summits (about two thirds of this) reach into the first view of the map,
// whose foot lies about 420 pixels above the ground.
constexpr double k_far_peaks = 1000.0;

// Stars per pixel of the sky where they are thickest, at the zenith; they thin out towards the
// haze over the horizon.
constexpr double k_star_density = 2.6e-4;

// The background: the sky from the zenith down to the ground, strata of rock below. The rock's
// noise has no period within the panorama. The canvas's origin is the map's top-left corner.
void paint_background(Canvas& canvas) {
  const int w = canvas.width();
  const int h = canvas.height();
  canvas.flush();
  tbb::parallel_for(tbb::blocked_range<int>(0, h), [&](const tbb::blocked_range<int>& rows) {
    for (int row_index = rows.begin(); row_index < rows.end(); ++row_index) {
      std::uint32_t* row = canvas.row(row_index);
      const double y = row_index - k_sky;
      for (int x = 0; x < w; ++x) {
        Rgb c;
        if (y < k_ground) {
          const double t = (y + k_sky) / (k_ground + k_sky);
          c = mix(hex(0x05080f), hex(0x33465f), std::pow(t, 1.6));
        } else {
          // The lattice of the noise repeats every 256 units, far beyond the panorama's width.
          const float nx = static_cast<float>(x) / 32.0F;
          const float strata =
              stb_perlin_noise3_seed(nx, static_cast<float>(y) / 24.0F, 0.5F, 0, 0, 0, 3);
          const float lumps =
              stb_perlin_noise3_seed(nx * 0.5F, static_cast<float>(y) / 90.0F, 2.5F, 0, 0, 0, 5);
          c = shade(rock_at(y), 1.0 + 0.18 * strata + 0.14 * lumps);
          // The snow cover and frozen soil just under the surface.
          const double d = y - k_ground;
          if (d < 36)
            c = mix(hex(0xdfe8f2), hex(0xa9bbd0), d / 36.0);
          else if (d < 60)
            c = mix(hex(0x6d7f96), c, (d - 36) / 24.0);
        }
        const auto byte = [](double v) {
          return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
        };
        row[x] = 0xFF000000U | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
      }
    }
  });
  canvas.mark_dirty();
  // Stars over the whole sky, scattered without any period: fewer and fainter towards the
  // horizon, a few tinted warm, and the brightest with a faint halo.
  cairo_t* cr = canvas.cr();
  Random random(5101);
  const double top = -k_sky;
  const double bottom = k_ground * 0.85;
  const auto count = static_cast<int>(std::lround(w * (bottom - top) * k_star_density));
  for (int i = 0; i < count; ++i) {
    const double x = random.range(0, w);
    const double y = random.range(top, bottom);
    const double depth = (y - top) / (bottom - top);
    const double keep = random.uniform();
    const double r = 0.6 + 1.3 * std::pow(random.uniform(), 2.2);
    const double alpha = random.range(0.3, 0.9) * (1.0 - 0.4 * depth);
    const bool warm = random.uniform() < 0.12;
    const bool halo = random.uniform() < 0.04;
    if (keep > 1.0 - 0.7 * depth * depth) continue;
    const Rgb colour = warm ? hex(0xffe6c4) : hex(0xdfe8ff);
    if (halo) glow(cr, x, y, r * 6, colour, 0.2 * alpha);
    source(cr, colour, alpha);
    cairo_arc(cr, x, y, r, 0, 2 * k_pi);
    cairo_fill(cr);
  }
}

// A power pylon standing on the ground at x, `height` tall: two legs narrowing to a cross-arm
// with three insulators, braced, lit from the top left. Returns the cables' three hanging points.
std::array<Point, 3> pylon(cairo_t* cr, double x, double height) {
  const double base = k_ground + 2;
  const double top = base - height;
  const double foot = height * 0.14;
  const double neck = height * 0.05;
  const Rgb steel = hex(0x161e2a);
  source(cr, steel);
  cairo_set_line_width(cr, 3.0);
  for (const double side : {-1.0, 1.0}) {
    cairo_move_to(cr, x + side * foot, base);
    cairo_line_to(cr, x + side * neck, top + height * 0.12);
  }
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1.4);
  const int storeys = 5;
  for (int i = 0; i < storeys; ++i) {
    const double y0 = base - (height * 0.88) * i / storeys;
    const double y1 = base - (height * 0.88) * (i + 1) / storeys;
    const double w0 = foot + (neck - foot) * i / storeys;
    const double w1 = foot + (neck - foot) * (i + 1) / storeys;
    cairo_move_to(cr, x - w0, y0);
    cairo_line_to(cr, x + w1, y1);
    cairo_move_to(cr, x + w0, y0);
    cairo_line_to(cr, x - w1, y1);
  }
  cairo_stroke(cr);
  // The cross-arm and its insulators.
  const double arm = height * 0.32;
  const double arm_y = top + height * 0.12;
  cairo_set_line_width(cr, 3.0);
  cairo_move_to(cr, x - arm, arm_y);
  cairo_line_to(cr, x + arm, arm_y);
  cairo_move_to(cr, x - neck, top);
  cairo_line_to(cr, x - arm * 0.55, arm_y);
  cairo_move_to(cr, x + neck, top);
  cairo_line_to(cr, x + arm * 0.55, arm_y);
  cairo_stroke(cr);
  // The moonlit edges.
  source(cr, hex(0x8aa0bd), 0.35);
  cairo_set_line_width(cr, 1.0);
  cairo_move_to(cr, x - foot - 1, base);
  cairo_line_to(cr, x - neck - 1, arm_y);
  cairo_move_to(cr, x - arm, arm_y - 1.5);
  cairo_line_to(cr, x + arm, arm_y - 1.5);
  cairo_stroke(cr);
  // Snow on the arm.
  source(cr, hex(0xdfe8f2), 0.8);
  cairo_rectangle(cr, x - arm, arm_y - 3.5, arm * 2, 2);
  cairo_fill(cr);
  std::array<Point, 3> hangers{};
  for (int i = 0; i < 3; ++i) {
    const double hx = x + arm * (i - 1) * 0.9;
    source(cr, hex(0x3d4b5f));
    cairo_rectangle(cr, hx - 1.5, arm_y, 3, 9);
    cairo_fill(cr);
    hangers[static_cast<std::size_t>(i)] = {hx, arm_y + 9};
  }
  return hangers;
}

// The land around the facility, across the whole panorama: three mountain ranges on the
// horizon in the haze, a line of pylons carrying power to the facility from both sides, and
// drifts of snow along the ground. The farthest range stands tall enough that its moonlit
// summits show at the foot of the map's first view, far above the ground it hides: the land
// waiting below the headframe's top.
void paint_land(cairo_t* cr) {
  const double w = k_panorama_width;
  const struct {
    double amplitude, scale;
    Rgb top, bottom;
    double light;  // the moonlight on its lit slopes
  } ranges[] = {{k_far_peaks, 900, hex(0x2e3e56), hex(0x273650), 0.5},
                {460, 820, hex(0x2c3c55), hex(0x223047), 0.32},
                {230, 460, hex(0x1c2637), hex(0x161e2b), 0.36}};
  int seed = 5501;
  for (const auto& range : ranges) {
    const bool far = &range == &ranges[0];
    auto line =
        peaks(-10, w + 10, k_ground, range.amplitude, range.scale, far ? 5520 : seed++, 900);
    if (far) {
      // Its tallest peaks rise off the map's middle, either side of the headframe; towards the
      // panorama's ends it sinks into the haze.
      for (Point& p : line) {
        const double d = std::abs(p.x - k_centre) / (k_panorama_width * 0.5);
        const double swell = 0.45 + 0.55 * std::exp(-std::pow((d - 0.32) / 0.22, 2.0));
        p.y = k_ground - (k_ground - p.y) * swell;
      }
    }
    below(cr, line, k_ground);
    fill_vertical(cr, k_ground - range.amplitude, range.top, k_ground, range.bottom);
    lit_slopes(cr, line, range.amplitude * 0.22, range.scale * 0.6, k_snow, range.light, seed + 40);
    // The haze in front of the range's foot.
    cairo_rectangle(cr, -10, k_ground - range.amplitude * 0.5, w + 20, range.amplitude * 0.5);
    cairo_pattern_t* haze =
        cairo_pattern_create_linear(0, k_ground - range.amplitude * 0.5, 0, k_ground);
    stop(haze, 0.0, hex(0x5d7291), 0.0);
    stop(haze, 1.0, hex(0x5d7291), far ? 0.3 : 0.22);
    cairo_set_source(cr, haze);
    cairo_fill(cr);
    cairo_pattern_destroy(haze);
  }
  // Pylons from the facility out to the edges and beyond, their cables sagging between them.
  for (const double side : {-1.0, 1.0}) {
    std::array<Point, 3> last{};
    bool first = true;
    for (double d = 1060; d < w / 2 + 600; d += 470) {
      const double height = 190 - 0.012 * (d - 1060);
      const std::array<Point, 3> hangers = pylon(cr, k_centre + side * d, height);
      if (!first) {
        for (std::size_t i = 0; i < 3; ++i) {
          const Point a = last[i];
          const Point b = hangers[side < 0 ? 2 - i : i];
          cairo_move_to(cr, a.x, a.y);
          cairo_curve_to(cr, a.x + (b.x - a.x) / 3, a.y + 34, a.x + (b.x - a.x) * 2 / 3, b.y + 34,
                         b.x, b.y);
        }
        cairo_set_line_width(cr, 1.6);
        source(cr, hex(0x0d131c), 0.85);
        cairo_stroke(cr);
      }
      last = side < 0 ? std::array<Point, 3>{hangers[2], hangers[1], hangers[0]} : hangers;
      first = false;
    }
  }
  // Drifts along the ground, left clear of the pit.
  Random random(5510);
  for (double x = -40; x < w + 40; x += random.range(90, 220)) {
    const double width = random.range(50, 140);
    if (std::abs(x - k_centre) < k_pit_top + width + 40) continue;
    const double height = width * random.range(0.08, 0.16);
    cairo_move_to(cr, x - width, k_ground + 2);
    cairo_curve_to(cr, x - width * 0.5, k_ground - height, x + width * 0.2, k_ground - height * 1.1,
                   x + width, k_ground + 2);
    cairo_close_path(cr);
    cairo_pattern_t* fill =
        cairo_pattern_create_linear(x - width * 0.4, k_ground - height, x + width * 0.4, k_ground);
    stop(fill, 0.0, hex(0xeef3f9));
    stop(fill, 1.0, hex(0xb4c4d9));
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
  }
}

// The headframe's colours: steel a little lighter than the night sky behind its head, lighter
// still at its foot where the floodlights reach; the moon's light on every member's upper left
// edge; the floods' cold white and the beacon's red.
constexpr Rgb k_frame_head = hex(0x3d4c62);
constexpr Rgb k_frame_foot = hex(0x5a6a82);
constexpr Rgb k_moonlit = hex(0xb8c9e0);
constexpr Rgb k_flood = hex(0xe4ecff);
constexpr Rgb k_beacon = hex(0xff5a3a);

// The headframe over the pit, standing on `base` and reaching up to `top`: two lattice legs
// narrowing to a head deck, cross-braced storey by storey, with landings whose windows are lit.
// The map's first view shows its head alone against the sky, so it is lit to read there: its
// steel lighter than the sky, the moon on every member from foot to head, floodlights at its
// feet washing it from below and the red beacon on its head lighting the deck and the members
// round it. The light falls on the steel only: the frame is painted on a layer of its own, the
// light laid over the layer's steel, and the layer over the scene.
void headframe(Canvas& canvas, double cx, double base, double top, double half_width,
               Random& random) {
  const double top_half = half_width * 0.55;
  const auto x_at = [&](double y, double side) {
    const double t = (base - y) / (base - top);
    return cx + side * (half_width + (top_half - half_width) * t);
  };
  const double storey = half_width * 1.1;
  const double reach = half_width * 1.5;  // the landings reach out beyond the legs
  const double x0 = std::floor(cx - reach);
  const double y0 = std::floor(top - half_width * 0.4);
  Canvas layer(static_cast<int>(2 * reach) + 2, static_cast<int>(base - y0) + 12);
  cairo_t* cr = layer.cr();
  cairo_translate(cr, -x0, -y0);
  cairo_pattern_t* steel = cairo_pattern_create_linear(0, top, 0, base);
  stop(steel, 0.0, k_frame_head);
  stop(steel, 1.0, k_frame_foot);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  // A member from a to b, `width` thick, with the moon on its upper left edge.
  const auto member = [&](Point a, Point b, double width) {
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_set_line_width(cr, width);
    cairo_set_source(cr, steel);
    cairo_stroke(cr);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    double nx = -(b.y - a.y) / length;
    double ny = (b.x - a.x) / length;
    if (nx + ny > 0) {  // turn the normal towards the light, up and to the left
      nx = -nx;
      ny = -ny;
    }
    const double o = width * 0.3;
    cairo_move_to(cr, a.x + nx * o, a.y + ny * o);
    cairo_line_to(cr, b.x + nx * o, b.y + ny * o);
    cairo_set_line_width(cr, width * 0.35);
    source(cr, k_moonlit, 0.8);
    cairo_stroke(cr);
  };
  // The legs: two chords each, braced in a zigzag.
  const double depth = half_width * 0.14;
  for (const double side : {-1.0, 1.0}) {
    const Point foot{x_at(base, side), base};
    const Point head{x_at(top, side), top};
    const double dx = head.x - foot.x;
    const double dy = head.y - foot.y;
    const double length = std::hypot(dx, dy);
    const double nx = -dy / length * depth * 0.5;
    const double ny = dx / length * depth * 0.5;
    const int panels = std::max(1, static_cast<int>(length / depth));
    for (int i = 0; i < panels; ++i) {
      const double t0 = static_cast<double>(i) / panels;
      const double t1 = static_cast<double>(i + 1) / panels;
      const double turn = i % 2 == 0 ? 1.0 : -1.0;
      member({foot.x + dx * t0 + nx * turn, foot.y + dy * t0 + ny * turn},
             {foot.x + dx * t1 - nx * turn, foot.y + dy * t1 - ny * turn}, half_width * 0.02);
    }
    for (const double chord : {-1.0, 1.0}) {
      member({foot.x + nx * chord, foot.y + ny * chord}, {head.x + nx * chord, head.y + ny * chord},
             half_width * 0.05);
    }
  }
  // Cross-bracing and struts, storey by storey.
  for (double y = base; y > top + storey * 0.5; y -= storey) {
    const double y2 = y - storey;
    member({x_at(y, -1), y}, {x_at(y2, 1), y2}, half_width * 0.035);
    member({x_at(y, 1), y}, {x_at(y2, -1), y2}, half_width * 0.035);
    member({x_at(y2, -1), y2}, {x_at(y2, 1), y2}, half_width * 0.04);
  }
  // The head deck the first level's node stands on, with a railing. Its posts stand at uneven
  // spaces: a row of evenly spaced lines would be the one pattern that repeats across the sky.
  const double deck_left = x_at(top, -1) - half_width * 0.12;
  const double deck_right = x_at(top, 1) + half_width * 0.12;
  const double rail = top - half_width * 0.16;
  member({deck_left, top}, {deck_right, top}, half_width * 0.08);
  for (const double t : {0.0, 0.19, 0.46, 0.83, 1.0}) {
    const double x = deck_left + 6 + (deck_right - deck_left - 10) * t;
    member({x, top - 4}, {x, rail}, half_width * 0.012);
  }
  member({deck_left + 6, rail}, {deck_right - 4, rail}, half_width * 0.018);
  // Landings with a rim of light along their tops and lit windows.
  std::vector<std::array<double, 3>> windows;
  for (double y = base - storey * 2; y > top + storey; y -= storey * random.range(1.6, 3.0)) {
    const double w = (x_at(y, 1) - x_at(y, -1)) * random.range(0.75, 1.35);
    const double h = storey * random.range(0.35, 0.7);
    cairo_rectangle(cr, cx - w * 0.5, y - h, w, h);
    source(cr, shade(k_frame_head, 0.85));
    cairo_fill(cr);
    source(cr, k_moonlit, 0.7);
    cairo_rectangle(cr, cx - w * 0.5, y - h, w, h * 0.1);
    cairo_fill(cr);
    source(cr, k_moonlit, 0.35);
    cairo_rectangle(cr, cx - w * 0.5, y - h, w * 0.04, h);
    cairo_fill(cr);
    const int count = static_cast<int>(w / (h * 0.8));
    for (int i = 0; i < count; ++i) {
      if (random.uniform() < 0.45) continue;
      windows.push_back({cx - w * 0.5 + (i + 0.5) * w / count, y - h * 0.5, h});
    }
  }
  cairo_pattern_destroy(steel);
  // The light on the steel alone: the floods from below, the beacon from above.
  cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
  const double flood_reach = (base - top) * 0.8;
  for (const double side : {-1.0, 1.0}) {
    light_shaft(cr, {x_at(base, side) + side * half_width * 0.35, base},
                {cx - side * half_width * 0.1, base - flood_reach}, half_width * 0.2,
                half_width * 1.3, k_flood, 0.5);
  }
  const double beacon_y = top - half_width * 0.1;
  glow(cr, cx, beacon_y, half_width * 1.2, k_beacon, 0.6);
  glow(cr, cx, beacon_y, half_width * 0.5, mix(k_beacon, k_white, 0.3), 0.5);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // The floods' beams in the frosty air, behind the frame.
  cairo_t* scene = canvas.cr();
  for (const double side : {-1.0, 1.0}) {
    light_shaft(scene, {x_at(base, side) + side * half_width * 0.35, base},
                {cx - side * half_width * 0.1, base - flood_reach}, half_width * 0.2,
                half_width * 1.3, k_flood, 0.16);
  }
  cairo_set_source_surface(scene, layer.surface(), x0, y0);
  cairo_paint(scene);
  // The lights themselves, in front: windows, the floods at the feet, warning lamps on the legs
  // and the beacon.
  for (const auto& [x, y, h] : windows) {
    lamp(scene, x, y, h * 0.09, k_amber, random.range(0.35, 0.8));
  }
  for (const double side : {-1.0, 1.0}) {
    lamp(scene, x_at(base, side) + side * half_width * 0.35, base - 6, 3.5, k_flood, 0.9);
    for (const double t : {0.35, 0.68}) {
      const double y = base - (base - top) * t;
      lamp(scene, x_at(y, side) + side * depth * 0.6, y, 2.6, k_beacon, 0.75);
    }
  }
  lamp(scene, cx, beacon_y, half_width * 0.045, k_beacon, 0.95);
}

// The facility itself, in the middle of the panorama: the headframe over the pit, the shaft with
// its galleries through the zones, and the lights.
void paint_facility(Canvas& canvas) {
  cairo_t* cr = canvas.cr();
  Random random(5202);
  const double c = k_centre;
  // The shaft: dark inside, its walls lit from the left.
  cairo_new_path(cr);
  for (double y = k_ground - 2; y <= k_map_height; y += 8)
    cairo_line_to(cr, c - shaft_half_width(y), y);
  for (double y = k_map_height; y >= k_ground - 2; y -= 8)
    cairo_line_to(cr, c + shaft_half_width(y), y);
  cairo_close_path(cr);
  cairo_pattern_t* inside = cairo_pattern_create_linear(0, k_ground, 0, k_map_height);
  stop(inside, 0.0, hex(0x0d1620));
  stop(inside, 0.35, hex(0x0a1718));
  stop(inside, 0.6, hex(0x150e09));
  stop(inside, 1.0, hex(0x1c0806));
  cairo_set_source(cr, inside);
  cairo_fill(cr);
  cairo_pattern_destroy(inside);
  // The far wall of the shaft, lit by the zone's lamps.
  for (double y = k_ground + k_pit_depth; y < k_map_height - 40; y += 130) {
    lamp(cr, c + random.range(-60, 60), y + random.range(0, 60), 3.0, zone_light(y), 0.55);
  }
  // Galleries: chambers cut into the rock on both sides of the shaft, each with a floor.
  std::vector<Box> chambers;
  for (double y = k_ground + 560; y < k_map_height - 120; y += random.range(210, 300)) {
    const double side = random.uniform() < 0.5 ? -1.0 : 1.0;
    const double reach = random.range(260, 520);
    const double height = random.range(90, 150);
    const double x0 = c + side * (k_shaft - 10);
    const double x1 = x0 + side * reach;
    const double left = std::min(x0, x1);
    const double width = std::abs(x1 - x0);
    chambers.push_back({left, y - height, left + width, y});
    rounded_polygon(cr,
                    std::array<Point, 4>{Point{left, y - height}, Point{left + width, y - height},
                                         Point{left + width, y}, Point{left, y}},
                    28);
    const Rgb light = zone_light(y);
    cairo_pattern_t* room = cairo_pattern_create_linear(0, y - height, 0, y);
    stop(room, 0.0, shade(rock_at(y), 0.35));
    stop(room, 1.0, mix(shade(rock_at(y), 0.5), light, 0.25));
    cairo_set_source(cr, room);
    cairo_fill(cr);
    cairo_pattern_destroy(room);
    // Floor, lamps and a rim of light along the floor's edge.
    source(cr, shade(rock_at(y), 1.4));
    cairo_rectangle(cr, left, y - 8, width, 8);
    cairo_fill(cr);
    source(cr, light, 0.5);
    cairo_rectangle(cr, left, y - 8, width, 2);
    cairo_fill(cr);
    for (double x = left + 50; x < left + width - 30; x += random.range(110, 170)) {
      lamp(cr, x, y - height + 22, 3.5, light, 0.8);
    }
    // Pipes along the ceiling.
    source(cr, hex(0x0c0f14), 0.8);
    cairo_rectangle(cr, left, y - height + 6, width, 5);
    cairo_fill(cr);
  }
  // Pipes down both walls of the shaft, held by brackets.
  for (const double side : {-1.0, 1.0}) {
    for (const double offset : {14.0, 32.0}) {
      cairo_new_path(cr);
      for (double y = k_ground + 40; y <= k_map_height; y += 8) {
        cairo_line_to(cr, c + side * (shaft_half_width(y) - offset), y);
      }
      cairo_set_line_width(cr, offset < 20 ? 9 : 6);
      source(cr, hex(0x2c3644));
      cairo_stroke_preserve(cr);
      cairo_set_line_width(cr, 2);
      source(cr, hex(0x7d8fa6), 0.45);
      cairo_stroke(cr);
    }
    for (double y = k_ground + 120; y < k_map_height; y += 90) {
      const double x = c + side * (shaft_half_width(y) - 4);
      source(cr, hex(0x1a212b));
      cairo_rectangle(cr, std::min(x, x - side * 40), y, 40, 6);
      cairo_fill(cr);
    }
  }
  // The zones' own marks in the rock beside the shaft: crystals in the shallow rock, lamps in
  // the underground, glowing veins in the deep. They are in the rock, so none is painted where
  // it would reach into a chamber (each still draws its numbers, keeping the others in place).
  const auto in_rock = [&](Box mark) {
    return std::ranges::none_of(chambers, [&](const Box& room) {
      return mark.left < room.right + k_mark_clearance &&
             mark.right > room.left - k_mark_clearance &&
             mark.top < room.bottom + k_mark_clearance && mark.bottom > room.top - k_mark_clearance;
    });
  };
  Random marks(5203);
  for (int i = 0; i < 300; ++i) {
    const double y = marks.range(k_ground + 120, k_map_height - 20);
    const double side = marks.uniform() < 0.5 ? -1.0 : 1.0;
    const double x = c + side * marks.range(k_shaft + 60, k_panorama_width * 0.5 - 40);
    if (y < k_underground) {
      const double size = marks.range(8, 20);
      if (!in_rock({x - size * 3, y - size * 3, x + size * 3, y + size * 3})) continue;
      glow(cr, x, y, size * 3, k_teal_light, 0.25);
      const std::array<Point, 4> shard{Point{x, y - size * 1.6}, Point{x + size * 0.5, y},
                                       Point{x, y + size * 0.5}, Point{x - size * 0.5, y}};
      polygon(cr, shard);
      source(cr, hex(0xa6f0e2), 0.8);
      cairo_fill(cr);
    } else if (y < k_deep) {
      const double light = 2.5 * 5;  // how far the lamp's light is still seen
      if (marks.uniform() < 0.5 && in_rock({x - light, y - light, x + light, y + light})) {
        lamp(cr, x, y, 2.5, k_amber, 0.6);
      }
    } else {
      std::vector<Point> vein{{x, y}};
      Box extent{x, y, x, y};
      for (int step = 0; step < 8; ++step) {
        vein.push_back({vein.back().x + marks.range(-14, 14), vein.back().y + marks.range(6, 18)});
        extent = {std::min(extent.left, vein.back().x), y, std::max(extent.right, vein.back().x),
                  vein.back().y};
      }
      if (!in_rock(extent)) continue;
      for (int pass = 0; pass < 2; ++pass) {
        cairo_new_path(cr);
        for (const Point& p : vein) cairo_line_to(cr, p.x, p.y);
        cairo_set_line_width(cr, pass == 0 ? 9 : 3);
        source(cr, pass == 0 ? k_ember : hex(0xffb347), pass == 0 ? 0.3 : 0.85);
        cairo_stroke(cr);
      }
    }
  }
  // Landings across the shaft, where the lift stops.
  for (double y = k_ground + k_pit_depth + 120; y < k_map_height - 60; y += 340) {
    const double half = shaft_half_width(y);
    source(cr, hex(0x1b222d));
    cairo_rectangle(cr, c - half, y, half * 2, 10);
    cairo_fill(cr);
    source(cr, zone_light(y), 0.45);
    cairo_rectangle(cr, c - half, y, half * 2, 2);
    cairo_fill(cr);
    source(cr, hex(0x12161d));
    for (double x = c - half + 20; x < c + half - 10; x += 40) {
      cairo_rectangle(cr, x, y + 10, 4, 26);
    }
    cairo_fill(cr);
  }
  // The lift's guide rails and cables down the middle.
  cairo_set_line_width(cr, 3);
  source(cr, hex(0x6b7b90), 0.5);
  for (const double dx : {-24.0, 24.0}) {
    cairo_move_to(cr, c + dx, k_ground - 160);
    cairo_line_to(cr, c + dx, k_map_height);
  }
  cairo_stroke(cr);

  // On the surface: the headframe over the pit, snowbound, and huts either side.
  headframe(canvas, c, k_ground + 4, k_ground - 980, 230, random);
  for (const double side : {-1.0, 1.0}) {
    for (int i = 0; i < 2; ++i) {
      const double x = c + side * (430 + i * 300);
      const double wdt = random.range(180, 240);
      const double hgt = random.range(110, 170);
      source(cr, hex(0x222c3a));
      cairo_rectangle(cr, x - wdt / 2, k_ground - hgt, wdt, hgt);
      cairo_fill(cr);
      source(cr, hex(0xdfe8f2));
      cairo_rectangle(cr, x - wdt / 2 - 8, k_ground - hgt - 14, wdt + 16, 16);
      cairo_fill(cr);
      for (int win = 0; win < 3; ++win) {
        source(cr, k_amber, 0.85);
        cairo_rectangle(cr, x - wdt / 2 + 24 + win * (wdt - 48) / 2.5, k_ground - hgt * 0.6, 20,
                        24);
        cairo_fill(cr);
        glow(cr, x - wdt / 2 + 34 + win * (wdt - 48) / 2.5, k_ground - hgt * 0.55, 50, k_amber,
             0.25);
      }
    }
  }
  // The snow at the pit's lip.
  for (const double side : {-1.0, 1.0}) {
    const double x = c + side * k_pit_top;
    ellipse(cr, x, k_ground + 4, 60, 14);
    source(cr, hex(0xdfe8f2));
    cairo_fill(cr);
  }
}

// The whole panorama, painted once and cut into the map, the two strips and the sky. Its
// painting runs parallel loops while other pictures' tasks wait for it: isolated, a thread
// waiting inside it takes only its own loops' work, never another picture that would wait for the
// panorama too.
const Image& panorama() {
  static const Image image = tbb::this_task_arena::isolate([] {
    Canvas canvas(k_panorama_width, k_sky + k_map_height);
    cairo_translate(canvas.cr(), 0, k_sky);
    paint_background(canvas);
    paint_land(canvas.cr());
    paint_facility(canvas);
    motes(canvas.cr(), 0, -k_sky, k_panorama_width, k_ground, 1000, k_snow, 0.35, 2.5, 5303);
    return canvas.to_image();
  });
  return image;
}

// The part of the panorama from map pixel (x0, y0), `width` x `height`.
Image cut(std::uint32_t x0, int y0, std::uint32_t width, std::uint32_t height) {
  const Image& from = panorama();
  Image out(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto row = static_cast<std::uint32_t>(y0 + k_sky) + y;
    std::copy_n(from.at(x0, row), std::size_t{width} * 4, out.at(0, y));
  }
  return out;
}

// A level node: a six-sided platform of triangular tiles on a plinth, with a hatch in its middle
// lit by `light`, standing on the bottom edge of the picture.
void node_platform(cairo_t* cr, double w, double h, Rgb top, Rgb light, double light_strength) {
  const double cx = w * 0.5;
  const double rx = w * 0.44;
  const double ry = h * 0.26;
  const double cy = h * 0.42;
  const double plinth = h * 0.26;
  // Soft shadow on the ground.
  glow_ellipse(cr, cx + w * 0.03, cy + plinth + ry * 0.9, rx * 1.05, ry * 0.5, hex(0x000000), 0.5);
  // The plinth's sides: a hexagonal prism seen from above.
  std::array<Point, 6> rim{};
  for (int i = 0; i < 6; ++i) {
    const double a = k_pi / 3 * i;
    rim[static_cast<std::size_t>(i)] = {cx + std::cos(a) * rx, cy + std::sin(a) * ry};
  }
  for (int i = 0; i < 3; ++i) {
    const Point a = rim[static_cast<std::size_t>(i)];
    const Point b = rim[static_cast<std::size_t>(i + 1)];
    const std::array<Point, 4> side{a, b, Point{b.x, b.y + plinth}, Point{a.x, a.y + plinth}};
    polygon(cr, side);
    source(cr, shade(hex(0x3a4a60), 1.1 - 0.25 * i));
    cairo_fill(cr);
  }
  // The top, in tiles: six triangles shaded by the light from the top left.
  for (int i = 0; i < 6; ++i) {
    const Point a = rim[static_cast<std::size_t>(i)];
    const Point b = rim[static_cast<std::size_t>((i + 1) % 6)];
    const std::array<Point, 3> tile{Point{cx, cy}, a, b};
    const double facing = std::cos(k_pi / 3 * (i + 0.5) - k_pi * 1.25);
    source(cr, shade(top, 1.0 + 0.22 * facing));
    polygon(cr, tile);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, w * 0.008);
    source(cr, shade(top, 0.55));
    cairo_stroke(cr);
  }
  // The rim's lit edge.
  cairo_set_line_width(cr, w * 0.01);
  source(cr, hex(0xdfeaf6), 0.6);
  cairo_move_to(cr, rim[3].x, rim[3].y);
  cairo_line_to(cr, rim[4].x, rim[4].y);
  cairo_line_to(cr, rim[5].x, rim[5].y);
  cairo_stroke(cr);
  // The hatch, glowing.
  glow_ellipse(cr, cx, cy, rx * 0.5, ry * 0.5, light, 0.6 * light_strength);
  ellipse(cr, cx, cy, rx * 0.22, ry * 0.22);
  source(cr, mix(hex(0x10161e), light, 0.6 * light_strength));
  cairo_fill(cr);
  ellipse(cr, cx, cy, rx * 0.22, ry * 0.22);
  cairo_set_line_width(cr, w * 0.012);
  source(cr, shade(top, 0.5));
  cairo_stroke(cr);
}

}  // namespace

Image facility_map(const PictureInfo& picture) {
  (void)picture;
  return cut(k_strip, 0, k_map_width, k_map_height);
}

Image facility_strip_left(const PictureInfo& picture) {
  (void)picture;
  return cut(0, 0, k_strip, k_map_height);
}

Image facility_strip_right(const PictureInfo& picture) {
  (void)picture;
  return cut(k_strip + k_map_width, 0, k_strip, k_map_height);
}

Image facility_sky(const PictureInfo& picture) {
  (void)picture;
  return cut(0, -k_sky, k_panorama_width, k_sky);
}

Image facility_cover(const PictureInfo& picture) {
  // The lid spans the panorama's width, the map's in its middle; its top lies 0.04375 of its
  // height above the ground line.
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  const double w = picture.width;
  const double h = picture.height;
  const double ground = h * 0.04375;
  const auto surface = ridge(-10, w + 10, ground + 6, 10, 300, 5404);
  below(cr, surface, h);
  cairo_pattern_t* earth = cairo_pattern_create_linear(0, ground, 0, h);
  stop(earth, 0.0, hex(0xdfe8f2));
  stop(earth, 0.035, hex(0xa9bbd0));
  stop(earth, 0.06, hex(0x4a586c));
  stop(earth, 0.3, hex(0x2b3744));
  stop(earth, 0.62, hex(0x10151b));
  stop(earth, 0.78, hex(0x000000));
  stop(earth, 1.0, hex(0x000000));
  cairo_set_source(cr, earth);
  cairo_fill(cr);
  cairo_pattern_destroy(earth);
  // Strata in the frozen earth, fading into the dark.
  Random random(5405);
  cairo_save(cr);
  below(cr, surface, h * 0.7);
  cairo_clip(cr);
  for (int i = 0; i < 40; ++i) {
    const double y = ground + h * random.range(0.07, 0.6);
    const auto band = ridge(-10, w + 10, y, h * 0.02, random.range(200, 500), 5410 + i);
    cairo_new_path(cr);
    for (const Point& p : band) cairo_line_to(cr, p.x, p.y);
    cairo_set_line_width(cr, random.range(2, 8));
    source(cr, random.uniform() < 0.5 ? hex(0x56657a) : hex(0x141a22),
           random.range(0.15, 0.35) * (1 - (y - ground) / (h * 0.65)));
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  // The closed hatch over the pit: a steel lid with a warning stripe.
  const double cx = w * 0.5;
  const double half = 310;
  source(cr, hex(0x2a3442));
  cairo_rectangle(cr, cx - half, ground + 4, half * 2, 46);
  cairo_fill(cr);
  // The stripes are slanted, so the last one would stick out past the lid's end onto the
  // snow: they are cut to the lid.
  cairo_save(cr);
  cairo_rectangle(cr, cx - half, ground + 4, half * 2, 46);
  cairo_clip(cr);
  for (double x = cx - half; x < cx + half; x += 40) {
    std::array<Point, 4> stripe{Point{x, ground + 40}, Point{x + 20, ground + 40},
                                Point{x + 34, ground + 50}, Point{x + 14, ground + 50}};
    polygon(cr, stripe);
    source(cr, k_amber, 0.8);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  source(cr, hex(0xdfe8f2));
  cairo_rectangle(cr, cx - half - 6, ground, half * 2 + 12, 8);
  cairo_fill(cr);
  grain(canvas, 0.05, 5406);
  return canvas.to_image();
}

Image facility_snow_mask(const PictureInfo& picture) {
  // White where snow may fall (the open pit), black over the ground and the buildings. The mask
  // starts 0.03 of its height below the ground line and is as wide as the map.
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  const double h = picture.height;
  const double top_depth = 0.03 * h;  // below the ground line
  source(cr, hex(0x000000));
  cairo_paint(cr);
  const double c = picture.width * 0.5;
  cairo_new_path(cr);
  for (double y = 0; y <= h; y += 4) {
    cairo_line_to(cr, c - shaft_half_width(k_ground + top_depth + y) + 6, y);
  }
  for (double y = h; y >= 0; y -= 4) {
    cairo_line_to(cr, c + shaft_half_width(k_ground + top_depth + y) - 6, y);
  }
  cairo_close_path(cr);
  source(cr, hex(0xffffff));
  cairo_fill(cr);
  return canvas.to_image();
}

Image facility_node(const PictureInfo& picture) {
  Canvas canvas(picture.width, picture.height);
  node_platform(canvas.cr(), picture.width, picture.height, hex(0x6fa8c8), k_teal_light, 1.0);
  return canvas.to_image();
}

Image facility_node_locked(const PictureInfo& picture) {
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  const double w = picture.width;
  const double h = picture.height;
  node_platform(cr, w, h, hex(0x4d5766), hex(0x30363f), 0.0);
  // A padlock over the hatch.
  const double cx = w * 0.5;
  const double cy = h * 0.36;
  cairo_set_line_width(cr, w * 0.035);
  source(cr, hex(0xaab4c2));
  cairo_arc(cr, cx, cy - h * 0.05, w * 0.06, k_pi, 2 * k_pi);
  cairo_stroke(cr);
  rounded_polygon(cr,
                  std::array<Point, 4>{
                      Point{cx - w * 0.095, cy - h * 0.06}, Point{cx + w * 0.095, cy - h * 0.06},
                      Point{cx + w * 0.095, cy + h * 0.1}, Point{cx - w * 0.095, cy + h * 0.1}},
                  w * 0.02);
  cairo_pattern_t* body = cairo_pattern_create_linear(cx - w * 0.1, cy, cx + w * 0.1, cy);
  stop(body, 0.0, hex(0xd8dee7));
  stop(body, 1.0, hex(0x8893a3));
  cairo_set_source(cr, body);
  cairo_fill(cr);
  cairo_pattern_destroy(body);
  source(cr, hex(0x2a3038));
  cairo_arc(cr, cx, cy + h * 0.01, w * 0.018, 0, 2 * k_pi);
  cairo_fill(cr);
  return canvas.to_image();
}

Image facility_node_optional(const PictureInfo& picture) {
  Canvas canvas(picture.width, picture.height);
  node_platform(canvas.cr(), picture.width, picture.height, hex(0x8c86d8), hex(0xb8a8ff), 1.0);
  return canvas.to_image();
}

Image facility_node_highlight(const PictureInfo& picture) {
  // A ring of light around a node's platform, drawn a little lower than the node and larger.
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  const double w = picture.width;
  const double h = picture.height;
  const double cx = w * 0.5;
  const double cy = h * 0.5;
  glow_ellipse(cr, cx, cy, w * 0.5, h * 0.42, hex(0x9fe8ff), 0.55);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, w * 0.43, h * 0.31);
  cairo_arc(cr, 0, 0, 1, 0, 2 * k_pi);
  cairo_restore(cr);
  cairo_set_line_width(cr, w * 0.018);
  source(cr, hex(0xe6fbff), 0.9);
  cairo_stroke(cr);
  return canvas.to_image();
}

Image facility_node_marker(const PictureInfo& picture) {
  // A pin of light floating over a node that is not done yet: a chevron pointing down at it
  // over a soft beam.
  Canvas canvas(picture.width, picture.height);
  cairo_t* cr = canvas.cr();
  const double w = picture.width;
  const double h = picture.height;
  light_shaft(cr, {w * 0.5, h * 0.05}, {w * 0.5, h * 0.98}, w * 0.35, w * 0.08, hex(0xffd27a), 0.5);
  glow(cr, w * 0.5, h * 0.3, w * 0.45, k_amber, 0.45);
  const std::array<Point, 6> chevron{Point{w * 0.2, h * 0.12}, Point{w * 0.5, h * 0.34},
                                     Point{w * 0.8, h * 0.12}, Point{w * 0.8, h * 0.28},
                                     Point{w * 0.5, h * 0.5},  Point{w * 0.2, h * 0.28}};
  rounded_polygon(cr, chevron, w * 0.04);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, h * 0.1, 0, h * 0.5);
  stop(fill, 0.0, hex(0xfff2c8));
  stop(fill, 1.0, k_amber);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  return canvas.to_image();
}

}  // namespace tessarine::pictures::art
