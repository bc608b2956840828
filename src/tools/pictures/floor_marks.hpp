// The marks worn into the faces of the floor's tiles: cracks, the glowing seams of the deep's
// basalt and the pits of weathered stone. The player plans a robot's moves by facing and
// stepping across these tiles, so no mark may read as a direction: a crack or a seam is one
// smooth stroke whose heading swings within a narrow fan, so no two parts of it meet in a V or
// an arrow's head; the strokes of one mark keep apart, so none forks; and wear is pits, which
// point nowhere. Plain geometry in the floor's world units (y up), no drawing, so the
// generator's tests check the very marks it paints. Build host; no shared state.
#pragma once

#include <array>
#include <cstdint>
#include <numbers>
#include <vector>

namespace tessarine::pictures::marks {

// A point or a direction in world units.
struct Vec {
  double x = 0.0;
  double y = 0.0;
};

// A tile's face: its three corners.
using Face = std::array<Vec, 3>;
// A line drawn through its points in order.
using Stroke = std::vector<Vec>;

// A small round dent in the face.
struct Pit {
  Vec at;
  double radius = 0.0;
};

// The marks of one face.
struct Marks {
  std::vector<Stroke> strokes;
  std::vector<Pit> pits;
};

// The widest swing of heading along one stroke: parts of a stroke that turn through more than
// this meet at an angle sharper than 110 degrees, which reads as a V or an arrow's head.
inline constexpr double k_widest_swing = 70.0 * std::numbers::pi / 180.0;
// The least gap between two strokes of one mark: strokes that touch make a fork, a T or a V.
inline constexpr double k_least_stroke_gap = 0.05;
// The shortest crack: shorter ones read as scratches, and two scratches side by side as a
// chevron.
inline constexpr double k_shortest_crack = 0.25;
// The least angle between the ways of two seams of one face: strokes running alongside each
// other read as hatching or as lines of motion.
inline constexpr double k_least_seam_angle = 25.0 * std::numbers::pi / 180.0;

// A crack across `face`: one meandering stroke, with chips beside it, kept `inset` inside the
// face's edges. The same seed gives the same crack.
[[nodiscard]] Marks crack(std::uint64_t seed, const Face& face, double inset);
// `count` seams through `face` (the cracks the deep's heat shows through), apart from each other
// and `inset` inside the edges.
[[nodiscard]] Marks seams(std::uint64_t seed, const Face& face, double inset, int count);
// The wear of a stone face: `count` pits scattered `inset` inside its edges, apart from each
// other.
[[nodiscard]] Marks wear(std::uint64_t seed, const Face& face, double inset, int count);

// The measures the marks are held to.
// How far the heading of a stroke swings between its two most different segments (radians).
[[nodiscard]] double heading_swing(const Stroke& stroke);
// The length of a stroke.
[[nodiscard]] double length_of(const Stroke& stroke);
// The angle between the ways two strokes run, end to end (0 to a quarter turn).
[[nodiscard]] double crossing_angle(const Stroke& a, const Stroke& b);
// The least distance between two strokes.
[[nodiscard]] double gap_between(const Stroke& a, const Stroke& b);
// How far `p` lies inside `face` (negative outside).
[[nodiscard]] double depth_inside(const Face& face, Vec p);

}  // namespace tessarine::pictures::marks
