// Comparing what a test drew with a stored picture: golden images are PNG files in the source
// tree, compared channel by channel within a tolerance. On a mismatch the actual picture and a
// picture of the differences are written beside the build's test output; with
// TESSARINE_UPDATE_GOLDEN=1 set, the golden is rewritten from the actual picture instead.
// Test thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tessarine::gpu::test_support {

// An RGBA picture, rows from the top.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// Whether `actual` matches the golden at `golden` within `tolerance` per channel, allowing up to
// `outliers` pixels beyond it. Failures say where the actual and difference pictures went.
::testing::AssertionResult matches_golden(const RgbaImage& actual,
                                          const std::filesystem::path& golden, int tolerance,
                                          std::size_t outliers = 0);

}  // namespace tessarine::gpu::test_support
