// The shared means of the game's art. Build host.
#include "paint_kit.hpp"

#include <stb_perlin.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessarine::pictures::kit {

// Supplies painting code with colour helpers, random and noise values, cairo paths and pixel
// filters. The polygon and ellipse functions add to the current path and leave painting to the
// caller, while the glow, stroke and fade functions paint at once. Random carries state, so its
// results depend on the order of calls; the noise and hash functions depend on their arguments
// alone. blur and grain edit packed premultiplied pixels directly, between a flush and a
// mark_dirty.
Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb shade(Rgb c, double k) {
  return {std::clamp(c.r * k, 0.0, 1.0), std::clamp(c.g * k, 0.0, 1.0),
          std::clamp(c.b * k, 0.0, 1.0)};
}

void source(cairo_t* cr, Rgb c, double alpha) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void stop(cairo_pattern_t* pattern, double offset, Rgb c, double alpha) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, c.r, c.g, c.b, alpha);
}

// A splitmix64 step: the state moves on by an odd constant, so it visits all 2^64 values before
// repeating, and the shifts and multiplications scramble a copy of it.
std::uint64_t Random::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

double Random::uniform() {
  // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53, so the
  // result can be 0 but stays below 1.
  return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double Random::range(double low, double high) {
  return low + (high - low) * uniform();
}

int Random::below(int n) {
  // uniform() is below 1, so for a positive n the truncated product lies in 0 to n - 1.
  return static_cast<int>(uniform() * n);
}

double noise(double x, double y, int seed) {
  // stb_perlin uses just the low 8 bits of the seed, so the seed also picks a slice along z: seeds
  // 1 and 257 share those bits but read z at 0.37 and 23.31. The three zeros ask for no custom
  // wrapping.
  return stb_perlin_noise3_seed(static_cast<float>(x), static_cast<float>(y),
                                static_cast<float>(seed % 97) * 0.37F, 0, 0, 0, seed);
}

double fbm(double x, double y, int octaves, int seed) {
  double sum = 0.0;
  double amplitude = 0.5;
  double frequency = 1.0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave has its own seed, so the layers do not repeat one pattern at different scales.
    // The weights 0.5, 0.25, 0.125 add up to less than 1, and the sum is not rescaled.
    sum += amplitude * noise(x * frequency, y * frequency, seed + i * 13);
    frequency *= 2.0;
    amplitude *= 0.5;
  }
  return sum;
}

double ridged(double x, double y, int octaves, int seed) {
  double sum = 0.0;
  double amplitude = 0.5;
  double frequency = 1.0;
  double total = 0.0;
  for (int i = 0; i < octaves; ++i) {
    // Noise near zero becomes a crest near 1, and squaring narrows the crests.
    const double n = 1.0 - std::abs(noise(x * frequency, y * frequency, seed + i * 17));
    sum += amplitude * n * n;
    total += amplitude;
    frequency *= 2.0;
    amplitude *= 0.5;
  }
  // Dividing by the weights used keeps the crest height at 1 however many octaves there are; two
  // octaves have a total of 0.75. At least one octave is needed, or this is 0 / 0.
  return sum / total;
}

// Needs no stored state, so a pixel gets the same value in whatever order pixels are visited.
// Negative coordinates wrap to large unsigned values, which is well defined.
double hash01(std::int64_t x, std::int64_t y, std::uint32_t seed) {
  std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^
                    static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL ^
                    std::uint64_t{seed} * 0x165667B19E3779F9ULL;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 32;
  return static_cast<double>(h >> 11) * 0x1.0p-53;
}

float NoiseGrid::at(double x, double y) const {
  // The upper limit keeps cx + 1 inside the grid: with 5 columns fx stops at 3.999, so cx is 3 and
  // its neighbour 4 is the last column. The grid needs at least two columns and two rows for the
  // limits to be in order.
  const double fx = std::clamp(x / step_, 0.0, columns_ - 1.001);
  const double fy = std::clamp(y / step_, 0.0, rows_ - 1.001);
  const int cx = static_cast<int>(fx);
  const int cy = static_cast<int>(fy);
  const auto tx = static_cast<float>(fx - cx);
  const auto ty = static_cast<float>(fy - cy);
  // Smoothstep weights hide the grid's lines.
  const float sx = tx * tx * (3 - 2 * tx);
  const float sy = ty * ty * (3 - 2 * ty);
  const auto v = [&](int c, int r) { return values_[static_cast<std::size_t>(r) * columns_ + c]; };
  const float top = v(cx, cy) + (v(cx + 1, cy) - v(cx, cy)) * sx;
  const float bottom = v(cx, cy + 1) + (v(cx + 1, cy + 1) - v(cx, cy + 1)) * sx;
  return top + (bottom - top) * sy;
}

// Does the vertical half of at() once for a whole scanline, leaving one value per grid column in
// out. along_row then does the horizontal half for each x, which gives the same result as at()
// apart from float rounding.
void NoiseGrid::row(double y, std::vector<float>& out) const {
  const double fy = std::clamp(y / step_, 0.0, rows_ - 1.001);
  const int cy = static_cast<int>(fy);
  const auto ty = static_cast<float>(fy - cy);
  const float sy = ty * ty * (3 - 2 * ty);
  out.resize(static_cast<std::size_t>(columns_));
  for (int c = 0; c < columns_; ++c) {
    const float top = values_[static_cast<std::size_t>(cy) * columns_ + c];
    const float bottom = values_[static_cast<std::size_t>(cy + 1) * columns_ + c];
    out[static_cast<std::size_t>(c)] = top + (bottom - top) * sy;
  }
}

float NoiseGrid::along_row(const std::vector<float>& row, double x) const {
  const double fx = std::clamp(x / step_, 0.0, columns_ - 1.001);
  const int cx = static_cast<int>(fx);
  const auto tx = static_cast<float>(fx - cx);
  const float sx = tx * tx * (3 - 2 * tx);
  const float left = row[static_cast<std::size_t>(cx)];
  return left + (row[static_cast<std::size_t>(cx) + 1] - left) * sx;
}

std::array<Point, 3> tile_corners(Tip tip, double inset) {
  std::array<Point, 3> corners =
      tip == Tip::up
          ? std::array<Point, 3>{Point{-k_half_tile, 0}, Point{k_half_tile, 0}, Point{0, k_row}}
          : std::array<Point, 3>{Point{-k_half_tile, k_row}, Point{0, 0},
                                 Point{k_half_tile, k_row}};
  if (inset != 0.0) {
    const Point c = tile_centre(tip);
    for (Point& p : corners) {
      const double dx = p.x - c.x;
      const double dy = p.y - c.y;
      const double length = std::hypot(dx, dy);
      // Moving each corner along its bisector keeps the edges parallel: an inset of d on the
      // edges moves a corner by d / sin(half its angle), about 2 d for these triangles.
      const double k = std::max(0.0, 1.0 - inset * 2.0 / length);
      // k scales the distance to the centre: with length 8 and inset 1 it is 0.75, so the corner
      // moves by 2. It stops at 0, where a large inset shrinks the tile to its centre instead of
      // turning it inside out.
      p = {c.x + dx * k, c.y + dy * k};
    }
  }
  return corners;
}

Point tile_centre(Tip tip) {
  // The inscribed circle's centre lies on the axis at the inradius from the horizontal edge.
  const double side = std::hypot(k_half_tile, k_row);
  // Twice the area divided by the perimeter. A half width of 3 and a height of 4 give sides of 5,
  // so 24 / 16 = 1.5.
  const double inradius = 2 * k_half_tile * k_row / (2 * side + 2 * k_half_tile);
  return tip == Tip::up ? Point{0, inradius} : Point{0, k_row - inradius};
}

void polygon(cairo_t* cr, std::span<const Point> points) {
  // With no current point the first cairo_line_to acts as a move, so the shape is not joined to
  // whatever path came before.
  cairo_new_sub_path(cr);
  for (const Point& p : points) cairo_line_to(cr, p.x, p.y);
  cairo_close_path(cr);
}

void rounded_polygon(cairo_t* cr, std::span<const Point> points, double radius) {
  const std::size_t n = points.size();
  cairo_new_sub_path(cr);
  for (std::size_t i = 0; i < n; ++i) {
    const Point prev = points[(i + n - 1) % n];
    const Point at = points[i];
    const Point next = points[(i + 1) % n];
    const double l1 = std::hypot(prev.x - at.x, prev.y - at.y);
    const double l2 = std::hypot(next.x - at.x, next.y - at.y);
    // Two corners share each edge, so each may use at most 45% of it. On an edge of 10 a radius of
    // 6 becomes 4.5 and leaves a straight piece of 1. Neighbouring points must differ, because l1
    // and l2 are divisors below.
    const double r = std::min({radius, l1 * 0.45, l2 * 0.45});
    const Point a{at.x + (prev.x - at.x) / l1 * r, at.y + (prev.y - at.y) / l1 * r};
    const Point b{at.x + (next.x - at.x) / l2 * r, at.y + (next.y - at.y) / l2 * r};
    cairo_line_to(cr, a.x, a.y);
    cairo_curve_to(cr, at.x, at.y, at.x, at.y, b.x, b.y);
  }
  cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  // Restoring before the caller strokes keeps the line width even; the path itself survives the
  // restore, already transformed.
  cairo_restore(cr);
}

void glow(cairo_t* cr, double x, double y, double radius, Rgb colour, double alpha) {
  glow_ellipse(cr, x, y, radius, radius, colour, alpha);
}

void glow_ellipse(cairo_t* cr, double x, double y, double rx, double ry, Rgb colour, double alpha) {
  // A zero radius would give cairo a matrix it cannot invert, which puts the whole context into an
  // error state.
  if (rx <= 0 || ry <= 0 || alpha <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, rx, ry);
  cairo_pattern_t* pattern = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  // A falloff close to a gaussian.
  for (int i = 0; i <= 8; ++i) {
    const double t = i / 8.0;
    // The factor (1 - t) brings the gaussian to exactly 0 at the rim, so no edge shows. Halfway
    // out the strength is exp(-1) * 0.5, about 0.18 of alpha.
    stop(pattern, t, colour, alpha * std::exp(-4.0 * t * t) * (1.0 - t));
  }
  cairo_set_source(cr, pattern);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
}

void fade_towards(cairo_t* cr, double full, double gone) {
  cairo_pattern_t* mask = cairo_pattern_create_linear(0, full, 0, gone);
  stop(mask, 0.0, palette::k_white, 1.0);
  stop(mask, 1.0, palette::k_white, 0.0);
  cairo_save(cr);
  // DEST_IN multiplies what is already drawn by the mask's alpha, so the mask's colour has no
  // effect. Gradients extend their end stops, so everything beyond gone is erased and everything
  // before full is kept.
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
  cairo_set_source(cr, mask);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(mask);
}

void hand_stroke(cairo_t* cr, std::span<const Point> points, double width, Random& random,
                 double tremor) {
  const std::size_t n = points.size();
  if (n < 2) return;
  std::vector<Point> left;
  std::vector<Point> right;
  // The single random draw of a stroke; ripple and wobble both derive from it. A stroke with fewer
  // than two points returns earlier and draws nothing from random.
  const double phase = random.range(0, 6.28);
  for (std::size_t i = 0; i < n; ++i) {
    const Point prev = points[i == 0 ? 0 : i - 1];
    const Point next = points[i + 1 == n ? n - 1 : i + 1];
    double dx = next.x - prev.x;
    double dy = next.y - prev.y;
    // The floor avoids dividing by zero when the neighbours coincide; the direction is then zero
    // and the outline pinches to no width there.
    const double length = std::max(std::hypot(dx, dy), 1e-9);
    dx /= length;
    dy /= length;
    const double t = static_cast<double>(i) / static_cast<double>(n - 1);
    // Pressure: quick to rise, slow to lift, never quite zero.
    const double pressure =
        std::pow(std::sin(std::numbers::pi * std::clamp(t * 0.95 + 0.03, 0.0, 1.0)), 0.55);
    // Width runs from about 45% at the start through full near the middle to about 41% at the end,
    // with a ripple of up to 8% on top.
    const double half =
        width * 0.5 * (0.25 + 0.75 * pressure) * (1.0 + 0.08 * std::sin(phase + t * 19.0));
    const double wobble = tremor * std::sin(phase * 1.7 + t * 11.0);
    const Point c{points[i].x - dy * wobble, points[i].y + dx * wobble};
    left.push_back({c.x - dy * half, c.y + dx * half});
    right.push_back({c.x + dy * half, c.y - dx * half});
  }
  cairo_new_sub_path(cr);
  cairo_move_to(cr, left[0].x, left[0].y);
  for (std::size_t i = 1; i < n; ++i) cairo_line_to(cr, left[i].x, left[i].y);
  // Going back along the right side closes the two offset lines into one outline, which is filled
  // rather than stroked so that its width can vary.
  for (std::size_t i = n; i-- > 0;) cairo_line_to(cr, right[i].x, right[i].y);
  cairo_close_path(cr);
  cairo_fill(cr);
}

std::vector<Point> bezier(Point a, Point b, Point c, Point d, int count) {
  std::vector<Point> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Both end points are included: a count of 5 samples t at 0, 0.25, 0.5, 0.75 and 1. A count of
    // 1 would divide 0 by 0.
    const double t = static_cast<double>(i) / (count - 1);
    const double u = 1 - t;
    const double w0 = u * u * u;
    const double w1 = 3 * u * u * t;
    const double w2 = 3 * u * t * t;
    const double w3 = t * t * t;
    out.push_back(
        {w0 * a.x + w1 * b.x + w2 * c.x + w3 * d.x, w0 * a.y + w1 * b.y + w2 * c.y + w3 * d.y});
  }
  return out;
}

namespace {

// One box pass of radius r over a line of premultiplied channels (4 floats per pixel).
void box_line(std::vector<float>& line, std::vector<float>& scratch, int count, int r) {
  scratch.assign(line.size(), 0.0F);
  const float scale = 1.0F / static_cast<float>(2 * r + 1);
  for (int channel = 0; channel < 4; ++channel) {
    float sum = 0;
    const auto value = [&](int i) {
      return line[static_cast<std::size_t>(std::clamp(i, 0, count - 1)) * 4 + channel];
    };
    for (int i = -r; i <= r; ++i) sum += value(i);
    for (int i = 0; i < count; ++i) {
      scratch[static_cast<std::size_t>(i) * 4 + channel] = sum * scale;
      // Slides the window by one pixel, so the cost per pixel does not grow with r. Reads past an
      // end repeat the end pixel: for 0, 0, 9 and r = 1 the results are 0, 3 and 6. Input must
      // stay unmodified meanwhile, hence the separate scratch.
      sum += value(i + r + 1) - value(i - r);
    }
  }
  line.swap(scratch);
}

}  // namespace

void blur(Canvas& canvas, double radius) {
  if (radius <= 0.5) return;
  canvas.flush();
  const int w = canvas.width();
  const int h = canvas.height();
  // Floats hold the picture through all passes, so values are rounded to bytes just once, at the
  // end.
  std::vector<float> pixels(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = canvas.row(y);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];
      float* out = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
      out[0] = static_cast<float>(p >> 24 & 0xFF);
      out[1] = static_cast<float>(p >> 16 & 0xFF);
      out[2] = static_cast<float>(p >> 8 & 0xFF);
      out[3] = static_cast<float>(p & 0xFF);
    }
  }
  // Three box passes of this radius approach a gaussian of the given one.
  const int r = std::max(1, static_cast<int>(std::lround(radius * 0.58)));
  std::vector<float> line;
  std::vector<float> scratch;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {
      line.assign(pixels.begin() + static_cast<std::ptrdiff_t>(y) * w * 4,
                  pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * w * 4);
      box_line(line, scratch, w, r);
      std::copy(line.begin(), line.end(), pixels.begin() + static_cast<std::ptrdiff_t>(y) * w * 4);
    }
    // Columns are gathered into a contiguous line so that box_line can serve both directions.
    for (int x = 0; x < w; ++x) {
      line.resize(static_cast<std::size_t>(h) * 4);
      for (int y = 0; y < h; ++y) {
        for (int c = 0; c < 4; ++c) {
          line[static_cast<std::size_t>(y) * 4 + c] =
              pixels[(static_cast<std::size_t>(y) * w + x) * 4 + c];
        }
      }
      box_line(line, scratch, h, r);
      for (int y = 0; y < h; ++y) {
        for (int c = 0; c < 4; ++c) {
          pixels[(static_cast<std::size_t>(y) * w + x) * 4 + c] =
              line[static_cast<std::size_t>(y) * 4 + c];
        }
      }
    }
  }
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = canvas.row(y);
    for (int x = 0; x < w; ++x) {
      const float* in = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
      const auto byte = [](float v) {
        return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
      };
      const std::uint32_t a = byte(in[0]);
      // Small errors in the running sums can lift a colour above its alpha, which premultiplied
      // pixels do not allow, so each channel is capped at a.
      row[x] = a << 24 | std::min(byte(in[1]), a) << 16 | std::min(byte(in[2]), a) << 8 |
               std::min(byte(in[3]), a);
    }
  }
  canvas.mark_dirty();
}

void grain(Canvas& canvas, double amount, std::uint32_t seed) {
  canvas.flush();
  for (int y = 0; y < canvas.height(); ++y) {
    std::uint32_t* row = canvas.row(y);
    for (int x = 0; x < canvas.width(); ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      if (a == 0) continue;
      // One factor for all three channels changes brightness and not hue. An amount of 0.2 gives
      // factors from 0.9 to just under 1.1; the cap at alpha in channel keeps the pixel validly
      // premultiplied.
      const double k = 1.0 + amount * (hash01(x, y, seed) - 0.5);
      const auto channel = [&](int shift) {
        const double v = static_cast<double>(p >> shift & 0xFF) * k;
        return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, static_cast<long>(a)));
      };
      row[x] = a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
    }
  }
  canvas.mark_dirty();
}

}  // namespace tessarine::pictures::kit
