// Soft bars of the line-spread brush drawn on Mesa's software rasterizer and read back: full
// alpha on the centre line fading to nothing at the edges and past the rounded ends, the same
// profile above and below the line, an empty queue drawing nothing, and the instance buffer
// growing to the batch. Test thread.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/line_spread_brush.hpp"
#include "gl_harness.hpp"
#include "gl_pixels.hpp"
#include "gl_session.hpp"

namespace tessarine::draw::line_spread_tests {
namespace {

using gpu::test_support::gl_device;
using gpu::test_support::OffscreenTargets;
using gpu::test_support::Pixels;

constexpr std::uint16_t k_bar_target = 64;

class GlLineSpreadTest : public ::testing::Test {
 protected:
  GlLineSpreadTest()
      : targets_(
            gpu::test_support::make_offscreen_targets(gl_device(), k_bar_target, k_bar_target)),
        brush_(gl_device(), targets_.color, targets_.depth) {
    gl_device().clear_color(*targets_.color, {0, 0, 0, 0});
    gl_device().clear_depth(*targets_.depth, 1.0F);
    gl_device().clear_stencil(*targets_.depth, 0);
  }

  // A white bar across most of the target, from device y 0.5 down to -0.5.
  static LineSpreadInstance bar() {
    return {{-0.75F, 0.5F, 0.5F}, {0.75F, -0.5F}, {1.0F, 1.0F, 1.0F, 1.0F}};
  }

  // The alpha the shader gives a pixel centre of row `row` inside the straight part of `bar()`.
  static int expected_alpha(std::uint32_t row) {
    const double y = 1.0 - (row + 0.5) * 2.0 / k_bar_target;
    const double d = std::abs(y) / 0.5;
    return static_cast<int>(std::lround(std::pow(std::max(1.0 - d, 0.0), 0.7) * 255.0));
  }

  OffscreenTargets targets_;
  LineSpreadBrush brush_;
};

TEST_F(GlLineSpreadTest, AlphaIsFullOnTheCentreLineAndFadesToTheEdges) {
  brush_.queue.push_back(bar());
  brush_.draw(gl_device());
  EXPECT_TRUE(brush_.queue.empty());
  const Pixels pixels(*targets_.color);
  const std::uint32_t x = k_bar_target / 2;
  const struct {
    const char* name;
    std::uint32_t row;
  } rows[] = {{"centre line", 31},
              {"just below it", 32},
              {"half way", 24},
              {"near the top edge", 17},
              {"near the bottom edge", 46}};
  for (const auto& r : rows) {
    EXPECT_NEAR(int{pixels.at(x, r.row)[3]}, expected_alpha(r.row), 2) << r.name;
  }
  EXPECT_GE(int{pixels.at(x, 31)[3]}, 245);
  // Outside the rectangle nothing is drawn; the profile is the same above and below the line.
  EXPECT_EQ(pixels.at(x, 10)[3], 0);
  EXPECT_EQ(pixels.at(x, 54)[3], 0);
  EXPECT_EQ(pixels.at(2, 31)[3], 0);
  for (std::uint32_t row = 16; row < 32; ++row) {
    EXPECT_NEAR(int{pixels.at(x, row)[3]}, int{pixels.at(x, 63 - row)[3]}, 1) << row;
  }
  // The rounded ends: full at the end of the line, nothing at the corners of the rectangle.
  // The line ends 0.5 in from each side: device x -0.25, pixel column 24.
  EXPECT_GE(int{pixels.at(24, 31)[3]}, 240);
  EXPECT_EQ(pixels.at(9, 17)[3], 0);
  EXPECT_LT(int{pixels.at(12, 31)[3]}, int{pixels.at(20, 31)[3]});
}

TEST_F(GlLineSpreadTest, AnEmptyQueueDrawsNothing) {
  brush_.draw(gl_device());
  const Pixels pixels(*targets_.color);
  for (std::size_t i = 3; i < pixels.bytes().size(); i += 4) ASSERT_EQ(pixels.bytes()[i], 0);
  EXPECT_EQ(brush_.capacity(), 1U);
}

TEST_F(GlLineSpreadTest, TheBufferGrowsToTheBatch) {
  for (int i = 0; i < 3; ++i) brush_.queue.push_back(bar());
  brush_.draw(gl_device());
  EXPECT_EQ(brush_.capacity(), 3U);
  brush_.queue.push_back(bar());
  brush_.draw(gl_device());
  EXPECT_EQ(brush_.capacity(), 3U);
}

}  // namespace
}  // namespace tessarine::draw::line_spread_tests
