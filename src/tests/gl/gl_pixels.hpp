// Reading a colour target back for GL tests: the pixels of a target and lookups by position.
// Test thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gl_harness.hpp"
#include "gl_session.hpp"

namespace tessarine::gpu::test_support {

// The stored RGBA bytes of a whole colour target, rows from the top.
class Pixels {
 public:
  explicit Pixels(const RenderTarget& target)
      : width_(target.width()),
        bytes_(or_fatal(gl_device().read_pixels(target, {0, 0, target.width(), target.height()}))) {
  }

  // The pixel in column x, row y from the top.
  [[nodiscard]] std::array<std::uint8_t, 4> at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width_ + x) * 4;
    return {bytes_[i], bytes_[i + 1], bytes_[i + 2], bytes_[i + 3]};
  }

  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::uint32_t width_;
  std::vector<std::uint8_t> bytes_;
};

// Whether every channel of `actual` is within `tolerance` of `expected`.
inline ::testing::AssertionResult near_bytes(std::array<std::uint8_t, 4> actual,
                                             std::array<std::uint8_t, 4> expected,
                                             int tolerance = 1) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::abs(int{actual[i]} - int{expected[i]}) > tolerance) {
      return ::testing::AssertionFailure()
             << "got (" << int{actual[0]} << ", " << int{actual[1]} << ", " << int{actual[2]}
             << ", " << int{actual[3]} << "), expected (" << int{expected[0]} << ", "
             << int{expected[1]} << ", " << int{expected[2]} << ", " << int{expected[3]} << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// The stored bytes of a linear colour in an sRGB target (alpha is stored linearly).
inline std::array<std::uint8_t, 4> stored(float r, float g, float b, float a) {
  return {srgb_byte(r), srgb_byte(g), srgb_byte(b),
          static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0F, 1.0F) * 255.0F))};
}

}  // namespace tessarine::gpu::test_support
