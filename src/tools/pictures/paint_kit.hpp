// The shared means of the game's art: the palette every picture draws from, deterministic random
// numbers and noise, the triangle geometry of the floor, soft glows, hand-drawn strokes and a few
// pixel passes (blur, grain). Keeping them in one place is what gives the pictures one look.
// Build host; everything here is free of shared mutable state.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "canvas.hpp"

namespace tessarine::pictures::kit {

// ---- Colour ------------------------------------------------------------------------------------

// An sRGB colour, channels in [0, 1].
struct Rgb {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
};

// The colour of a 0xRRGGBB number.
constexpr Rgb hex(std::uint32_t value) {
  return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

// a + (b - a) * t, channel by channel.
[[nodiscard]] Rgb mix(Rgb a, Rgb b, double t);
// Each channel times `k`, held within [0, 1].
[[nodiscard]] Rgb shade(Rgb c, double k);
// Sets the cairo source to a colour.
void source(cairo_t* cr, Rgb c, double alpha = 1.0);
// Adds a colour stop to a gradient.
void stop(cairo_pattern_t* pattern, double offset, Rgb c, double alpha = 1.0);

// The palette: one look for the whole game.
namespace palette {
// Night sky and snow of the surface.
inline constexpr Rgb k_night = hex(0x121a26);
inline constexpr Rgb k_dusk = hex(0x2b3a52);
inline constexpr Rgb k_haze = hex(0x5d7291);
inline constexpr Rgb k_snow = hex(0xe9eff6);
inline constexpr Rgb k_snow_shade = hex(0x9fb2c9);
// The blue-grey steel of the scaffold.
inline constexpr Rgb k_steel_dark = hex(0x2e3a4a);
inline constexpr Rgb k_steel = hex(0x56687e);
inline constexpr Rgb k_steel_light = hex(0x92a6bd);
// The teal rock of the shallow levels.
inline constexpr Rgb k_teal_dark = hex(0x0f2f33);
inline constexpr Rgb k_teal = hex(0x24676a);
inline constexpr Rgb k_teal_light = hex(0x5fb5aa);
// The amber-lit underground.
inline constexpr Rgb k_earth_dark = hex(0x1c130e);
inline constexpr Rgb k_earth = hex(0x4a3323);
inline constexpr Rgb k_amber = hex(0xf0a23a);
inline constexpr Rgb k_amber_light = hex(0xffd27a);
// The red-glowing deep.
inline constexpr Rgb k_basalt = hex(0x1b0f10);
inline constexpr Rgb k_basalt_light = hex(0x45302f);
inline constexpr Rgb k_ember = hex(0xc02a12);
inline constexpr Rgb k_magma = hex(0xff6a1e);
// The robot's light (the window icon's dot) and the robot's shell.
inline constexpr Rgb k_robot_light = hex(0xee8c30);
inline constexpr Rgb k_shell = hex(0xdfe4ea);
inline constexpr Rgb k_visor = hex(0x1a2230);
// Signals: scans green, detections purple, use light blue, locations yellow, power cyan.
inline constexpr Rgb k_scan = hex(0x5cf08a);
inline constexpr Rgb k_detect = hex(0xb070ff);
inline constexpr Rgb k_use = hex(0x7fd4ff);
inline constexpr Rgb k_location = hex(0xffd84a);
inline constexpr Rgb k_power = hex(0x3fe6e0);
// Interface white and its soft shadow.
inline constexpr Rgb k_white = hex(0xffffff);
}  // namespace palette

// ---- Randomness and noise ----------------------------------------------------------------------

// Deterministic random numbers (SplitMix64): the same seed paints the same picture.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // Uniform in [0, 1).
  double uniform();
  // Uniform in [low, high).
  double range(double low, double high);
  // Uniform in 0 .. n - 1.
  int below(int n);

 private:
  std::uint64_t state_;
};

// Smooth noise in about [-1, 1].
[[nodiscard]] double noise(double x, double y, int seed);
// Fractal sum of `octaves` noises, each twice as fine and half as strong.
[[nodiscard]] double fbm(double x, double y, int octaves, int seed);
// Ridged fractal noise in [0, 1]: sharp crests, for rock and cracks.
[[nodiscard]] double ridged(double x, double y, int octaves, int seed);
// A hash of integer coordinates in [0, 1).
[[nodiscard]] double hash01(std::int64_t x, std::int64_t y, std::uint32_t seed);

// A noise field sampled every `step` pixels and interpolated between, for large pictures.
class NoiseGrid {
 public:
  template <typename F>
  NoiseGrid(int width, int height, int step, F&& field);
  // The interpolated value at pixel (x, y).
  [[nodiscard]] float at(double x, double y) const;
  // The values along row y at every sample column, for a fast walk along the row with
  // `along_row`.
  void row(double y, std::vector<float>& out) const;
  // The interpolated value at pixel x of a row given by `row`.
  [[nodiscard]] float along_row(const std::vector<float>& row, double x) const;

 private:
  int step_;
  int columns_;
  int rows_;
  std::vector<float> values_;
};

template <typename F>
NoiseGrid::NoiseGrid(int width, int height, int step, F&& field)
    : step_(step), columns_(width / step + 2), rows_(height / step + 2) {
  values_.resize(static_cast<std::size_t>(columns_) * rows_);
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      values_[static_cast<std::size_t>(r) * columns_ + c] =
          static_cast<float>(field(static_cast<double>(c) * step, static_cast<double>(r) * step));
    }
  }
}

// ---- The floor's geometry (world units) --------------------------------------------------------

// Half a tile's width and the height of a row of tiles.
inline constexpr double k_half_tile = 0.635;
inline constexpr double k_row = 0.83;

// A 2-D point.
struct Point {
  double x = 0.0;
  double y = 0.0;
};

// Which way a tile triangle points.
enum class Tip : bool { down, up };

// The corners of the tile triangle at the origin: base at y = 0 for a point-up tile, top edge at
// y = k_row for a point-down one; `inset` pulls the corners towards the centre.
[[nodiscard]] std::array<Point, 3> tile_corners(Tip tip, double inset = 0.0);
// The centre of the tile's inscribed circle.
[[nodiscard]] Point tile_centre(Tip tip);
// Adds a closed polygon to the path.
void polygon(cairo_t* cr, std::span<const Point> points);
// Adds a polygon with rounded corners of `radius` to the path.
void rounded_polygon(cairo_t* cr, std::span<const Point> points, double radius);
// Adds an ellipse to the path.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);

// ---- Light and strokes -------------------------------------------------------------------------

// A soft round glow: full colour at the centre fading to nothing at `radius`.
void glow(cairo_t* cr, double x, double y, double radius, Rgb colour, double alpha);
// The same stretched to an ellipse.
void glow_ellipse(cairo_t* cr, double x, double y, double rx, double ry, Rgb colour, double alpha);

// Fades everything painted so far towards the horizontal line y = `gone`: kept whole on the far
// side of y = `full`, nothing left beyond `gone` (user units, either way up). Keeps a light that
// reaches past its cell's edge from ending in a hard line there.
void fade_towards(cairo_t* cr, double full, double gone);

// A hand-drawn stroke through `points`: a ribbon that swells in the middle and tapers at both
// ends, with a slight tremor, filled with the current source.
void hand_stroke(cairo_t* cr, std::span<const Point> points, double width, Random& random,
                 double tremor);
// Points along a cubic Bézier curve.
[[nodiscard]] std::vector<Point> bezier(Point a, Point b, Point c, Point d, int count);

// ---- Pixel passes ------------------------------------------------------------------------------

// Blurs the canvas's pixels (three box passes, close to a gaussian of `radius` pixels).
void blur(Canvas& canvas, double radius);
// Multiplies the colour of every pixel by 1 + amount * (grain - 0.5), keeping alpha: a fine
// per-pixel texture that hides banding and block edges.
void grain(Canvas& canvas, double amount, std::uint32_t seed);

}  // namespace tessarine::pictures::kit
