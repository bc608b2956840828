// The marks worn into the floor's faces. Build host and the generator's tests.
#include "floor_marks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessarine::pictures::marks {
namespace {

constexpr double k_pi = std::numbers::pi;
// The length of one step along a stroke: fine enough that its turns are smooth at the largest
// size a tile is drawn.
constexpr double k_step = 0.012;
// How many strokes a mark tries before it takes what it has: each try is cheap, and a seed that
// keeps failing would otherwise loop for ever.
constexpr int k_tries = 64;

// Deterministic random numbers (SplitMix64): the same seed makes the same marks.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  double uniform() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
  }
  double range(double low, double high) { return low + (high - low) * uniform(); }

 private:
  std::uint64_t state_;
};

Vec centroid(const Face& face) {
  return {(face[0].x + face[1].x + face[2].x) / 3.0, (face[0].y + face[1].y + face[2].y) / 3.0};
}

// A point of the face at least `inset` inside it, uniform over that smaller triangle.
Vec point_inside(Random& random, const Face& face, double inset) {
  for (int i = 0; i < k_tries; ++i) {
    double a = random.uniform();
    double b = random.uniform();
    if (a + b > 1.0) {
      a = 1.0 - a;
      b = 1.0 - b;
    }
    const Vec p{face[0].x + (face[1].x - face[0].x) * a + (face[2].x - face[0].x) * b,
                face[0].y + (face[1].y - face[0].y) * a + (face[2].y - face[0].y) * b};
    if (depth_inside(face, p) >= inset) return p;
  }
  return centroid(face);
}

// The heading of a wandering stroke at distance s along it: the sum of two slow waves whose
// amplitudes add up to less than half the widest swing, so the whole stroke stays inside that
// fan however long it runs; the waves' turn per step keeps it smooth.
class Wander {
 public:
  Wander(Random& random, double heading)
      : heading_(heading),
        slow_(random.range(0.55, 0.8) * k_half_fan),
        quick_(k_half_fan - slow_),
        slow_rate_(random.range(6.0, 11.0)),  // radians per world unit
        quick_rate_(random.range(20.0, 32.0)),
        slow_phase_(random.range(0.0, 2.0 * k_pi)),
        quick_phase_(random.range(0.0, 2.0 * k_pi)) {}

  [[nodiscard]] double at(double s) const {
    return heading_ + slow_ * std::sin(slow_rate_ * s + slow_phase_) +
           quick_ * std::sin(quick_rate_ * s + quick_phase_);
  }

 private:
  static constexpr double k_half_fan = k_widest_swing * 0.5 * 0.9;
  double heading_;
  double slow_;
  double quick_;
  double slow_rate_;
  double quick_rate_;
  double slow_phase_;
  double quick_phase_;
};

// The points of a wandering stroke from `start`, stepping forwards (`way` 1) or backwards (-1)
// along its heading, up to `length`, stopping before it comes within `inset` of the face's edge.
Stroke walk(const Wander& wander, const Face& face, double inset, Vec start, double way,
            double length) {
  Stroke stroke{start};
  for (double s = k_step; s <= length; s += k_step) {
    const double h = wander.at(way * s);
    const Vec next{stroke.back().x + way * std::cos(h) * k_step,
                   stroke.back().y + way * std::sin(h) * k_step};
    if (depth_inside(face, next) < inset) break;
    stroke.push_back(next);
  }
  return stroke;
}

// A stroke from `start` along `heading`, up to `length` long, that stops before it comes within
// `inset` of the face's edge.
Stroke meander(Random& random, const Face& face, double inset, Vec start, double heading,
               double length) {
  return walk(Wander(random, heading), face, inset, start, 1.0, length);
}

// A stroke through `middle` along `heading`, running up to `length` either way of it: a seam
// that crosses the face rather than starting in it.
Stroke meander_through(Random& random, const Face& face, double inset, Vec middle, double heading,
                       double length) {
  const Wander wander(random, heading);
  Stroke back = walk(wander, face, inset, middle, -1.0, length);
  const Stroke ahead = walk(wander, face, inset, middle, 1.0, length);
  std::ranges::reverse(back);
  back.insert(back.end(), ahead.begin() + 1, ahead.end());
  return back;
}

double distance_to_segment(Vec p, Vec a, Vec b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  const double t =
      length2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t));
}

double cross(Vec o, Vec a, Vec b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool segments_cross(Vec a, Vec b, Vec c, Vec d) {
  const double d1 = cross(c, d, a);
  const double d2 = cross(c, d, b);
  const double d3 = cross(a, b, c);
  const double d4 = cross(a, b, d);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

}  // namespace

Marks crack(std::uint64_t seed, const Face& face, double inset) {
  Random random(seed);
  Marks marks;
  Stroke best;
  for (int i = 0; i < k_tries && length_of(best) < k_shortest_crack * 1.6; ++i) {
    // From near an edge, across the face towards the far side.
    const Vec start = point_inside(random, face, inset);
    const Vec middle = centroid(face);
    const double towards = std::atan2(middle.y - start.y, middle.x - start.x);
    const double heading = towards + random.range(-0.5, 0.5);
    Stroke stroke = meander(random, face, inset, start, heading, random.range(0.45, 0.75));
    if (length_of(stroke) > length_of(best)) best = std::move(stroke);
  }
  marks.strokes.push_back(best);
  // Chips broken out of the crack's lips: round, so they add no line of their own.
  for (int i = 0; i < 4; ++i) {
    const Vec& at = best[static_cast<std::size_t>(random.uniform() * best.size())];
    const Vec chip{at.x + random.range(-0.02, 0.02), at.y + random.range(-0.02, 0.02)};
    if (depth_inside(face, chip) >= inset) marks.pits.push_back({chip, random.range(0.008, 0.016)});
  }
  return marks;
}

Marks seams(std::uint64_t seed, const Face& face, double inset, double way) {
  Random random(seed);
  Marks marks;
  // The long seam: through a point near the face's middle, across it; the longest of a few
  // tries, so it reaches across the face whichever way it runs.
  const Vec middle = centroid(face);
  Stroke main;
  for (int i = 0; i < k_tries && length_of(main) < k_shortest_main_seam * 1.15; ++i) {
    const Vec through{middle.x + random.range(-0.12, 0.12), middle.y + random.range(-0.06, 0.06)};
    if (depth_inside(face, through) < inset) continue;
    Stroke stroke = meander_through(random, face, inset, through, way + random.range(-0.1, 0.1),
                                    random.range(0.3, 0.5));
    if (length_of(stroke) > length_of(main)) main = std::move(stroke);
  }
  marks.strokes.push_back(std::move(main));
  // Now and then a short crack of its own, well apart from the long seam and crossing its way.
  if (random.uniform() < 0.6) {
    for (int i = 0; i < k_tries; ++i) {
      const Vec start = point_inside(random, face, inset);
      Stroke stroke = meander(random, face, inset, start, random.range(0.0, 2.0 * k_pi),
                              random.range(0.12, 0.22));
      if (length_of(stroke) < 0.1) continue;
      if (gap_between(stroke, marks.strokes.front()) >= k_least_seam_gap * 1.1 &&
          crossing_angle(stroke, marks.strokes.front()) >= k_least_seam_angle * 1.6) {
        marks.strokes.push_back(std::move(stroke));
        break;
      }
    }
  }
  // Hot pores, round, apart from the seams and from each other.
  const int pores = 2 + static_cast<int>(random.uniform() * 3.0);
  for (int i = 0; i < pores * k_tries && static_cast<int>(marks.pits.size()) < pores; ++i) {
    const double radius = random.range(0.007, 0.016);
    const Vec at = point_inside(random, face, inset + radius);
    const Stroke dot{at};
    const bool apart =
        std::ranges::all_of(marks.strokes,
                            [&](const Stroke& seam) { return gap_between(dot, seam) > 0.06; }) &&
        std::ranges::all_of(marks.pits, [&](const Pit& other) {
          return std::hypot(at.x - other.at.x, at.y - other.at.y) > 0.12;
        });
    if (apart) marks.pits.push_back({at, radius});
  }
  return marks;
}

Marks wear(std::uint64_t seed, const Face& face, double inset, int count) {
  Random random(seed);
  Marks marks;
  for (int i = 0; i < count * k_tries && static_cast<int>(marks.pits.size()) < count; ++i) {
    const double radius = 0.006 + 0.02 * std::pow(random.uniform(), 2.5);
    const Vec at = point_inside(random, face, inset + radius);
    const bool apart = std::ranges::all_of(marks.pits, [&](const Pit& other) {
      return std::hypot(at.x - other.at.x, at.y - other.at.y) > (radius + other.radius) * 3.0;
    });
    if (apart) marks.pits.push_back({at, radius});
  }
  return marks;
}

double heading_swing(const Stroke& stroke) {
  if (stroke.size() < 3) return 0.0;
  // The heading followed through its turns, so that it does not jump at a half turn.
  double heading = 0.0;
  double lowest = 0.0;
  double highest = 0.0;
  for (std::size_t i = 2; i < stroke.size(); ++i) {
    const Vec a{stroke[i - 1].x - stroke[i - 2].x, stroke[i - 1].y - stroke[i - 2].y};
    const Vec b{stroke[i].x - stroke[i - 1].x, stroke[i].y - stroke[i - 1].y};
    heading += std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
    lowest = std::min(lowest, heading);
    highest = std::max(highest, heading);
  }
  return highest - lowest;
}

double crossing_angle(const Stroke& a, const Stroke& b) {
  if (a.size() < 2 || b.size() < 2) return k_pi / 2;
  const double wa = std::atan2(a.back().y - a.front().y, a.back().x - a.front().x);
  const double wb = std::atan2(b.back().y - b.front().y, b.back().x - b.front().x);
  const double d = std::fmod(std::abs(wa - wb), k_pi);
  return std::min(d, k_pi - d);
}

double length_of(const Stroke& stroke) {
  double length = 0.0;
  for (std::size_t i = 1; i < stroke.size(); ++i) {
    length += std::hypot(stroke[i].x - stroke[i - 1].x, stroke[i].y - stroke[i - 1].y);
  }
  return length;
}

double gap_between(const Stroke& a, const Stroke& b) {
  if (a.empty() || b.empty()) return std::numeric_limits<double>::infinity();
  if (a.size() == 1 || b.size() == 1) {
    const Stroke& dot = a.size() == 1 ? a : b;
    const Stroke& line = a.size() == 1 ? b : a;
    double least = std::hypot(dot[0].x - line[0].x, dot[0].y - line[0].y);
    for (std::size_t i = 1; i < line.size(); ++i) {
      least = std::min(least, distance_to_segment(dot[0], line[i - 1], line[i]));
    }
    return least;
  }
  double least = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < a.size(); ++i) {
    for (std::size_t j = 1; j < b.size(); ++j) {
      if (segments_cross(a[i - 1], a[i], b[j - 1], b[j])) return 0.0;
      least = std::min({least, distance_to_segment(a[i - 1], b[j - 1], b[j]),
                        distance_to_segment(a[i], b[j - 1], b[j]),
                        distance_to_segment(b[j - 1], a[i - 1], a[i]),
                        distance_to_segment(b[j], a[i - 1], a[i])});
    }
  }
  return least;
}

double depth_inside(const Face& face, Vec p) {
  const Vec c = centroid(face);
  double least = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < 3; ++i) {
    const Vec a = face[i];
    const Vec b = face[(i + 1) % 3];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // Signed so that the face's own centre lies on the positive side.
    const double side = cross(a, b, c) > 0 ? 1.0 : -1.0;
    least = std::min(least, side * cross(a, b, p) / length);
  }
  return least;
}

}  // namespace tessarine::pictures::marks
