// Float-to-integer conversion that saturates instead of overflowing.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tessarine_compute_common/saturating_cast.hpp"

namespace tessarine::compute::common {
namespace {

TEST(SaturatingCast, NegativeNanAndHugeValuesSaturate) {
  constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float k_inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    // Expected results are kept per width because a value can overflow one and fit the other:
    // 4294967296.0F is 2^32, one past the 32-bit maximum, so it saturates there but converts
    // exactly to 64 bits.
    std::uint32_t want32;
    std::uint64_t want64;
  } cases[] = {
      {0.0F, 0, 0},
      {-0.0F, 0, 0},
      {2.9F, 2, 2},
      {-3.5F, 0, 0},
      {k_nan, 0, 0},
      {-k_inf, 0, 0},
      {k_inf, std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint64_t>::max()},
      {4294967296.0F, std::numeric_limits<std::uint32_t>::max(), 4294967296U},
      {1.0e30F, std::numeric_limits<std::uint32_t>::max(),
       std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(saturating_cast<std::uint32_t>(c.value), c.want32);
    EXPECT_EQ(saturating_cast<std::uint64_t>(c.value), c.want64);
    // Widening a float to double is exact and keeps NaN and the infinities, so the same
    // expectation must hold for a double source.
    EXPECT_EQ(saturating_cast<std::uint64_t>(static_cast<double>(c.value)), c.want64);
  }
  // 255.5 exceeds the maximum of 255 yet truncates to it, while 256.0 is the first value that has
  // to be clamped.
  EXPECT_EQ(saturating_cast<std::uint8_t>(255.5), 255);
  EXPECT_EQ(saturating_cast<std::uint8_t>(256.0), 255);
}

}  // namespace
}  // namespace tessarine::compute::common
