// Easing curves and tweens: end points, midpoints, values beyond the span and a zero duration.
// Test thread.
#include <gtest/gtest.h>

#include <string_view>

#include "tessarine_compute_common/easing.hpp"
#include "tessarine_compute_common/tween.hpp"

namespace tessarine::compute::common {
namespace {

// One row per curve, shared by the tests that loop over the table, so a curve added there is
// checked for its ends, its middle and a zero duration.
struct CurveCase {
  std::string_view name;
  Easing curve;
  double at_half;  // value at t = duration / 2 for begin 10, change 4, duration 2
};

// begin 10, change 4, duration 2: u = 0.5 at t = 1.
constexpr CurveCase k_curves[] = {
    {"linear", ease_linear, 12.0},       {"quad_in", ease_quad_in, 11.0},
    {"quad_out", ease_quad_out, 13.0},   {"cubic_in", ease_cubic_in, 10.5},
    {"cubic_out", ease_cubic_out, 13.5}, {"cubic_in_out", ease_cubic_in_out, 12.0},
};

TEST(Easing, EveryCurveRunsFromBeginToBeginPlusChange) {
  for (const auto& c : k_curves) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(c.curve(0.0, 10.0, 4.0, 2.0), 10.0);
    // At u = 0.5 the quadratic rise gives 10 + 4 × 0.25 = 11 and the cubic fall-off 10 + 4 × (1 -
    // 0.125) = 13.5.
    EXPECT_DOUBLE_EQ(c.curve(1.0, 10.0, 4.0, 2.0), c.at_half);
    EXPECT_DOUBLE_EQ(c.curve(2.0, 10.0, 4.0, 2.0), 14.0);
  }
}

// Dividing by a zero duration would give NaN at t = 0 and infinity at t = 3, so each curve has to
// return its begin value before it divides.
TEST(Easing, ZeroDurationGivesTheBeginValue) {
  for (const auto& c : k_curves) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.curve(0.0, 10.0, 4.0, 0.0), 10.0);
    EXPECT_EQ(c.curve(3.0, 10.0, 4.0, 0.0), 10.0);
  }
  EXPECT_EQ(ease_linear_f32(1.0F, 3.0F, 1.0F, 0.0F), 3.0F);
  EXPECT_EQ(ease_quad_in_f32(1.0F, 3.0F, 1.0F, 0.0F), 3.0F);
  EXPECT_EQ(ease_cubic_out_f32(1.0F, 3.0F, 1.0F, 0.0F), 3.0F);
}

TEST(Easing, CurvesAreNotClampedOutsideTheirSpan) {
  // Here u = 4 / 2 = 2, so the square gives four times the change. Holding the ends is the tween's
  // work, not the curve's.
  EXPECT_DOUBLE_EQ(ease_quad_in(4.0, 1.0, 2.0, 2.0), 1.0 + 4.0 * 2.0);
  // A time before the start runs backwards: u = -1 gives 1 - 2 = -1.
  EXPECT_DOUBLE_EQ(ease_linear(-2.0, 1.0, 2.0, 2.0), -1.0);
  EXPECT_DOUBLE_EQ(ease_cubic_in(4.0, 0.0, 1.0, 2.0), 8.0);
}

TEST(Easing, SinglePrecisionFormsFollowTheirDoubleForms) {
  EXPECT_FLOAT_EQ(ease_linear_f32(1.0F, 10.0F, 4.0F, 2.0F), 12.0F);
  EXPECT_FLOAT_EQ(ease_quad_in_f32(1.0F, 10.0F, 4.0F, 2.0F), 11.0F);
  EXPECT_FLOAT_EQ(ease_cubic_out_f32(1.0F, 10.0F, 4.0F, 2.0F), 13.5F);
  EXPECT_FLOAT_EQ(ease_cubic_out_f32(2.0F, 10.0F, 4.0F, 2.0F), 14.0F);
}

TEST(Easing, SineCurvesRiseFastOrSlowAndMeetAtTheirEnds) {
  // Compared exactly, since sin(0) is 0; the far end depends on a rounded pi / 2 and so gets a
  // tolerance.
  EXPECT_EQ(ease_sine_out_f32(0.0F, 1.0F, 2.0F, 4.0F), 1.0F);
  EXPECT_FLOAT_EQ(ease_sine_out_f32(4.0F, 1.0F, 2.0F, 4.0F), 3.0F);
  EXPECT_FLOAT_EQ(ease_sine_in_f32(0.0F, 1.0F, 2.0F, 4.0F), 1.0F);
  EXPECT_FLOAT_EQ(ease_sine_in_f32(4.0F, 1.0F, 2.0F, 4.0F), 3.0F);
  // Halfway: sin(pi/4) of the change for the rising curve, 1 - cos(pi/4) for the falling one.
  EXPECT_FLOAT_EQ(ease_sine_out_f32(2.0F, 0.0F, 1.0F, 4.0F), 0.70710677F);
  EXPECT_FLOAT_EQ(ease_sine_in_f32(2.0F, 0.0F, 1.0F, 4.0F), 0.29289323F);
  EXPECT_EQ(ease_sine_out_f32(1.0F, 3.0F, 1.0F, 0.0F), 3.0F);
  EXPECT_EQ(ease_sine_in_f32(1.0F, 3.0F, 1.0F, 0.0F), 3.0F);
}

TEST(Easing, DoublePrecisionSineCurvesAndTheExponentialFall) {
  // The values are computed while the table is built and the loop only compares them. Single
  // precision results are widened to double here, which is why the tolerance is 1e-6.
  const struct {
    const char* name;
    double value;
    double expected;
  } cases[] = {
      {"sine out at 0", ease_sine_out(0.0, 1.0, 0.4, 500.0), 1.0},
      {"sine out halfway", ease_sine_out(250.0, 0.0, 1.0, 500.0), 0.70710678118654746},
      {"sine out at the end", ease_sine_out(500.0, 1.0, 0.4, 500.0), 1.4},
      {"sine in at 0", ease_sine_in(0.0, 1.4, -0.4, 500.0), 1.4},
      {"sine in halfway", ease_sine_in(250.0, 0.0, 1.0, 500.0), 0.29289321881345254},
      {"sine in at the end", ease_sine_in(500.0, 1.4, -0.4, 500.0), 1.0},
      {"sine out without duration", ease_sine_out(3.0, 2.0, 1.0, 0.0), 2.0},
      {"sine in without duration", ease_sine_in(3.0, 2.0, 1.0, 0.0), 2.0},
      // 2^((t/d - 1) 10) of the change: 2^-5 halfway, all of it at the end, begin at 0.
      {"expo in at 0", ease_expo_in_f32(0.0F, 0.0F, -100.0F, 1.0F), 0.0},
      {"expo in halfway", ease_expo_in_f32(0.5F, 0.0F, -100.0F, 1.0F), -3.125},
      {"expo in at the end", ease_expo_in_f32(1.0F, 0.0F, -100.0F, 1.0F), -100.0},
      {"expo in without duration", ease_expo_in_f32(0.5F, 7.0F, 1.0F, 0.0F), 7.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.value, c.expected, 1e-6) << c.name;
  }
}

TEST(Easing, ExponentialCurvesInSinglePrecision) {
  // Out: 1 - 2^(-10 t / d) of the change, exactly the end at t = d.
  EXPECT_EQ(ease_expo_out_f32(0.0F, 1.0F, 2.0F, 1.0F), 1.0F);
  // One tenth of the duration is one halving: 1 - 2^-1 = 0.5.
  EXPECT_EQ(ease_expo_out_f32(0.1F, 0.0F, 1.0F, 1.0F), 0.5F);
  // The formula alone would stop at 1 - 2^-10 of the change, about 2.998 here, so the end has to
  // be a case of its own.
  EXPECT_EQ(ease_expo_out_f32(1.0F, 1.0F, 2.0F, 1.0F), 3.0F);
  // Just before the end the formula still applies, and the value stays below 1.
  EXPECT_LT(ease_expo_out_f32(0.9999F, 0.0F, 1.0F, 1.0F), 1.0F);
  // In-out: half of 2^((s - 1) 10) up to the middle, the mirror after it.
  EXPECT_EQ(ease_expo_in_out_f32(0.0F, 1.0F, 2.0F, 1.0F), 1.0F);
  // s = 2t / d = 0.5, so the value is half of 2^-5, which is 1/64 = 0.015625; the mirrored point
  // at 0.75 gives 1 - 1/64 = 0.984375.
  EXPECT_EQ(ease_expo_in_out_f32(0.25F, 0.0F, 1.0F, 1.0F), 0.015625F);
  EXPECT_EQ(ease_expo_in_out_f32(0.5F, 0.0F, 1.0F, 1.0F), 0.5F);
  EXPECT_EQ(ease_expo_in_out_f32(0.75F, 0.0F, 1.0F, 1.0F), 0.984375F);
  // Both ends must be exact: the formula alone would be off by 2^-11 of the change at t = 0 and at
  // t = d.
  EXPECT_EQ(ease_expo_in_out_f32(1.0F, 1.0F, 2.0F, 1.0F), 3.0F);
  EXPECT_EQ(ease_expo_out_f32(1.0F, 3.0F, 1.0F, 0.0F), 3.0F);
  EXPECT_EQ(ease_expo_in_out_f32(1.0F, 3.0F, 1.0F, 0.0F), 3.0F);
}

TEST(MultiTween, SinglePrecisionStaysSinglePrecision) {
  // The easing is left at its default, which moves evenly here: one third of the duration gives
  // one third of the way.
  const MultiTweenF32 tween{.start = 1.0F, .duration = 3.0F, .values = {{0.0F, 1.0F}}};
  EXPECT_EQ(tween.values_at(2.0F), std::vector<float>{1.0F / 3.0F});
  EXPECT_EQ(tween.values_at(0.5F), std::vector<float>{0.0F});
  EXPECT_EQ(tween.values_at(4.0F), std::vector<float>{1.0F});
}

TEST(MultiTween, HoldsItsEndsAndEasesBetweenThem) {
  // Starts at 5 and lasts 2; each pair is a from and a to value, eased on its own, so one may rise
  // while the other falls.
  const MultiTween tween{5.0, 2.0, {{0.0, 10.0}, {4.0, 2.0}}, ease_linear};
  EXPECT_EQ(tween.values_at(4.0), (std::vector<double>{0.0, 4.0}));
  EXPECT_EQ(tween.values_at(5.0), (std::vector<double>{0.0, 4.0}));
  // Halfway through, 0 to 10 gives 5 and 4 to 2 gives 3.
  EXPECT_EQ(tween.values_at(6.0), (std::vector<double>{5.0, 3.0}));
  EXPECT_EQ(tween.values_at(7.0), (std::vector<double>{10.0, 2.0}));
  // The linear curve is not clamped and would give 475 for the first pair at this time, so the
  // tween itself has to hold the end values.
  EXPECT_EQ(tween.values_at(100.0), (std::vector<double>{10.0, 2.0}));
}

TEST(MultiTween, ZeroDurationJumpsRightAfterTheStart) {
  // The curve returns its begin value for a zero duration, so the tween must give the to value
  // without asking the curve once the start has passed.
  const MultiTween tween{1.0, 0.0, {{1.0, 2.0}}, ease_cubic_out};
  EXPECT_EQ(tween.values_at(1.0), std::vector<double>{1.0});
  // The start itself still gives the from value. A step of 1e-9 is large enough to survive in a
  // double near 1.
  EXPECT_EQ(tween.values_at(1.0 + 1e-9), std::vector<double>{2.0});
}

}  // namespace
}  // namespace tessarine::compute::common
