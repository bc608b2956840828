// Seconds-and-nanoseconds spans: splitting, carrying, saturation. Test thread.
#include <gtest/gtest.h>

#include <string_view>

#include "platform/duration.hpp"

namespace tessarine::platform {
namespace {

using namespace std::chrono_literals;

// Checks a span kept as whole seconds plus less than a second of nanoseconds: built from counts,
// carried, added, converted to the steady clock and printed. Results that do not fit are clamped
// to the nearest end, except in carrying, which gives nullopt instead.
TEST(Duration, SplitsNanosecondsIntoSecondsAndTheRest) {
  EXPECT_EQ(Duration::from_nanos(0), (Duration{0, 0}));
  EXPECT_EQ(Duration::from_nanos(1'999'999'999), (Duration{1, 999'999'999}));
  EXPECT_EQ(Duration::from(2500ms), (Duration{2, 500'000'000}));
  EXPECT_EQ(Duration::from(-5ns), Duration{});
  EXPECT_EQ(Duration::from_nanos(UINT64_MAX),
            (Duration{UINT64_MAX / k_nanos_per_second, UINT64_MAX % k_nanos_per_second}));
}

TEST(Duration, CarriesWholeSecondsAndRefusesOverflow) {
  EXPECT_EQ(Duration::carried(1, 3'000'000'001), (Duration{4, 1}));
  EXPECT_EQ(Duration::carried(UINT64_MAX, 999'999'999), (Duration{UINT64_MAX, 999'999'999}));
  // The billion nanoseconds make one more second, which no longer fits in 64 bits; one nanosecond
  // less, as above, needs no carry.
  EXPECT_EQ(Duration::carried(UINT64_MAX, 1'000'000'000), std::nullopt);
}

TEST(Duration, AddsWithCarryAndSaturates) {
  // 600 and 700 million nanoseconds make 1.3 billion, so one second carries: 1 + 2 + 1 = 4, with
  // 300 million left.
  EXPECT_EQ((Duration{1, 600'000'000}.saturating_add({2, 700'000'000})),
            (Duration{4, 300'000'000}));
  const Duration max{UINT64_MAX, k_nanos_per_second - 1};
  EXPECT_EQ((Duration{UINT64_MAX, 999'999'999}.saturating_add({0, 1})), max);
  // Reaching the greatest second count exactly is not overflow, so the nanoseconds stay 0.
  EXPECT_EQ((Duration{UINT64_MAX - 1, 0}.saturating_add({1, 0})), (Duration{UINT64_MAX, 0}));
}

TEST(Duration, SteadyClockFormSaturates) {
  EXPECT_EQ((Duration{1, 5}.to_steady()), std::chrono::steady_clock::duration(1s + 5ns));
  EXPECT_EQ((Duration{UINT64_MAX, 0}.to_steady()), std::chrono::steady_clock::duration::max());
  EXPECT_TRUE(Duration{}.is_zero());
}

TEST(Duration, FormatsInTheLargestWholeUnitWithItsSignificantFraction) {
  const struct {
    Duration span;
    std::string_view text;
  } cases[] = {
      {{0, 0}, "0ns"},
      {{0, 999}, "999ns"},
      {{0, 1'000}, "1µs"},
      {{0, 1'500}, "1.5µs"},
      {{0, 20'000'000}, "20ms"},
      {{0, 20'000'001}, "20.000001ms"},
      {{0, 23'456'789}, "23.456789ms"},
      {{1, 0}, "1s"},
      {{2, 5'000'000}, "2.005s"},
      {{3, 999'999'999}, "3.999999999s"},
  };
  // The fraction keeps leading zeros and drops trailing ones: 5,000,000ns after 2s is .005, hence
  // "2.005s".
  for (const auto& c : cases) EXPECT_EQ(format_duration(c.span), c.text);
}

}  // namespace
}  // namespace tessarine::platform
