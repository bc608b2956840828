// Fades and pulses of a colour at chosen instants: the window's ends, a delay, a zero duration,
// a zero period and one pulse per period. Test thread.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tessarine_compute_common/transition.hpp"

namespace tessarine::compute::common {
namespace {

constexpr Rgba k_color{0.2F, 0.4F, 0.6F, 0.8F};
constexpr Rgba k_target{1.0F, 1.0F, 1.0F, 1.0F};

Transition fade(double start, double duration, double delay) {
  return {start, duration, delay, ease_linear, k_color, 0.25F};
}

TEST(Transition, FadeInRunsFromZeroToTheColoursAlpha) {
  const Transition t = fade(10.0, 2.0, 1.0);
  struct Case {
    double now;
    float alpha;
  };
  const Case cases[] = {{9.0, 0.0F},  {10.5, 0.0F}, {11.0, 0.0F},
                        {12.0, 0.4F}, {13.0, 0.8F}, {20.0, 0.8F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    const NoisyColor result = t.fade_in(c.now);
    EXPECT_FLOAT_EQ(result.color[3], c.alpha);
    EXPECT_EQ(result.color[0], k_color[0]);
    EXPECT_EQ(result.noise_factor, 0.25F);
  }
}

TEST(Transition, FadeOutMirrorsFadeIn) {
  const Transition t = fade(10.0, 2.0, 1.0);
  EXPECT_FLOAT_EQ(t.fade_out(10.5).color[3], 0.8F);  // the delay holds the full alpha
  EXPECT_FLOAT_EQ(t.fade_out(11.0).color[3], 0.8F);
  EXPECT_FLOAT_EQ(t.fade_out(12.0).color[3], 0.4F);
  EXPECT_FLOAT_EQ(t.fade_out(13.0).color[3], 0.0F);
}

TEST(Transition, ZeroDurationChangesInOneStepWithoutCallingTheCurve) {
  Transition t = fade(10.0, 0.0, 1.0);
  // A curve that would poison the result if it were called.
  t.easing = [](double, double, double, double) {
    return std::numeric_limits<double>::quiet_NaN();
  };
  EXPECT_EQ(t.fade_in(11.0).color[3], 0.0F);
  EXPECT_EQ(t.fade_in(11.0 + 1e-9).color[3], 0.8F);
  EXPECT_EQ(t.fade_out(11.0).color[3], 0.8F);
  EXPECT_EQ(t.fade_out(11.0 + 1e-9).color[3], 0.0F);
}

TEST(Transition, PulseLeavesTheColourOutsideItsWindow) {
  const Transition t = fade(10.0, 3.0, 1.0);  // window [11, 14]
  EXPECT_EQ(t.pulse(10.9, 1.0, k_target).color, k_color);
  EXPECT_EQ(t.pulse(14.1, 1.0, k_target).color, k_color);
  EXPECT_EQ(t.pulse(11.0, 1.0, k_target).color, k_color);  // each period starts at the colour
}

TEST(Transition, PulseReachesTheTargetOncePerPeriod) {
  const Transition t = fade(0.0, 3.0, 0.0);  // three periods of one second
  int peaks = 0;
  for (int step = 0; step <= 300; ++step) {
    const double now = step * 0.01;
    const NoisyColor c = t.pulse(now, 1.0, k_target);
    if (std::abs(c.color[0] - 1.0F) < 1e-6F) ++peaks;
  }
  EXPECT_EQ(peaks, 3);
  EXPECT_FLOAT_EQ(t.pulse(0.25, 1.0, k_target).color[0], 0.6F);  // halfway up
  EXPECT_FLOAT_EQ(t.pulse(0.75, 1.0, k_target).color[0], 0.6F);  // halfway back
  EXPECT_FLOAT_EQ(t.pulse(2.25, 1.0, k_target).color[3], 0.9F);
}

TEST(Transition, PulseWithoutAPeriodStaysAtTheColour) {
  const Transition t = fade(0.0, 3.0, 0.0);
  EXPECT_EQ(t.pulse(1.5, 0.0, k_target), (NoisyColor{k_color, 0.25F}));
  EXPECT_EQ(t.pulse(1.5, -1.0, k_target), (NoisyColor{k_color, 0.25F}));
}

}  // namespace
}  // namespace tessarine::compute::common
