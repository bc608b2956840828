// The pixel and GL rectangles: sizes in each direction, edges that belong to the rectangle,
// equality over all four edges, and the conversions between pixels and GL. Test thread.
#include <gtest/gtest.h>

#include <initializer_list>
#include <type_traits>

#include "tessarine_compute_common/rect.hpp"

namespace tessarine::compute::common {
namespace {

TEST(PixelRect, SizesRunRightAndDown) {
  constexpr PixelRect rect{10.0F, 20.0F, 50.0F, 80.0F};
  EXPECT_EQ(rect.width(), 40.0F);
  EXPECT_EQ(rect.height(), 60.0F);
}

TEST(PixelRect, EdgesBelongToTheRectangle) {
  constexpr PixelRect rect{10.0F, 20.0F, 50.0F, 80.0F};
  EXPECT_TRUE(rect.contains(10.0F, 20.0F));
  EXPECT_TRUE(rect.contains(50.0F, 80.0F));
  EXPECT_TRUE(rect.contains(30.0F, 50.0F));
  EXPECT_FALSE(rect.contains(9.999F, 50.0F));
  EXPECT_FALSE(rect.contains(30.0F, 80.001F));
  EXPECT_FALSE(rect.contains(30.0F, 19.999F));
}

TEST(PixelRect, EqualWhenEveryEdgeIs) {
  constexpr PixelRect rect{1.0F, 2.0F, 3.0F, 4.0F};
  EXPECT_EQ(rect, (PixelRect{1.0F, 2.0F, 3.0F, 4.0F}));
  EXPECT_NE(rect, (PixelRect{1.0F, 2.0F, 3.0F, 5.0F}));
  EXPECT_NE(rect, (PixelRect{0.0F, 2.0F, 3.0F, 4.0F}));
}

TEST(GlRect, SizesRunRightAndUp) {
  constexpr GlRect rect{-0.5F, 0.75F, 0.5F, -0.25F};
  EXPECT_EQ(rect.width(), 1.0F);
  EXPECT_EQ(rect.height(), 1.0F);
}

TEST(GlRect, EdgesBelongToTheRectangle) {
  constexpr GlRect rect{-0.5F, 0.5F, 0.5F, -0.5F};
  EXPECT_TRUE(rect.contains(-0.5F, 0.5F));
  EXPECT_TRUE(rect.contains(0.5F, -0.5F));
  EXPECT_TRUE(rect.contains(0.0F, 0.0F));
  EXPECT_FALSE(rect.contains(0.5001F, 0.0F));
  EXPECT_FALSE(rect.contains(0.0F, -0.5001F));
  EXPECT_FALSE(rect.contains(0.0F, 0.5001F));
}

TEST(GlRect, EqualWhenEveryEdgeIs) {
  constexpr GlRect rect{1.0F, 2.0F, 3.0F, 4.0F};
  EXPECT_EQ(rect, (GlRect{1.0F, 2.0F, 3.0F, 4.0F}));
  EXPECT_NE(rect, (GlRect{1.0F, 2.0F, 3.0F, 5.0F}));
  EXPECT_NE(rect, (GlRect{1.0F, 0.0F, 3.0F, 4.0F}));
}

TEST(PixelRect, ToGlPutsTheWindowCornersAtPlusAndMinusOne) {
  static_assert(to_gl(PixelRect{0.0F, 0.0F, 800.0F, 600.0F}, 800.0F, 600.0F) ==
                GlRect{-1.0F, 1.0F, 1.0F, -1.0F});
  EXPECT_EQ(to_gl(PixelRect{200.0F, 150.0F, 600.0F, 300.0F}, 800.0F, 600.0F),
            (GlRect{-0.5F, 0.5F, 0.5F, 0.0F}));
  EXPECT_EQ(gl_x(400.0F, 800.0F), 0.0F);
  EXPECT_EQ(gl_y(600.0F, 600.0F), -1.0F);
}

TEST(GlRect, ToPixelsPutsPlusAndMinusOneAtTheWindowCorners) {
  static_assert(to_pixels(GlRect{-1.0F, 1.0F, 1.0F, -1.0F}, 800.0F, 600.0F) ==
                PixelRect{0.0F, 0.0F, 800.0F, 600.0F});
  EXPECT_EQ(to_pixels(GlRect{-0.5F, 0.5F, 0.5F, 0.0F}, 800.0F, 600.0F),
            (PixelRect{200.0F, 150.0F, 600.0F, 300.0F}));
  EXPECT_EQ(pixel_x(0.0F, 800.0F), 400.0F);
  EXPECT_EQ(pixel_y(-1.0F, 600.0F), 600.0F);
  EXPECT_EQ(pixel_y(gl_y(37.0F, 1080.0F), 1080.0F), 37.0F);
}

TEST(GlRect, PixelYGivesBackTheTopRowsOfCommonWindowsWhole) {
  // Edges placed on the rows under the window's top come back on them, not a float's step off
  // (which a rounding up would turn into the next row).
  for (const float height : {720.0F, 1080.0F}) {
    for (int row = 0; row <= 32; ++row) {
      const auto y = static_cast<float>(row);
      EXPECT_EQ(pixel_y(gl_y(y, height), height), y) << "row " << row << " of " << height;
    }
  }
}

TEST(GlRect, ConversionsKeepThePrecisionOfTheCoordinate) {
  static_assert(std::is_same_v<decltype(pixel_y(0.25, 1080U)), double>);
  static_assert(std::is_same_v<decltype(gl_x(3.0F, 1920U)), float>);
  // A row that float arithmetic cannot give back exactly comes back in double.
  const double y = gl_y(1.0 / 3.0, 1080U);
  EXPECT_NEAR(pixel_y(y, 1080U), 1.0 / 3.0, 1e-12);
}

}  // namespace
}  // namespace tessarine::compute::common
