// The marks the picture generator wears into the floor's tiles, checked as the geometry it
// paints: no crack or seam turns far enough to read as a V or an arrow's head, no two strokes of
// a mark touch (a fork or a chevron), the glowing seams of a basalt face keep well apart, the
// faces of the deep's tile sheet run different ways, the stone's wear is round pits, and
// everything stays on its face. Test thread.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../tools/pictures/floor_marks.hpp"

namespace tessarine::pictures::marks {
namespace {

// The faces of a point-up and a point-down tile, as the floor's sheets paint them.
constexpr Face k_point_up{Vec{-0.635, 0.0}, Vec{0.635, 0.0}, Vec{0.0, 0.83}};
constexpr Face k_point_down{Vec{-0.635, 0.83}, Vec{0.0, 0.0}, Vec{0.635, 0.83}};
constexpr std::array<Face, 2> k_faces{k_point_up, k_point_down};
// Seeds tried: the painters' own and many more, since every seed must make marks that point
// nowhere.
constexpr std::uint64_t k_seeds = 3000;
// How far inside its face a mark is painted, and a basalt face's seams.
constexpr double k_inset = 0.05;
constexpr double k_painted_seam_inset = 0.1;

// The measures on made-up strokes: a two-stroke chevron turns and touches, a gentle arc does
// neither.
TEST(FloorMarks, TheMeasuresTellAChevronFromAnArc) {
  const Stroke left_arm{{0.0, 0.0}, {0.1, 0.1}};
  const Stroke right_arm{{0.1, 0.1}, {0.2, 0.0}};
  const Stroke chevron{{0.0, 0.0}, {0.05, 0.05}, {0.1, 0.1}, {0.15, 0.05}, {0.2, 0.0}};
  EXPECT_GT(heading_swing(chevron), k_widest_swing);
  EXPECT_LT(gap_between(left_arm, right_arm), k_least_stroke_gap);
  Stroke arc;
  for (int i = 0; i <= 20; ++i) arc.push_back({i * 0.02, 0.002 * i * (20 - i) * 0.1});
  EXPECT_LT(heading_swing(arc), k_widest_swing);
  const Stroke beside{{0.0, 0.2}, {0.4, 0.2}};
  EXPECT_GT(gap_between(arc, beside), k_least_stroke_gap);
}

// Every crack is one long smooth stroke inside its face, whose heading swings less than the
// widest swing, with only round chips beside it; cracks of different seeds differ.
TEST(FloorMarks, CracksNeverTurnIntoAnArrow) {
  for (const Face& face : k_faces) {
    Stroke previous;
    for (std::uint64_t seed = 0; seed < k_seeds; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      const Marks marks = crack(seed, face, k_inset);
      ASSERT_EQ(marks.strokes.size(), 1U);
      const Stroke& stroke = marks.strokes.front();
      ASSERT_LE(heading_swing(stroke), k_widest_swing);
      ASSERT_GE(length_of(stroke), k_shortest_crack);
      for (const Vec& p : stroke) ASSERT_GE(depth_inside(face, p), k_inset - 1e-9);
      for (const Pit& chip : marks.pits) ASSERT_GE(depth_inside(face, chip.at), k_inset - 1e-9);
      if (!previous.empty()) {
        ASSERT_FALSE(stroke.front().x == previous.front().x &&
                     stroke.front().y == previous.front().y);
      }
      previous = stroke;
    }
  }
}

// The deep's seams: each smooth like a crack, the long one reaching across its face, and none
// comes near another, so no two of them meet in a fork, a V or a "<" even with the glow spread
// round them, nor runs alongside another as hatching does; the hot pores are on the face.
TEST(FloorMarks, SeamsKeepApartAndNeverTurnIntoAnArrow) {
  for (const Face& face : k_faces) {
    for (std::uint64_t seed = 0; seed < k_seeds; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      const Marks marks = seams(seed, face, k_inset, static_cast<double>(seed % 7));
      ASSERT_FALSE(marks.strokes.empty());
      ASSERT_GE(length_of(marks.strokes.front()), k_shortest_main_seam);
      for (std::size_t i = 0; i < marks.strokes.size(); ++i) {
        ASSERT_LE(heading_swing(marks.strokes[i]), k_widest_swing);
        for (const Vec& p : marks.strokes[i]) ASSERT_GE(depth_inside(face, p), k_inset - 1e-9);
        for (std::size_t j = 0; j < i; ++j) {
          ASSERT_GE(gap_between(marks.strokes[i], marks.strokes[j]), k_least_seam_gap)
              << "seams " << j << " and " << i;
          ASSERT_GE(crossing_angle(marks.strokes[i], marks.strokes[j]), k_least_seam_angle)
              << "seams " << j << " and " << i;
        }
      }
      for (const Pit& pore : marks.pits) {
        ASSERT_GE(depth_inside(face, pore.at), k_inset + pore.radius - 1e-9);
      }
    }
  }
}

// The faces the deep's tile sheet paints for one tip differ: their long seams run ways at least
// the least seam angle apart, so tiles side by side never repeat one shape as a sign would.
TEST(FloorMarks, TheDeepsFacesRunDifferentWays) {
  for (const bool up : {true, false}) {
    SCOPED_TRACE(up ? "point-up" : "point-down");
    const Face& face = up ? k_point_up : k_point_down;
    std::vector<Stroke> long_seams;
    for (int i = 0; i < k_basalt_faces; ++i) {
      long_seams.push_back(
          seams(basalt_seed(i, up), face, k_painted_seam_inset, basalt_way(i, up)).strokes.at(0));
    }
    for (std::size_t i = 0; i < long_seams.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        EXPECT_GE(crossing_angle(long_seams[i], long_seams[j]), k_least_seam_angle)
            << "faces " << j << " and " << i;
      }
    }
  }
}

// A stone's wear is pits alone, apart from each other and on its face: nothing with a direction.
TEST(FloorMarks, WearIsPitsThatPointNowhere) {
  for (const Face& face : k_faces) {
    for (std::uint64_t seed = 0; seed < k_seeds; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      const Marks marks = wear(seed, face, k_inset, 12);
      EXPECT_TRUE(marks.strokes.empty());
      ASSERT_FALSE(marks.pits.empty());
      for (const Pit& pit : marks.pits) {
        ASSERT_GE(depth_inside(face, pit.at), k_inset + pit.radius - 1e-9);
      }
    }
  }
}

}  // namespace
}  // namespace tessarine::pictures::marks
