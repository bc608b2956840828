// Quads drawn on Mesa's software rasterizer and read back: gradients, the bounds and stillness
// of the noise, the glow profile in both glow modes, glows without a width, depth order within
// and across flushes, and cut corners. Test thread.
#include <gtest/gtest.h>

#include <set>

#include "draw/quad.hpp"
#include "draw/quad_brush.hpp"
#include "gl_harness.hpp"
#include "gl_pixels.hpp"
#include "gl_session.hpp"

namespace tessarine::draw {
namespace {

using gpu::test_support::gl_device;
using gpu::test_support::near_bytes;
using gpu::test_support::OffscreenTargets;
using gpu::test_support::Pixels;
using gpu::test_support::srgb_byte;
using gpu::test_support::stored;

// Each test fills in Quad values, queues them on a QuadBrush, flushes the brush into a 64 by 64
// target and compares the bytes read back with values worked out from pixel centres. The fixture
// makes and clears fresh targets for every test, but nothing clears them between the flushes of
// one test. Colour and depth therefore carry over, which the depth test across flushes relies on.
// Expected colours are linear and pass through stored(), which encodes them as the sRGB target
// does.
constexpr std::uint16_t k_size = 64;
// The value a pixel keeps when no quad touches it. It is the colour the fixture clears to, so the
// two must change together.
constexpr std::array<std::uint8_t, 4> k_clear{0, 0, 0, 0};

class GlQuadTest : public ::testing::Test {
 protected:
  // The brush is built on the same targets that are cleared here and read back later. Depth starts
  // at 1, the far end, so the first quad at a nearer z passes the depth test.
  GlQuadTest()
      : targets_(gpu::test_support::make_offscreen_targets(gl_device(), k_size, k_size)),
        brush_(gl_device(), targets_.color, targets_.depth) {
    gl_device().clear_color(*targets_.color, {0, 0, 0, 0});
    gl_device().clear_depth(*targets_.depth, 1.0F);
    gl_device().clear_stencil(*targets_.depth, 0);
  }

  // Takes a copy, so a test can change its quad and queue it again for a later flush.
  void queue(Quad quad) { quad.queue(brush_); }
  // Reads the target after the flush without clearing it, so a second call in a test shows the new
  // quads on top of the earlier ones.
  Pixels flush_and_read() {
    brush_.flush(gl_device());
    return Pixels(*targets_.color);
  }

  // A white quad over pixels (8, 8)-(56, 56).
  static Quad framed(std::uint8_t mode, float noise_factor) {
    Quad quad;
    quad.top_color = {1, 1, 1, 1};
    quad.rect = draw::PixelRect{8, 8, 56, 56};
    quad.shader_mode = mode;
    // The meaning depends on the mode: in the glow modes this is the width of the fade in pixels,
    // in mode 0 the amplitude of the noise.
    quad.noise_factor = noise_factor;
    return quad;
  }

  OffscreenTargets targets_;
  QuadBrush brush_;
};

TEST_F(GlQuadTest, VerticalGradientRunsFromTopToBottomColour) {
  Quad quad;
  quad.top_color = {1, 0, 0, 1};
  quad.bottom_color = Rgba{0, 0, 1, 1};
  quad.rect = draw::PixelRect{0, 0, k_size, k_size};
  queue(quad);
  const Pixels pixels = flush_and_read();
  // Steps of 7 from 0 end exactly on 63, so both the first and the last row are checked.
  for (std::uint32_t row = 0; row < k_size; row += 7) {
    // The gradient is sampled at the pixel's centre: row 0 gives 0.5 / 64, about 0.008, and row 63
    // gives 63.5 / 64, about 0.992. Neither end is quite the pure colour.
    const float v = (static_cast<float>(row) + 0.5F) / k_size;
    for (const std::uint32_t column : {0U, 31U, 63U}) {
      EXPECT_TRUE(near_bytes(pixels.at(column, row), stored(1 - v, 0, v, 1)))
          << "row " << row << " column " << column;
    }
  }
}

TEST_F(GlQuadTest, NoiseStaysWithinItsAmplitudeAndInPlace) {
  for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{9}}) {  // unknown modes are 0
    SCOPED_TRACE(int{mode});
    Quad quad;
    quad.top_color = {0.5F, 0.5F, 0.5F, 1};
    quad.rect = draw::GlRect{-1, 1, 1, -1};
    quad.noise_factor = 0.1F;
    quad.shader_mode = mode;
    queue(quad);
    const Pixels first = flush_and_read();
    std::set<std::uint8_t> values;
    for (std::uint32_t y = 0; y < k_size; ++y) {
      for (std::uint32_t x = 0; x < k_size; ++x) {
        const auto pixel = first.at(x, y);
        ASSERT_EQ(pixel[0], pixel[1]);  // one noise value for all three channels
        ASSERT_EQ(pixel[0], pixel[2]);
        // The noise moves the linear value 0.5 by at most 0.1 either way, so the limits are
        // encoded from 0.4 and 0.6, with one byte of slack for rounding.
        ASSERT_GE(pixel[0], srgb_byte(0.4F) - 1);
        ASSERT_LE(pixel[0], srgb_byte(0.6F) + 1);
        ASSERT_EQ(pixel[3], 255);
        values.insert(pixel[0]);
      }
    }
    // Keeps a flat grey from passing, as it would satisfy the range check alone. The range from
    // 0.4 to 0.6 spans about 34 byte values in sRGB.
    EXPECT_GE(values.size(), 20U);
    // The same opaque quad at the same depth is drawn over the first. It passes the depth test and
    // replaces every pixel, so equal bytes mean equal noise.
    queue(quad);
    EXPECT_EQ(flush_and_read().bytes(), first.bytes());  // the pattern does not move
  }
}

TEST_F(GlQuadTest, NoNoiseWithoutAPositiveFactor) {
  for (const float factor : {0.0F, -0.3F}) {
    SCOPED_TRACE(factor);
    Quad quad;
    quad.top_color = {0.5F, 0.5F, 0.5F, 1};
    quad.rect = draw::GlRect{-1, 1, 1, -1};
    quad.noise_factor = factor;
    queue(quad);
    const Pixels pixels = flush_and_read();
    const auto plain = pixels.at(0, 0);
    // The tolerance applies to this one pixel only; the loop below then demands exact equality
    // with it, so even noise of a single byte step is caught.
    EXPECT_TRUE(near_bytes(plain, stored(0.5F, 0.5F, 0.5F, 1)));
    for (std::uint32_t y = 0; y < k_size; ++y) {
      for (std::uint32_t x = 0; x < k_size; ++x) ASSERT_EQ(pixels.at(x, y), plain);
    }
  }
}

struct GlowSample {
  std::uint32_t column;
  std::uint32_t row;
  float alpha;  // of the white glow over a transparent black target
};

// The glow is white and the target transparent black, so blending leaves the glow's alpha in all
// four channels. One byte more tolerance than the default is allowed for the shader's arithmetic.
void expect_glow(const Pixels& pixels, std::initializer_list<GlowSample> samples) {
  for (const GlowSample& s : samples) {
    EXPECT_TRUE(
        near_bytes(pixels.at(s.column, s.row), stored(s.alpha, s.alpha, s.alpha, s.alpha), 2))
        << "column " << s.column << " row " << s.row;
  }
}

// The glow of pixels (8, 8)-(56, 56) with an 8-pixel fade: solid from 16 to 48, the band
// fading quadratically towards the edge, corners by distance from the inner corner.
TEST_F(GlQuadTest, GlowFadesOverItsWidthTowardsEveryEdge) {
  // On a side, alpha is the distance of the pixel centre from the edge over 8, squared: column 12
  // has its centre at 12.5, so 4.5 / 8 = 0.5625 before squaring. In a corner the distance to the
  // inner corner (16, 16) counts: pixel (12, 12) is 3.5 away on both axes, about 4.95 in all, and
  // 1 - 4.95 / 8 = 0.381. Pixel (8, 8) is about 10.6 away, beyond the fade, and gets 0.
  queue(framed(GLOW_MODE, 8));
  expect_glow(flush_and_read(), {
                                    {32, 32, 1.0F},
                                    {16, 32, 1.0F},
                                    {15, 32, 0.9375F * 0.9375F},
                                    {12, 32, 0.5625F * 0.5625F},
                                    {8, 32, 0.0625F * 0.0625F},
                                    {4, 32, 0.0F},
                                    {32, 12, 0.5625F * 0.5625F},
                                    {51, 32, 0.5625F * 0.5625F},
                                    {32, 55, 0.0625F * 0.0625F},
                                    {12, 12, 0.38128F * 0.38128F},
                                    {12, 51, 0.38128F * 0.38128F},
                                    {8, 8, 0.0F},
                                });
}

TEST_F(GlQuadTest, GlowWithoutBottomRunsStraightIntoTheBottomEdge) {
  // Pixel (12, 51) shows the difference from the full glow: there it was a corner with 0.381
  // before squaring, here only its distance from the left side counts, 0.5625.
  queue(framed(GLOW_NO_BOTTOM_MODE, 8));
  expect_glow(flush_and_read(), {
                                    {32, 55, 1.0F},
                                    {12, 51, 0.5625F * 0.5625F},  // only the side fades
                                    {12, 55, 0.5625F * 0.5625F},
                                    {32, 12, 0.5625F * 0.5625F},  // the top still fades
                                    {12, 12, 0.38128F * 0.38128F},
                                });
}

TEST_F(GlQuadTest, GlowWithoutAWidthIsAPlainQuad) {
  // A zero width would be a division by zero in a fade of distance over width, and a negative one
  // has no meaning. Both must give solid white up to the outermost pixels, 8 and 55.
  for (const float size : {0.0F, -2.0F}) {
    SCOPED_TRACE(size);
    queue(framed(GLOW_MODE, size));
    const Pixels pixels = flush_and_read();
    for (const auto& [column, row] : {std::pair{8U, 8U}, {55U, 55U}, {8U, 32U}, {32U, 32U}}) {
      EXPECT_EQ(pixels.at(column, row), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    }
    EXPECT_EQ(pixels.at(7, 32), k_clear);
  }
}

TEST_F(GlQuadTest, NearerQuadOfOneFlushCoversWhicheverWasQueuedFirst) {
  Quad red;
  red.top_color = {1, 0, 0, 1};
  // Red ends at column 42.7 and green starts at 21.3, so column 10 has red alone, 32 has both and
  // 54 has green alone.
  red.rect = draw::GlRect{-1, 1, 1.0F / 3, -1};
  red.z = 0.5F;
  Quad green;
  green.top_color = {0, 1, 0, 0.5F};
  green.rect = draw::GlRect{-1.0F / 3, 1, 1, -1};
  green.z = 0.2F;
  queue(red);
  queue(green);
  const Pixels pixels = flush_and_read();
  EXPECT_TRUE(near_bytes(pixels.at(10, 32), stored(1, 0, 0, 1)));
  // The translucent green is in front: the red behind it is not blended in.
  EXPECT_TRUE(near_bytes(pixels.at(32, 32), stored(0, 0.5F, 0, 0.5F)));
  // The same value as at column 32, where red lies behind. Drawn in queue order, green would have
  // blended over red to (0.5, 0.5, 0); the nearer quad has to reach the depth buffer first for the
  // farther one to be rejected.
  EXPECT_TRUE(near_bytes(pixels.at(54, 32), stored(0, 0.5F, 0, 0.5F)));
}

TEST_F(GlQuadTest, TransparentGlowEdgesStillHideWhatLiesBehind) {
  Quad red = framed(0, 0);
  red.top_color = {1, 0, 0, 1};
  red.z = 0.5F;
  Quad glow = framed(GLOW_MODE, 8);
  glow.z = 0.2F;
  queue(red);
  queue(glow);
  const Pixels pixels = flush_and_read();
  // The glow's alpha is 0 in this corner, yet red does not show: the glow writes its depth even
  // where it adds no colour. Discarding transparent pixels in the shader would let the red
  // through.
  EXPECT_EQ(pixels.at(8, 8), k_clear);
  const float edge = 0.0625F * 0.0625F;
  EXPECT_TRUE(near_bytes(pixels.at(8, 32), stored(edge, edge, edge, edge), 2));
}

TEST_F(GlQuadTest, LaterFlushesBlendOnlyAtEqualOrNearerDepth) {
  Quad quad;
  quad.rect = draw::GlRect{-1, 1, 1, -1};
  quad.top_color = {1, 0, 0, 1};
  quad.z = 0.2F;
  queue(quad);
  brush_.flush(gl_device());
  quad.top_color = {0, 1, 0, 1};
  quad.z = 0.5F;
  queue(quad);
  // Green is farther than the depth left by the previous flush, 0.5 against 0.2, so it is rejected
  // although it was drawn later.
  EXPECT_TRUE(near_bytes(flush_and_read().at(32, 32), stored(1, 0, 0, 1)));
  quad.top_color = {0, 0, 1, 0.5F};
  quad.z = 0.2F;
  queue(quad);
  // Equal depth passes, so blue is blended at half strength over the red still in the target:
  // (0.5, 0, 0.5). Alpha stays at 1.
  EXPECT_TRUE(near_bytes(flush_and_read().at(32, 32), stored(0.5F, 0, 0.5F, 1)));
}

TEST_F(GlQuadTest, CutCornersLeaveOutTheFourCornerPixels) {
  Quad quad;
  quad.top_color = {1, 1, 1, 1};
  // The right and bottom edges are exclusive: the quad covers pixels 10 to 19, and 20 is already
  // outside.
  quad.rect = draw::PixelRect{10, 10, 20, 20};
  quad.cut_corners = true;
  queue(quad);
  const Pixels pixels = flush_and_read();
  constexpr std::array<std::uint8_t, 4> white{255, 255, 255, 255};
  for (const auto& [column, row] : {std::pair{10U, 10U}, {19U, 10U}, {10U, 19U}, {19U, 19U}}) {
    EXPECT_EQ(pixels.at(column, row), k_clear) << column << ", " << row;
  }
  // The direct neighbours of the corners must stay filled, so the cut is exactly one pixel and not
  // a larger bevel.
  for (const auto& [column, row] :
       {std::pair{11U, 10U}, {10U, 11U}, {18U, 19U}, {19U, 18U}, {15U, 15U}}) {
    EXPECT_EQ(pixels.at(column, row), white) << column << ", " << row;
  }
  EXPECT_EQ(pixels.at(9, 15), k_clear);
  EXPECT_EQ(pixels.at(15, 20), k_clear);
}

TEST_F(GlQuadTest, TranslucentCutCornersBlendTheOverlapTwice) {
  Quad quad;
  quad.top_color = {1, 1, 1, 0.5F};
  quad.rect = draw::PixelRect{10, 10, 20, 20};
  quad.cut_corners = true;
  queue(quad);
  const Pixels pixels = flush_and_read();
  // The cut shape is two overlapping rectangles, one lacking the outer columns and one the outer
  // rows. Where both cover a pixel, colour blends twice, 0.5 + 0.5 * 0.5 = 0.75, while alpha adds
  // up, 0.5 + 0.5 = 1.
  EXPECT_TRUE(near_bytes(pixels.at(15, 15), stored(0.75F, 0.75F, 0.75F, 1.0F)));
  // An outermost column or row is covered by one of the two rectangles only, so it is blended once
  // and looks fainter than the middle.
  EXPECT_TRUE(near_bytes(pixels.at(10, 15), stored(0.5F, 0.5F, 0.5F, 0.5F)));
  EXPECT_TRUE(near_bytes(pixels.at(15, 10), stored(0.5F, 0.5F, 0.5F, 0.5F)));
  EXPECT_EQ(pixels.at(10, 10), k_clear);
}

}  // namespace
}  // namespace tessarine::draw
