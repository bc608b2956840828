// The marks worn into the faces of the floor's tiles: cracks, the glowing seams of the deep's
// basalt and the pits of weathered stone. The player plans a robot's moves by facing and
// stepping across these tiles, so no mark may read as a direction: a crack or a seam is one
// smooth stroke whose heading swings within a narrow fan, so no two parts of it meet in a V or
// an arrow's head; the strokes of one mark keep apart, so none forks; and wear is pits, which
// point nowhere. A basalt face glows, so its seams are held further apart still, and each tile
// sheet paints several faces whose seams run different ways, so no shape repeats from tile to
// tile as a sign would. Plain geometry in the floor's world units (y up), no drawing, so the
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
// The least gap between two glowing seams of one face: the glow spreads their lines, and two of
// them nearer than this read as the arms of a "<" or a fork.
inline constexpr double k_least_seam_gap = 0.14;
// The shortest main seam of a basalt face: it wanders across the face rather than sitting in it
// as a sign would.
inline constexpr double k_shortest_main_seam = 0.4;

// A crack across `face`: one meandering stroke, with chips beside it, kept `inset` inside the
// face's edges. The same seed gives the same crack.
[[nodiscard]] Marks crack(std::uint64_t seed, const Face& face, double inset);
// The seams of a basalt face, through which the deep's heat shows, kept `inset` inside its
// edges: one long seam wandering across the face along `way` (radians), now and then a short
// crack of its own well apart from it at another angle, and a few hot pores. The first stroke is
// the long seam.
[[nodiscard]] Marks seams(std::uint64_t seed, const Face& face, double inset, double way);

// How many faces of each tip the deep's tile sheet paints, the seed of face `face` of a tip, and
// the way its long seam runs: a half turn shared out among the faces, the point-up tiles' ways
// between the point-down ones', so the seams of neighbouring tiles run different ways.
inline constexpr int k_basalt_faces = 4;
[[nodiscard]] constexpr std::uint64_t basalt_seed(int face, bool point_up) {
  return 9100 + static_cast<std::uint64_t>(face) * 10 + (point_up ? 1 : 0);
}
[[nodiscard]] constexpr double basalt_way(int face, bool point_up) {
  return (face + (point_up ? 0.5 : 0.0)) * std::numbers::pi / k_basalt_faces;
}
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
