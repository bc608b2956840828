// Building blocks of the large painted pictures (backdrops, the facility, the ending): noisy
// ridges and cave walls, soft light shafts, lattice girders, lamps, and the finishing pass that
// gives a painted surface its grain. Build host; no shared state.
#pragma once

#include <cairo.h>

#include <functional>
#include <vector>

#include "canvas.hpp"
#include "paint_kit.hpp"

namespace tessarine::pictures::scenery {

using kit::Point;
using kit::Rgb;

// A horizontal ridge line from x0 to x1: y = base - amplitude * (fractal noise in about 0..1),
// features about `scale` pixels wide; y grows downwards as on the canvas.
[[nodiscard]] std::vector<Point> ridge(double x0, double x1, double base, double amplitude,
                                       double scale, int seed, int steps = 400);
// A mountain line: like a ridge, but with sharp crests (ridged noise).
[[nodiscard]] std::vector<Point> peaks(double x0, double x1, double base, double amplitude,
                                       double scale, int seed, int steps = 600);
// A vertical wall edge from y0 to y1: x = base + amplitude * (fractal noise in about -0.5..0.5).
[[nodiscard]] std::vector<Point> wall(double y0, double y1, double base, double amplitude,
                                      double scale, int seed, int steps = 400);

// Adds the region below a ridge down to `bottom` to the path.
void below(cairo_t* cr, const std::vector<Point>& line, double bottom);
// Adds the region above a ridge up to `top` to the path.
void above(cairo_t* cr, const std::vector<Point>& line, double top);

// Fills the current path with a vertical gradient from `top_colour` at y0 to `bottom_colour` at
// y1.
void fill_vertical(cairo_t* cr, double y0, Rgb top_colour, double y1, Rgb bottom_colour,
                   double alpha = 1.0);

// A soft beam of light from (x0, y0) to (x1, y1), `width` wide at its far end, fading out.
void light_shaft(cairo_t* cr, Point from, Point to, double start_width, double end_width,
                 Rgb colour, double alpha);

// A glowing lamp: a bright core in a wide halo.
void lamp(cairo_t* cr, double x, double y, double radius, Rgb colour, double strength);

// A lattice girder between two points: two chords with zigzag bracing, `depth` apart.
void girder(cairo_t* cr, Point a, Point b, double depth, double chord_width, double brace_width);

// Dust or snow motes: `count` soft dots in a rectangle, brighter inside `light` (may be empty).
void motes(cairo_t* cr, double x0, double y0, double x1, double y1, int count, Rgb colour,
           double max_alpha, double max_radius, std::uint64_t seed);

// Paints a soft layer: `paint` draws at 1/`reduce` of the canvas's size onto a small canvas
// (its matrix already scaled, so `paint` uses the big canvas's coordinates), which is blurred
// by `blur` big-canvas pixels and laid over the big canvas. Cheap soft light, haze and glows.
template <typename F>
void soft_layer(Canvas& canvas, int reduce, double blur_radius, F&& paint) {
  Canvas small((canvas.width() + reduce - 1) / reduce, (canvas.height() + reduce - 1) / reduce);
  cairo_scale(small.cr(), 1.0 / reduce, 1.0 / reduce);
  paint(small.cr());
  kit::blur(small, blur_radius / reduce);
  cairo_t* cr = canvas.cr();
  cairo_save(cr);
  cairo_scale(cr, reduce, reduce);
  cairo_set_source_surface(cr, small.surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Snow on a ridge: a cap under the crest everywhere, deeper on the slopes that face the light
// (rising to the right, with the light from the top left).
void ridge_snow(cairo_t* cr, const std::vector<Point>& line, double cap, double lit_depth,
                Rgb colour, double alpha);

// Moonlight on the slopes of a mountain line that face the light (rising to the right, the
// light from the top left): a band along the crest line and across it into the mountain, at most
// `depth` deep where the range faces the light fully and narrower where it turns away, the way
// the range runs taken over a stretch of it so that small notches neither break the band nor
// hang it down in tongues, its width wandering along the range (noise of `scale` pixels), and
// fading from `alpha` at the crest line to nothing at its inner edge.
void lit_slopes(cairo_t* cr, const std::vector<Point>& line, double depth, double scale, Rgb colour,
                double alpha, int seed);

// How a layer of rock is coloured.
struct RockStyle {
  Rgb colour;  // the rock's face
  Rgb rim;     // the edges that face the light (the top left)
  double rim_strength = 0.6;
  Rgb bounce;  // the edges that face away, lit faintly by the cave's own light
  double bounce_strength = 0.2;
  double strata = 0.12;  // strength of the layered banding in the rock
  Rgb vein;              // glowing veins through the rock (the deep's heat)
  double vein_strength = 0.0;
  // Broken blocks across the rock's face, each flat face shaded by the way it faces the light
  // with dark joints between them, and their size in pixels of a picture 3840 wide: without
  // them the face is one flat tone inside its lit edges, which reads as smoke.
  double relief = 0.0;
  double relief_scale = 240.0;
  int seed = 0;
};

// Lays a layer of rock over the canvas where `field` (in canvas pixels) is positive: the rock's
// edge is where it crosses zero, its face darkens away from the edge, and the edges are lit by
// the direction they face. `field` is sampled every `step` pixels and interpolated.
void rock_layer(Canvas& canvas, int step, const std::function<double(double, double)>& field,
                const RockStyle& style);

// `small` enlarged to `width` x `height` with bilinear filtering, with a fine per-pixel grain of
// strength `grain` on its colours: large painted pictures are painted at half their size, where
// the detail a screen can show is, and enlarged.
[[nodiscard]] Image upscale(const Image& small, std::uint32_t width, std::uint32_t height,
                            double grain, std::uint32_t seed);

// Adds to every pixel of an opaque picture a noise of one step of the block format's 5- and 6-bit
// colour ends, so that a slow gradient compresses to a fine grain rather than to bands.
void dither_for_blocks(Image& image, std::uint32_t seed);

// One scaffold tower of the facility standing on `base` and reaching up to `top`: four legs
// narrowing upwards, cross-braced, with platforms, lit windows and a warning light on top, lit
// from the top left.
void scaffold_tower(cairo_t* cr, double cx, double base, double top, double half_width,
                    kit::Random& random, Rgb steel, Rgb rim);

// The finishing pass over an opaque picture: a large-scale mottling of brightness (strength
// `mottle`), a fine grain (strength `grain`) and a darkening towards the left and right edges
// (strength `vignette`).
void finish(Canvas& canvas, double mottle, double grain, double vignette, int seed);

}  // namespace tessarine::pictures::scenery
