// Building blocks of the large painted pictures. Build host.
#include "scenery.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessarine::pictures::scenery {
namespace {

// Builds the outlines, lights and surfaces of large pictures, in canvas coordinates where y grows
// downwards. Outlines are lists of points that below and above turn into closed cairo paths, which
// a later fill or clip uses up. The cairo helpers leave changes such as the source or line width
// behind in the context unless they save it. The pixel passes work straight on canvas or image
// rows in parallel; their noise depends on position and seed, not on the order of the rows, so the
// split into tasks does not change the result.
constexpr double k_pi = std::numbers::pi;

}  // namespace

// Samples both ends, so there are steps + 1 points: 0 to 100 in 4 steps gives x = 0, 25, 50, 75
// and 100. steps must be above zero. The 0.5 shifts the signed noise so that the line lies mostly
// above base, which means a smaller y.
std::vector<Point> ridge(double x0, double x1, double base, double amplitude, double scale,
                         int seed, int steps) {
  std::vector<Point> line;
  line.reserve(static_cast<std::size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    const double x = x0 + (x1 - x0) * i / steps;
    const double n = 0.5 + kit::fbm(x / scale, seed * 0.31, 6, seed);
    line.push_back({x, base - amplitude * n});
  }
  return line;
}

std::vector<Point> peaks(double x0, double x1, double base, double amplitude, double scale,
                         int seed, int steps) {
  std::vector<Point> line;
  line.reserve(static_cast<std::size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    const double x = x0 + (x1 - x0) * i / steps;
    const double crest = kit::ridged(x / scale, seed * 0.29, 5, seed);
    const double swell = 0.5 + 0.5 * kit::noise(x / (scale * 3.0), seed * 0.7, seed + 5);
    line.push_back(
        {x, base - amplitude * (0.15 + 0.85 * std::pow(crest, 1.6)) * (0.35 + 0.65 * swell)});
  }
  return line;
}

// The upright counterpart of ridge, with y as the running coordinate. The noise is used without a
// shift, so the edge strays to both sides of base.
std::vector<Point> wall(double y0, double y1, double base, double amplitude, double scale, int seed,
                        int steps) {
  std::vector<Point> edge;
  edge.reserve(static_cast<std::size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    const double y = y0 + (y1 - y0) * i / steps;
    const double n = kit::fbm(seed * 0.37, y / scale, 6, seed);
    edge.push_back({base + amplitude * n, y});
  }
  return edge;
}

// Only adds to the path, and the new sub-path keeps it apart from shapes already there; the caller
// fills or clips. The line must not be empty, since its first and last points place the upright
// sides.
void below(cairo_t* cr, const std::vector<Point>& line, double bottom) {
  cairo_new_sub_path(cr);
  cairo_move_to(cr, line.front().x, bottom);
  for (const Point& p : line) cairo_line_to(cr, p.x, p.y);
  cairo_line_to(cr, line.back().x, bottom);
  cairo_close_path(cr);
}

// Walks the same way as below; the closing height, here meant to lie over the line, decides which
// side is enclosed.
void above(cairo_t* cr, const std::vector<Point>& line, double top) {
  cairo_new_sub_path(cr);
  cairo_move_to(cr, line.front().x, top);
  for (const Point& p : line) cairo_line_to(cr, p.x, p.y);
  cairo_line_to(cr, line.back().x, top);
  cairo_close_path(cr);
}

// Fills and uses up the current path. Beyond y0 and y1 cairo repeats the end colours of a linear
// gradient, so the shape may reach past them. cairo_set_source holds its own reference, which is
// why the pattern can be released here.
void fill_vertical(cairo_t* cr, double y0, Rgb top_colour, double y1, Rgb bottom_colour,
                   double alpha) {
  cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y0, 0, y1);
  kit::stop(pattern, 0.0, top_colour, alpha);
  kit::stop(pattern, 1.0, bottom_colour, alpha);
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

// The two ends must differ, because the sideways unit vector is divided by their distance.
void light_shaft(cairo_t* cr, Point from, Point to, double start_width, double end_width,
                 Rgb colour, double alpha) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double length = std::hypot(dx, dy);
  const double nx = -dy / length;
  const double ny = dx / length;
  // Several widths on top of each other give a soft edge.
  for (int i = 0; i < 6; ++i) {
    // The widths run from 1.0 down to 0.25 of the full one, so the core lies under six layers and
    // the rim under one. At an alpha of 0.6 each layer starts at 0.1, and the core reaches 1 -
    // 0.9^6, about 0.47.
    const double k = 1.0 - i * 0.15;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
    kit::stop(pattern, 0.0, colour, alpha / 6);
    kit::stop(pattern, 0.6, colour, alpha / 12);
    kit::stop(pattern, 1.0, colour, 0.0);
    cairo_set_source(cr, pattern);
    cairo_move_to(cr, from.x + nx * start_width * 0.5 * k, from.y + ny * start_width * 0.5 * k);
    cairo_line_to(cr, to.x + nx * end_width * 0.5 * k, to.y + ny * end_width * 0.5 * k);
    cairo_line_to(cr, to.x - nx * end_width * 0.5 * k, to.y - ny * end_width * 0.5 * k);
    cairo_line_to(cr, from.x - nx * start_width * 0.5 * k, from.y - ny * start_width * 0.5 * k);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
  }
}

// Paints from the widest halo inwards so that the pale core ends on top. A radius of 2 gives glows
// reaching 28, 10 and 3.6 units around a disc of 1.2. The disc's alpha is capped at 1, while the
// glows take the strength as given.
void lamp(cairo_t* cr, double x, double y, double radius, Rgb colour, double strength) {
  kit::glow(cr, x, y, radius * 14, colour, 0.18 * strength);
  kit::glow(cr, x, y, radius * 5, colour, 0.45 * strength);
  kit::glow(cr, x, y, radius * 1.8, kit::mix(colour, kit::palette::k_white, 0.5), strength);
  kit::source(cr, kit::mix(colour, kit::palette::k_white, 0.75), std::min(strength, 1.0));
  cairo_arc(cr, x, y, radius * 0.6, 0, 2 * k_pi);
  cairo_fill(cr);
}

// Draws with the caller's current source. The offset is half the depth to each side, so the
// chords' centre lines lie depth apart. The end points must differ and depth must be above zero.
void girder(cairo_t* cr, Point a, Point b, double depth, double chord_width, double brace_width) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  const double nx = -dy / length * depth * 0.5;
  const double ny = dx / length * depth * 0.5;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_set_line_width(cr, chord_width);
  cairo_move_to(cr, a.x + nx, a.y + ny);
  cairo_line_to(cr, b.x + nx, b.y + ny);
  cairo_move_to(cr, a.x - nx, a.y - ny);
  cairo_line_to(cr, b.x - nx, b.y - ny);
  cairo_stroke(cr);
  // Panels are about as long as the girder is deep: a length of 100 and a depth of 14 give 7
  // panels of 14.3. Short girders still get one.
  const int panels = std::max(1, static_cast<int>(length / depth));
  cairo_set_line_width(cr, brace_width);
  for (int i = 0; i < panels; ++i) {
    const double t0 = static_cast<double>(i) / panels;
    const double t1 = static_cast<double>(i + 1) / panels;
    // Swapping sides each time makes a brace start where the one before it ended, which gives a
    // continuous zigzag.
    const double side = i % 2 == 0 ? 1.0 : -1.0;
    cairo_move_to(cr, a.x + dx * t0 + nx * side, a.y + dy * t0 + ny * side);
    cairo_line_to(cr, a.x + dx * t1 - nx * side, a.y + dy * t1 - ny * side);
  }
  cairo_stroke(cr);
}

// Four numbers are drawn for each mote in a fixed order, so adding or moving a draw changes the
// motes that follow.
void motes(cairo_t* cr, double x0, double y0, double x1, double y1, int count, Rgb colour,
           double max_alpha, double max_radius, std::uint64_t seed) {
  kit::Random random(seed);
  for (int i = 0; i < count; ++i) {
    const double x = random.range(x0, x1);
    const double y = random.range(y0, y1);
    // Squaring favours small motes: a draw of 0.5 gives 0.4 of max_radius. The sizes run from 0.15
    // to 1.15 of it.
    const double r = max_radius * std::pow(random.uniform(), 2.0) + max_radius * 0.15;
    const double a = max_alpha * random.range(0.2, 1.0);
    kit::glow(cr, x, y, r * 2.5, colour, a * 0.5);
    kit::source(cr, colour, a);
    cairo_arc(cr, x, y, r * 0.5, 0, 2 * k_pi);
    cairo_fill(cr);
  }
}

void ridge_snow(cairo_t* cr, const std::vector<Point>& line, double cap, double lit_depth,
                Rgb colour, double alpha) {
  const std::size_t n = line.size();
  std::vector<double> depth(n, cap);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    // The slope across both neighbours, so consecutive points need different x values. With y
    // downwards, a crest rising to the right has a negative slope and faces the light at the left;
    // a rise of 1 in 3 earns half of lit_depth, and 2 in 3 all of it.
    const double slope = (line[i + 1].y - line[i - 1].y) / (line[i + 1].x - line[i - 1].x);
    depth[i] = cap + lit_depth * std::clamp(-slope * 1.5, 0.0, 1.0);
  }
  // Smoothed, so the snow line flows rather than steps.
  for (int pass = 0; pass < 24; ++pass) {
    std::vector<double> smooth = depth;
    // Reads one array and writes the other, so a pass never mixes in values it has already
    // smoothed. The two end points keep their depth.
    for (std::size_t i = 1; i + 1 < n; ++i)
      smooth[i] = (depth[i - 1] + depth[i] * 2 + depth[i + 1]) / 4;
    depth.swap(smooth);
  }
  cairo_new_sub_path(cr);
  for (std::size_t i = 0; i < n; ++i) cairo_line_to(cr, line[i].x, line[i].y);
  // Goes back under the crest from right to left; the test before the decrement lets an unsigned
  // index stop after 0. The wobble is at most a fifth of the depth, so the lower edge stays under
  // the crest.
  for (std::size_t i = n; i-- > 0;) {
    const double wobble = std::sin(line[i].x * 0.013) * depth[i] * 0.2;
    cairo_line_to(cr, line[i].x, line[i].y + depth[i] + wobble);
  }
  cairo_close_path(cr);
  kit::source(cr, colour, alpha);
  cairo_fill(cr);
}

// Finds the direction of the crest, turns it into a band width at each point, and paints the band
// as a mesh gradient clipped to the mountain. The points should run from left to right at even
// spacing: the spacing is taken from the first pair, and reversed points would push the band up,
// out of the rock. depth must be above zero.
void lit_slopes(cairo_t* cr, const std::vector<Point>& line, double depth, double scale, Rgb colour,
                double alpha, int seed) {
  const std::size_t n = line.size();
  if (n < 3) return;
  const double spacing = std::abs(line[1].x - line[0].x);
  // The way the range runs at each point, taken over a stretch of it either side, so the small
  // notches of the crest line neither turn the light off and on nor tilt the band.
  const auto reach = static_cast<std::size_t>(std::max(1.0, scale * 0.08 / spacing));
  std::vector<Point> way(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The window is cut short at both ends of the line. Testing before subtracting keeps the
    // unsigned index from wrapping below zero.
    const Point a = line[i > reach ? i - reach : 0];
    const Point b = line[std::min(n - 1, i + reach)];
    const double length = std::max(std::hypot(b.x - a.x, b.y - a.y), 1e-9);
    way[i] = {(b.x - a.x) / length, (b.y - a.y) / length};
  }
  std::vector<double> width(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double slope = way[i].y / std::max(std::abs(way[i].x), 1e-9);
    const double facing = std::clamp(-slope * 1.5, 0.0, 1.0);
    const double wander = 0.3 + 0.7 * (0.5 + 0.5 * kit::noise(line[i].x / scale, 0.5, seed));
    width[i] = depth * facing * wander;
  }
  // The number of passes grows with reach, so a finely sampled line is smoothed over more points:
  // a reach of 10 gives 28 passes.
  for (std::size_t pass = 0; pass < reach * 2 + 8; ++pass) {
    std::vector<double> smooth = width;
    for (std::size_t i = 1; i + 1 < n; ++i)
      smooth[i] = (width[i - 1] + width[i] * 2 + width[i + 1]) / 4;
    width.swap(smooth);
  }
  // The band's lower edge: the crest line moved into the mountain across the way the range
  // runs there, so the light lies along each slope as deep as the slope is lit.
  std::vector<Point> inner(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The direction turned by a quarter: along a level crest it points straight down, and on a
    // slope rising to the right it leans to the right, into the rock.
    inner[i] = {line[i].x - way[i].y * width[i], line[i].y + way[i].x * width[i]};
  }
  // Each stretch of the band is a patch whose colour fades from the crest down; a thin band is
  // also a faint one, so the light thins away rather than ending at an edge.
  cairo_pattern_t* mesh = cairo_pattern_create_mesh();
  // Full alpha is reached at 30% of the depth. With a depth of 100, a width of 15 gets half of it.
  const auto strength = [&](double w) { return alpha * std::min(1.0, w / (depth * 0.3)); };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (width[i] < 0.25 && width[i + 1] < 0.25) continue;
    cairo_mesh_pattern_begin_patch(mesh);
    cairo_mesh_pattern_move_to(mesh, line[i].x, line[i].y);
    cairo_mesh_pattern_line_to(mesh, line[i + 1].x, line[i + 1].y);
    cairo_mesh_pattern_line_to(mesh, inner[i + 1].x, inner[i + 1].y);
    cairo_mesh_pattern_line_to(mesh, inner[i].x, inner[i].y);
    // Corner colours are numbered in the order the path visits them: 0 and 1 lie on the crest, 2
    // and 3 on the inner edge, where the light is gone. cairo closes the fourth side itself.
    cairo_mesh_pattern_set_corner_color_rgba(mesh, 0, colour.r, colour.g, colour.b,
                                             strength(width[i]));
    cairo_mesh_pattern_set_corner_color_rgba(mesh, 1, colour.r, colour.g, colour.b,
                                             strength(width[i + 1]));
    cairo_mesh_pattern_set_corner_color_rgba(mesh, 2, colour.r, colour.g, colour.b, 0.0);
    cairo_mesh_pattern_set_corner_color_rgba(mesh, 3, colour.r, colour.g, colour.b, 0.0);
    cairo_mesh_pattern_end_patch(mesh);
  }
  // Only on the mountain: the band never shows above its crest line.
  cairo_save(cr);
  // cairo_save does not set the path aside, so leftovers of an earlier path would otherwise widen
  // the clip.
  cairo_new_path(cr);
  below(cr, line, std::ranges::max(line, {}, &Point::y).y + depth * 2);
  cairo_clip(cr);
  cairo_set_source(cr, mesh);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(mesh);
}

// Paints rock where the field is positive, with its edge at zero. Dividing the field by its
// gradient estimates the distance to that edge in pixels, and antialiasing, rim light and
// darkening inwards are built on this distance. The noise grids are filled before the parallel
// loop and only read inside it.
void rock_layer(Canvas& canvas, int step, const std::function<double(double, double)>& field,
                const RockStyle& style) {
  const int w = canvas.width();
  const int h = canvas.height();
  // Feature sizes are set for a picture 3840 pixels wide and scaled with the canvas.
  const double u = w / 3840.0;
  const kit::NoiseGrid grid(w, h, step, field);
  // The strata: noise stretched far wider than tall, its height shifted by a slower noise so that
  // the beds bend.
  const kit::NoiseGrid bands(w, h, 16, [&](double x, double y) {
    return kit::fbm(x / (2400.0 * u),
                    y / (90.0 * u) + kit::noise(x / (900.0 * u), y / (900.0 * u), style.seed) * 3.0,
                    3, style.seed + 1);
  });
  // The relief: the rock broken into blocks, wider than tall as bedded rock breaks, their
  // outlines bent by noise. Each block is a flat face turned its own way; the shade is how much
  // it turns towards the light, darkened along the joints between blocks.
  const bool relieved = style.relief > 0.0;
  const auto blocks = [&](double x, double y) {
    const double s = style.relief_scale * u;
    const double bend = s * 0.35;
    const double bx = (x + bend * kit::fbm(x / s, y / s, 3, style.seed + 3)) / s;
    const double by = (y + bend * kit::fbm(x / s, y / s, 3, style.seed + 4)) / (s * 0.45);
    const double cx = std::floor(bx);
    const double cy = std::floor(by);
    double nearest = 1e9;
    double second = 1e9;
    double turn = 0.0;
    // Each lattice cell owns one point placed by hash. The point nearest to a pixel may belong to
    // a neighbouring cell, so the surrounding cells are searched as well.
    for (int j = -1; j <= 1; ++j) {
      for (int i = -1; i <= 1; ++i) {
        const auto ix = static_cast<std::int64_t>(cx) + i;
        const auto iy = static_cast<std::int64_t>(cy) + j;
        const auto seed = static_cast<std::uint32_t>(style.seed);
        const double px = static_cast<double>(ix) + kit::hash01(ix, iy, seed);
        const double py = static_cast<double>(iy) + kit::hash01(ix, iy, seed + 1);
        const double d = std::hypot(bx - px, by - py);
        // Keeps the two smallest distances. For 0.6, 0.4 and 0.5 in turn, the first becomes second
        // when 0.4 arrives, and 0.5 then replaces it. Their difference is zero on the border
        // between two blocks.
        if (d < nearest) {
          second = nearest;
          nearest = d;
          // The face's tilt: towards the light (the top left) lights it.
          turn = (kit::hash01(ix, iy, seed + 2) - 0.5) + (kit::hash01(ix, iy, seed + 3) - 0.5);
        } else if (d < second) {
          second = d;
        }
      }
    }
    // Joints are fine cracks, deeper in some places than others; the faces are weathered, so
    // each carries broad mottling across it.
    const double joint = std::clamp((second - nearest) / 0.05, 0.0, 1.0);
    const double deep = 0.5 + 0.5 * kit::noise(x / (s * 0.8), y / (s * 0.8), style.seed + 5);
    const double weathered = kit::fbm(x / (s * 0.7), y / (s * 0.5), 4, style.seed + 6);
    return 0.8 * turn + 0.7 * weathered - (1.0 - joint) * deep * 0.9;
  };
  // With relief off the grid shrinks to the smallest size and its noise is not computed; the pixel
  // loop then does not read it.
  const kit::NoiseGrid relief(relieved ? w : 1, relieved ? h : 1, 2,
                              [&](double x, double y) { return relieved ? blocks(x, y) : 0.0; });
  const bool veined = style.vein_strength > 0.0;
  const kit::NoiseGrid veins(veined ? w : 1, veined ? h : 1, 6, [&](double x, double y) {
    const double v = kit::ridged(x / (520.0 * u), y / (520.0 * u), 4, style.seed + 2);
    // The high power leaves thin lines: a ridge value of 0.9 keeps about 0.35, and 0.5 keeps only
    // 0.001.
    return std::pow(v, 10.0);
  });
  // The light comes from the top left: in canvas terms, from -x and -y.
  const double lx = -0.7071;
  const double ly = -0.7071;
  canvas.flush();
  tbb::parallel_for(tbb::blocked_range<int>(0, h), [&](const tbb::blocked_range<int>& rows) {
    // Row buffers belong to one task and are reused from row to row, so tasks share no scratch
    // memory.
    std::vector<float> here;
    std::vector<float> up;
    std::vector<float> down;
    std::vector<float> band;
    std::vector<float> vein;
    std::vector<float> relief_row;
    for (int y = rows.begin(); y < rows.end(); ++y) {
      std::uint32_t* row = canvas.row(y);
      grid.row(y, here);
      grid.row(y - step * 0.5, up);
      grid.row(y + step * 0.5, down);
      bands.row(y, band);
      if (veined) veins.row(y, vein);
      if (relieved) relief.row(y, relief_row);
      for (int x = 0; x < w; ++x) {
        const double f = grid.along_row(here, x);
        // Leaves pixels clearly outside the rock before the costlier gradient is worked out.
        if (f < -0.02) continue;
        // Coverage over about two pixels of the field's change.
        const double gx =
            (grid.along_row(here, x + step * 0.5) - grid.along_row(here, x - step * 0.5)) / step;
        const double gy = (grid.along_row(down, x) - grid.along_row(up, x)) / step;
        // The lower bound avoids dividing by zero where the field is flat; positive values there
        // count as far inside the rock.
        const double slope = std::max(std::sqrt(gx * gx + gy * gy), 1e-6);
        // A pixel on the edge gets 0.5; 0.75 pixels inwards gives 1 and 0.75 outwards gives 0.
        const double coverage = std::clamp(f / slope / 1.5 + 0.5, 0.0, 1.0);
        if (coverage <= 0.0) continue;
        // The edge's outward direction is down the field's slope.
        const double facing = (-gx * lx - gy * ly) / slope;
        const double depth = std::clamp(f / slope / (60.0 * u), 0.0, 1.0);  // into the rock
        // Edge light dies away quickly: 10 pixels in, on a canvas 3840 wide, depth is 1/6 and the
        // factor is about 0.37.
        const double edge = std::exp(-depth * 6.0);
        double k = 1.0 - 0.45 * depth + style.strata * bands.along_row(band, x);
        if (relieved) {
          // Relief fades out near the edge, so it does not break up the rim light.
          k += style.relief * std::clamp(relief.along_row(relief_row, x), -1.0F, 1.0F) *
               (1.0 - edge);
        }
        k += edge * (facing > 0 ? style.rim_strength * facing : 0.0);
        const double bounce = edge * (facing < 0 ? -facing * style.bounce_strength : 0.0);
        const double heat = veined ? style.vein_strength * veins.along_row(vein, x) : 0.0;
        const double lit = edge * std::max(facing, 0.0) * 0.3;
        const double r = std::clamp(
            style.colour.r * k + style.bounce.r * bounce + style.rim.r * lit + style.vein.r * heat,
            0.0, 1.0);
        const double g = std::clamp(
            style.colour.g * k + style.bounce.g * bounce + style.rim.g * lit + style.vein.g * heat,
            0.0, 1.0);
        const double b = std::clamp(
            style.colour.b * k + style.bounce.b * bounce + style.rim.b * lit + style.vein.b * heat,
            0.0, 1.0);
        const std::uint32_t p = row[x];
        const auto blend = [&](double c, int shift) {
          const double under = static_cast<double>(p >> shift & 0xFF);
          return static_cast<std::uint32_t>(std::lround(under + (c * 255.0 - under) * coverage));
        };
        // The pixel is written opaque whatever its coverage, so the layer belongs over a
        // background that is already opaque.
        row[x] = 0xFF000000U | blend(r, 16) << 16 | blend(g, 8) << 8 | blend(b, 0);
      }
    }
  });
  canvas.mark_dirty();
}

// Bilinear enlargement in integer arithmetic, with grain applied in the same step. Both images
// need at least one pixel each way.
Image upscale(const Image& small, std::uint32_t width, std::uint32_t height, double grain,
              std::uint32_t seed) {
  Image big(width, height);
  // Source columns and weights (in 1/256) for every output column, and likewise for rows.
  struct Tap {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t weight = 0;  // of the second
  };
  const auto taps = [](std::uint32_t out, std::uint32_t in) {
    std::vector<Tap> result(out);
    const double scale = static_cast<double>(in) / out;
    for (std::uint32_t i = 0; i < out; ++i) {
      // Lines up pixel centres rather than corners. From 2 to 4 columns the positions are -0.25,
      // 0.25, 0.75 and 1.25, and the clamp turns the outer two into 0 and 1.
      const double f = std::clamp((i + 0.5) * scale - 0.5, 0.0, in - 1.0);
      const auto first = static_cast<std::uint32_t>(f);
      result[i] = {first, std::min(first + 1, in - 1),
                   static_cast<std::uint32_t>(std::lround((f - first) * 256.0))};
    }
    return result;
  };
  const std::vector<Tap> columns = taps(width, small.width);
  const std::vector<Tap> rows = taps(height, small.height);
  const auto grain_scale = static_cast<std::uint32_t>(std::lround(grain * 256.0));
  tbb::parallel_for(
      tbb::blocked_range<std::uint32_t>(0, height),
      [&](const tbb::blocked_range<std::uint32_t>& range) {
        for (std::uint32_t y = range.begin(); y < range.end(); ++y) {
          const Tap& row = rows[y];
          const std::uint8_t* top = small.at(0, row.first);
          const std::uint8_t* bottom = small.at(0, row.second);
          std::uint8_t* out = big.at(0, y);
          for (std::uint32_t x = 0; x < width; ++x, out += 4) {
            const Tap& column = columns[x];
            const std::uint8_t* a = top + column.first * 4;
            const std::uint8_t* b = top + column.second * 4;
            const std::uint8_t* c = bottom + column.first * 4;
            const std::uint8_t* d = bottom + column.second * 4;
            // A hash of the pixel picks its grain: a factor around 1 in 1/256.
            std::uint32_t hash = (x * 0x9E3779B1U) ^ (y * 0x85EBCA77U) ^ (seed * 0xC2B2AE3DU);
            hash ^= hash >> 15;
            hash *= 0x2C1B3C6DU;
            hash ^= hash >> 12;
            // The subtraction may wrap below zero, but unsigned arithmetic brings the sum back
            // into range as long as the grain is small. With a grain_scale of 10, the bytes 0 and
            // 255 give 64256 and 66806 against 65536, factors of about 0.98 and 1.02.
            const std::uint32_t factor = 256 * 256 + ((hash & 0xFF) - 128) * grain_scale;
            const std::uint32_t wx = column.weight;
            const std::uint32_t wy = row.weight;
            for (int ch = 0; ch < 4; ++ch) {
              const std::uint32_t upper = a[ch] * (256 - wx) + b[ch] * wx;
              const std::uint32_t lower = c[ch] * (256 - wx) + d[ch] * wx;
              const std::uint32_t value = upper * (256 - wy) + lower * wy;  // in 1/65536
              if (ch == 3) {
                // Adding half a unit before the shift rounds to nearest. Alpha takes no grain.
                out[ch] = static_cast<std::uint8_t>((value + 32768) >> 16);
              } else {
                // The blended value needs up to 24 bits and the factor about 17, so the product
                // does not fit in 32. Grain can lift a bright channel past 255, hence the cap
                // below.
                const std::uint64_t lit = static_cast<std::uint64_t>(value) * factor;  // 1/2^32
                out[ch] = static_cast<std::uint8_t>(
                    std::min<std::uint64_t>((lit + (1ULL << 31)) >> 32, 255));
              }
            }
          }
        }
      });
  return big;
}

// Works in place and leaves alpha alone. Noise of about one quantisation step spreads the rounding
// to 5 and 6 bits over neighbouring pixels, so smooth gradients do not fall into bands.
void dither_for_blocks(Image& image, std::uint32_t seed) {
  // One step of a 5-bit channel (red, blue) and of the 6-bit one (green), in 8-bit values.
  constexpr double k_steps[3] = {255.0 / 31.0, 255.0 / 63.0, 255.0 / 31.0};
  // The noise is a tile of this many pixels a side, repeated: where the colour under it stays
  // the same along a row the compressed blocks repeat too, and the picture's frame stays small.
  constexpr std::uint32_t k_tile = 64;
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, image.height),
                    [&](const tbb::blocked_range<std::uint32_t>& rows) {
                      for (std::uint32_t y = rows.begin(); y < rows.end(); ++y) {
                        std::uint8_t* p = image.at(0, y);
                        for (std::uint32_t x = 0; x < image.width; ++x, p += 4) {
                          // Triangular noise of one step either way, the same for the three
                          // channels.
                          const std::uint32_t u = x % k_tile;
                          const std::uint32_t v = y % k_tile;
                          const double t =
                              kit::hash01(u, v, seed) + kit::hash01(u, v, seed + 1) - 1.0;
                          for (int ch = 0; ch < 3; ++ch) {
                            // At t = 0.5 a value of 100 becomes 104 in red or blue and 102 in
                            // green, because green has steps half as large.
                            const long value = std::lround(p[ch] + t * k_steps[ch]);
                            p[ch] = static_cast<std::uint8_t>(std::clamp(value, 0L, 255L));
                          }
                        }
                      }
                    });
}

// One scaffold tower: four legs narrowing upwards, cross-braced, with platforms, lit windows and
// a warning light on top; lit from the top left.
void scaffold_tower(cairo_t* cr, double cx, double base, double top, double half_width,
                    kit::Random& random, Rgb steel, Rgb rim) {
  const double top_half = half_width * 0.55;
  // The x of one side at height y: half_width at base, shrinking evenly to 55% of it at top.
  // Heights above top continue the same line, which the last brace uses. base and top must differ.
  const auto x_at = [&](double y, double side) {
    const double t = (base - y) / (base - top);
    return cx + side * (half_width + (top_half - half_width) * t);
  };
  const double storey = half_width * 1.1;
  kit::source(cr, steel);
  for (const double side : {-1.0, 1.0}) {
    girder(cr, {x_at(base, side), base}, {x_at(top, side), top}, half_width * 0.14,
           half_width * 0.05, half_width * 0.02);
  }
  kit::source(cr, steel);
  cairo_set_line_width(cr, half_width * 0.035);
  // Each storey adds two diagonals and a bar at its upper end, and one stroke paints them
  // together. With base 1000, top 0 and storeys of 220, the last starts at 120 and ends 100 above
  // top; the half-storey margin keeps the overshoot below half a storey.
  for (double y = base; y > top + storey * 0.5; y -= storey) {
    const double y2 = y - storey;
    cairo_move_to(cr, x_at(y, -1), y);
    cairo_line_to(cr, x_at(y2, 1), y2);
    cairo_move_to(cr, x_at(y, 1), y);
    cairo_line_to(cr, x_at(y2, -1), y2);
    cairo_move_to(cr, x_at(y2, -1), y2);
    cairo_line_to(cr, x_at(y2, 1), y2);
  }
  cairo_stroke(cr);
  // Platforms with a rim of snow-light along their tops.
  for (double y = base - storey * 2; y > top + storey; y -= storey * random.range(1.6, 3.0)) {
    const double w = (x_at(y, 1) - x_at(y, -1)) * random.range(0.75, 1.35);
    const double h = storey * random.range(0.35, 0.7);
    kit::source(cr, kit::shade(steel, 0.9));
    cairo_rectangle(cr, cx - w * 0.5, y - h, w, h);
    cairo_fill(cr);
    kit::source(cr, rim, 0.55);
    cairo_rectangle(cr, cx - w * 0.5, y - h, w, h * 0.12);
    cairo_fill(cr);
    kit::source(cr, rim, 0.3);
    cairo_rectangle(cr, cx - w * 0.5, y - h, w * 0.05, h);
    cairo_fill(cr);
    const int windows = static_cast<int>(w / (h * 0.8));
    for (int i = 0; i < windows; ++i) {
      // A dark window uses one draw and a lit one two, the second for its brightness.
      if (random.uniform() < 0.45) continue;
      const double wx = cx - w * 0.5 + (i + 0.5) * w / windows;
      lamp(cr, wx, y - h * 0.5, h * 0.09, kit::palette::k_amber, random.range(0.35, 0.8));
    }
  }
  lamp(cr, cx, top - half_width * 0.1, half_width * 0.045, kit::hex(0xff5a3a), 0.9);
}

// Multiplies colours by one factor made of broad mottling, fine grain and a side vignette. Alpha
// is kept.
void finish(Canvas& canvas, double mottle, double grain, double vignette, int seed) {
  const int w = canvas.width();
  const int h = canvas.height();
  const double u = w / 3840.0;
  const kit::NoiseGrid field(w, h, 24, [&](double x, double y) {
    return kit::fbm(x / (700.0 * u), y / (700.0 * u), 5, seed);
  });
  canvas.flush();
  tbb::parallel_for(tbb::blocked_range<int>(0, h), [&](const tbb::blocked_range<int>& rows) {
    std::vector<float> noise_row;
    for (int y = rows.begin(); y < rows.end(); ++y) {
      std::uint32_t* row = canvas.row(y);
      field.row(y, noise_row);
      for (int x = 0; x < w; ++x) {
        const std::uint32_t p = row[x];
        // Runs from 0 in the middle to 1 at the left border, and close to it at the right; y plays
        // no part, so the vignette darkens the sides alone. Cubed, it is still only 0.125 halfway
        // out.
        const float edge = std::abs(2.0F * static_cast<float>(x) / static_cast<float>(w) - 1.0F);
        const float k =
            1.0F + static_cast<float>(mottle) * field.along_row(noise_row, x) +
            static_cast<float>(grain) * static_cast<float>(kit::hash01(x, y, seed) - 0.5) -
            static_cast<float>(vignette) * edge * edge * edge;
        // The factor in 8.8 fixed point.
        const auto fixed = static_cast<std::uint32_t>(std::max(k, 0.0F) * 256.0F + 0.5F);
        const auto channel = [&](int shift) {
          return std::min<std::uint32_t>(((p >> shift & 0xFF) * fixed + 128) >> 8, 255);
        };
        row[x] = (p & 0xFF000000U) | channel(16) << 16 | channel(8) << 8 | channel(0);
      }
    }
  });
  canvas.mark_dirty();
}

}  // namespace tessarine::pictures::scenery
