// Text drawn on Mesa's software rasterizer and read back: glyphs of several runs, fonts, scales
// and colours inside the boxes the glyph calculator reports, alignments, wrapping, text against
// quads by depth, Chinese and icon glyphs, and a glyph cache that grows or refills without
// losing glyphs. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "draw/gfx_context.hpp"
#include "draw/quad.hpp"
#include "draw/text_brush.hpp"
#include "gl_harness.hpp"
#include "gl_pixels.hpp"
#include "gl_session.hpp"

namespace tessarine::draw {
namespace {

using gpu::test_support::gl_device;
using gpu::test_support::Pixels;

// The tests repeat this size as plain numbers: the alignment test anchors its text at (240, 120),
// the middle of the target, and the depth test covers all of it with a 480 x 240 quad. Change them
// together.
constexpr std::uint16_t k_width = 480;
constexpr std::uint16_t k_height = 240;

// The pixel box where a channel is above a threshold; none when no pixel is.
struct Ink {
  // The box starts inside out, with left and top at the far edges and right and bottom at -1, so
  // the first inked pixel replaces all four through min and max. Right stays negative exactly when
  // no pixel was found, which is what empty() tests.
  int left = k_width;
  int top = k_height;
  int right = -1;  // exclusive
  int bottom = -1;

  [[nodiscard]] bool empty() const { return right < 0; }
};

// Where `channel` (0 red, 1 green, 2 blue, 3 alpha) is above 40.
Ink ink_of(const Pixels& pixels, int channel) {
  Ink ink;
  for (int y = 0; y < k_height; ++y) {
    for (int x = 0; x < k_width; ++x) {
      // The comparison is strict, so faint antialiased edges of 40 or less do not widen the box. A
      // single inked pixel at x = 7 gives left 7 and right 8, a width of 1, because right and
      // bottom are exclusive.
      if (pixels.at(static_cast<std::uint32_t>(x),
                    static_cast<std::uint32_t>(y))[static_cast<std::size_t>(channel)] > 40) {
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
      }
    }
  }
  return ink;
}

// Whether the ink lies inside `box` grown by one pixel each way.
::testing::AssertionResult inside(const Ink& ink, const compute::common::PixelRect& box) {
  // Empty ink needs its own check: its left of 480 and right of -1 would pass the four comparisons
  // below for a box within the target, and a blank frame would count as a success.
  if (ink.empty()) return ::testing::AssertionFailure() << "nothing drawn";
  // The box has fractional edges and the ink whole ones. A box from 20.37 allows ink from 19.37
  // on, so column 20 passes and column 19 fails.
  if (static_cast<float>(ink.left) < box.left - 1.0F ||
      static_cast<float>(ink.top) < box.top - 1.0F ||
      static_cast<float>(ink.right) > box.right + 1.0F ||
      static_cast<float>(ink.bottom) > box.bottom + 1.0F) {
    return ::testing::AssertionFailure()
           << "ink (" << ink.left << ", " << ink.top << ")-(" << ink.right << ", " << ink.bottom
           << ") leaves (" << box.left << ", " << box.top << ")-(" << box.right << ", "
           << box.bottom << ")";
  }
  return ::testing::AssertionSuccess();
}

// The order matters: a run picks its font by its index in this list, 0 for the monospaced, 1 for
// the light and 2 for the bold one.
font::FontList three_fonts() {
  return {font::DEJAVU_SANS_MONO.get(), font::OPEN_SANS_LIGHT.get(), font::EXO_BOLD.get()};
}

class GlTextTest : public ::testing::Test {
 protected:
  // The deleter does nothing because the device belongs to the process-wide session and must
  // outlive each fixture. The targets are made anew for each test.
  GlTextTest()
      : device_(&gl_device(), [](gpu::Device*) {}),
        targets_(gpu::test_support::make_offscreen_targets(gl_device(), k_width, k_height)),
        graphics_(device_, targets_.color, targets_.depth, GraphicsSettings{}) {
    clear();
  }

  // Tests that loop over cases call this before each one; ink left from an earlier case would
  // otherwise be measured with the new text. Depth 1.0 is the farthest value, so text and quads at
  // smaller z can draw.
  void clear() {
    gl_device().clear_color(*targets_.color, {0, 0, 0, 0});
    gl_device().clear_depth(*targets_.depth, 1.0F);
    gl_device().clear_stencil(*targets_.depth, 0);
  }

  TextBrush brush(font::FontList fonts, TextBrushSettings settings = {}) {
    return TextBrush(gl_device(), std::move(fonts), settings);
  }

  Pixels read() { return Pixels(*targets_.color); }

  // Members are initialised in this order, and graphics_ is built from the device and the targets,
  // so it has to stay last.
  std::shared_ptr<gpu::Device> device_;
  gpu::test_support::OffscreenTargets targets_;
  GfxContext graphics_;
};

// A section of one run in font 0.
font::TextSection section_of(std::string_view text, font::Point position, float scale,
                             font::Rgba colour = {1, 1, 1, 1}) {
  font::TextSection section;
  section.position = position;
  // Font 0 and depth 0.5 are starting values; tests that need others overwrite them through
  // texts[0], as the depth test does with z and the icon test with the font.
  section.texts.push_back({text, {scale, scale}, 0, colour, 0.5F});
  return section;
}

TEST_F(GlTextTest, RunsOfSeveralFontsScalesAndColoursLandInTheirGlyphBoxes) {
  TextBrush text = brush(three_fonts());
  const struct {
    const char* name;
    font::Point position;
    std::array<float, 3> scales;
  } cases[] = {{"whole pixels", {20.0F, 30.0F}, {24.0F, 32.0F, 18.0F}},
               {"fractions of pixels", {20.37F, 30.61F}, {24.5F, 40.0F, 13.0F}},
               {"small sizes", {5.0F, 5.5F}, {9.0F, 11.0F, 12.0F}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    font::TextSection section;
    section.position = c.position;
    // Each run has one pure primary colour, and its index equals the number of that colour
    // channel: run 0 is red, run 1 green, run 2 blue. That lets ink_of(pixels, run) separate the
    // three runs in a single frame.
    section.texts.push_back({"Mono fig ", {c.scales[0], c.scales[0]}, 0, {1, 0, 0, 1}, 0.5F});
    section.texts.push_back({"Light quay ", {c.scales[1], c.scales[1]}, 1, {0, 1, 0, 1}, 0.5F});
    section.texts.push_back({"Bold jolt", {c.scales[2], c.scales[2]}, 2, {0, 0, 1, 1}, 0.5F});
    const auto layout = text.glyph_positions(section);
    text.queue(section);
    graphics_.draw_queued_text(text);
    // Drawing must empty the queue, or the next case would draw this section again.
    EXPECT_TRUE(text.queued().empty());
    const Pixels pixels = read();
    for (std::uint32_t run = 0; run < 3; ++run) {
      SCOPED_TRACE(run);
      // Starting without a value makes the first glyph's box the initial union; a zero rectangle
      // would stretch the union to the target's corner.
      std::optional<compute::common::PixelRect> boxes;
      for (const font::PositionedGlyph& glyph : layout->glyphs) {
        if (glyph.text_index != run) continue;
        const compute::common::PixelRect box = font::glyph_box(text.calculator(), glyph);
        boxes = boxes ? font::union_of(*boxes, box) : box;
      }
      ASSERT_TRUE(boxes);
      const Ink ink = ink_of(pixels, static_cast<int>(run));
      EXPECT_TRUE(inside(ink, *boxes));
      // The ink fills most of the run's boxes: neither shrunk nor shifted out of them.
      EXPECT_GT(static_cast<float>(ink.right - ink.left), 0.8F * (boxes->right - boxes->left));
      EXPECT_GT(static_cast<float>(ink.bottom - ink.top), 0.5F * (boxes->bottom - boxes->top));
    }
  }
}

TEST_F(GlTextTest, MeasuredBoundsHoldTheDrawnTextForEveryAlignment) {
  TextBrush text = brush(three_fonts());
  using font::HorizontalAlign;
  using font::VerticalAlign;
  const struct {
    HorizontalAlign horizontal;
    VerticalAlign vertical;
  } cases[] = {{HorizontalAlign::Left, VerticalAlign::Top},
               {HorizontalAlign::Center, VerticalAlign::Top},
               {HorizontalAlign::Right, VerticalAlign::Top},
               {HorizontalAlign::Left, VerticalAlign::Center},
               {HorizontalAlign::Center, VerticalAlign::Center},
               {HorizontalAlign::Right, VerticalAlign::Center},
               {HorizontalAlign::Left, VerticalAlign::Bottom},
               {HorizontalAlign::Center, VerticalAlign::Bottom},
               {HorizontalAlign::Right, VerticalAlign::Bottom}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.horizontal) * 3 + static_cast<int>(c.vertical));
    clear();
    font::TextSection section = section_of("Aligned HX", {240.0F, 120.0F}, 30.0F);
    section.layout.horizontal = c.horizontal;
    section.layout.vertical = c.vertical;
    const std::optional<compute::common::PixelRect> bounds = text.measure(section);
    ASSERT_TRUE(bounds);
    // The block sits on the position's side that the alignment names.
    const float middle_x = (bounds->left + bounds->right) / 2.0F;
    const float middle_y = (bounds->top + bounds->bottom) / 2.0F;
    // Left means the text starts at x = 240 and runs rightwards, so its middle lies beyond 240;
    // Right is the reverse.
    switch (c.horizontal) {
      case HorizontalAlign::Left:
        EXPECT_GT(middle_x, 240.0F);
        break;
      case HorizontalAlign::Center:
        EXPECT_NEAR(middle_x, 240.0F, 6.0F);
        break;
      case HorizontalAlign::Right:
        EXPECT_LT(middle_x, 240.0F);
        break;
    }
    // Pixel y grows downwards, so text whose top is at 120 has its middle at a larger y.
    switch (c.vertical) {
      case VerticalAlign::Top:
        EXPECT_GT(middle_y, 120.0F);
        break;
      case VerticalAlign::Center:
        EXPECT_NEAR(middle_y, 120.0F, 6.0F);
        break;
      case VerticalAlign::Bottom:
        EXPECT_LT(middle_y, 120.0F);
        break;
    }
    text.queue(section);
    graphics_.draw_queued_text(text);
    const Ink ink = ink_of(read(), 0);
    // This limits the ink from outside, and the two checks after it limit the gap from inside.
    // With a left bound of 100, the ink must start between 99 and 104.
    EXPECT_TRUE(inside(ink, *bounds));
    // Drawn extent and measured bounds agree: the H at the start and the X at the end reach
    // their boxes' edges within a pixel's bearing.
    EXPECT_LE(static_cast<float>(ink.left) - bounds->left, 4.0F);
    EXPECT_LE(bounds->right - static_cast<float>(ink.right), 4.0F);
  }
}

TEST_F(GlTextTest, TextWrapsAtTheBoundsAndAtLineFeeds) {
  TextBrush text = brush(three_fonts());
  const struct {
    const char* name;
    const char* text;
    float width;
    std::size_t lines;
  } cases[] = {{"one line", "wide words here", 10'000.0F, 1},
               {"line feed", "wide\nwords", 10'000.0F, 2},
               {"bounds", "wide words here", 160.0F, 2},
               {"bounds and line feed", "wide words\nhere", 140.0F, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    font::TextSection section = section_of(c.text, {10.0F, 10.0F}, 28.0F);
    // A width of 10,000 is far beyond the text, so only line feeds break it. In the last case the
    // width of 140 splits "wide words" and the line feed adds the third line.
    section.bounds.width = c.width;
    const auto layout = text.glyph_positions(section);
    EXPECT_EQ(layout->lines.size(), c.lines);
    ASSERT_TRUE(layout->bounds);
    text.queue(section);
    graphics_.draw_queued_text(text);
    const Pixels pixels = read();
    EXPECT_TRUE(inside(ink_of(pixels, 0), *layout->bounds));
    // Every line has ink of its own within its box.
    for (const font::LineBox& line : layout->lines) {
      bool inked = false;
      for (int y = static_cast<int>(line.box.top) + 1; y < static_cast<int>(line.box.bottom); ++y) {
        // The !inked condition ends the search at the first hit and also keeps a later blank pixel
        // from overwriting it.
        for (int x = 0; x < k_width && !inked; ++x) {
          inked = pixels.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))[0] > 40;
        }
      }
      EXPECT_TRUE(inked) << "line at " << line.baseline;
    }
  }
}

TEST_F(GlTextTest, TextBehindAQuadStaysHiddenWhicheverIsDrawnFirst) {
  TextBrush text = brush(three_fonts());
  for (const bool text_first : {true, false}) {
    SCOPED_TRACE(text_first ? "text first" : "quad first");
    clear();
    font::TextSection section = section_of("HHHH", {20.0F, 20.0F}, 60.0F, {1, 1, 1, 1});
    // Smaller z is nearer: the text at 0.9 lies behind the quad at 0.5 and in front of the cleared
    // depth of 1.0.
    section.texts[0].z = 0.9F;
    Quad quad;
    quad.top_color = {0, 0, 1, 1};
    quad.rect = draw::PixelRect{0.0F, 0.0F, 480.0F, 240.0F};
    quad.z = 0.5F;
    if (text_first) {
      text.queue(section);
      graphics_.draw_queued_text(text);
      quad.queue(graphics_.quad_brush);
      graphics_.quad_brush.flush(gl_device());
    } else {
      // The quad is only queued here, with no flush of its own. The blue check below therefore
      // also relies on draw_queued_text bringing out waiting quads.
      quad.queue(graphics_.quad_brush);
      text.queue(section);
      graphics_.draw_queued_text(text);
    }
    const Pixels pixels = read();
    // The text is white and the quad pure blue, so any red would be text showing through. The blue
    // check proves that the quad was drawn and the frame is not simply blank.
    EXPECT_TRUE(ink_of(pixels, 0).empty());
    EXPECT_FALSE(ink_of(pixels, 2).empty());
  }
}

TEST_F(GlTextTest, ChineseAndIconGlyphsDraw) {
  TextBrush text = brush({font::WENQUANYI_MICRO_HEI.get(), font::FONT_AWESOME.get()});
  const struct {
    const char* name;
    const char* text;
    font::FontId font;
  } cases[] = {{"WenQuanYi", "\xe4\xb8\xad\xe6\x96\x87", 0},  // 中文
               {"Font Awesome stop", "\xef\x81\x8d", 1}};     // U+F04D
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    font::TextSection section = section_of(c.text, {30.0F, 30.0F}, 48.0F);
    section.texts[0].font = c.font;
    const auto layout = text.glyph_positions(section);
    ASSERT_FALSE(layout->glyphs.empty());
    // Glyph 0 is a font's placeholder for characters it lacks. It may leave ink of its own, so the
    // ink checks alone would not notice a missing character.
    for (const font::PositionedGlyph& glyph : layout->glyphs) EXPECT_NE(glyph.glyph, 0);
    text.queue(section);
    graphics_.draw_queued_text(text);
    const Ink ink = ink_of(read(), 0);
    ASSERT_TRUE(layout->bounds);
    EXPECT_TRUE(inside(ink, *layout->bounds));
    EXPECT_GT(ink.right - ink.left, 20);
  }
}

TEST_F(GlTextTest, AFullCacheGrowsOrRefillsWithoutLosingGlyphs) {
  // Two frames of the same letters at two sizes: each fits a 128 x 128 cache alone, both do not.
  // The second must look the same however full the cache was.
  const std::string letters = "ABCDEFGHIJKLMNOP";
  // Each frame is cleared first, so the returned bytes hold only the second one, at scale 44. The
  // first, at 40, serves to fill the cache.
  auto draw_frames = [&](TextBrush& text) {
    for (const float scale : {40.0F, 44.0F}) {
      clear();
      font::TextSection section = section_of(letters, {4.0F, 4.0F}, scale);
      section.bounds.width = 470.0F;
      text.queue(section);
      graphics_.draw_queued_text(text);
    }
    return read().bytes();
  };
  // With room for both sizes this brush neither grows nor refills, and its frame is the reference
  // that the other two must match byte for byte.
  TextBrush roomy = brush(three_fonts(), {.cache_side = 2048});
  const std::vector<std::uint8_t> expected = draw_frames(roomy);
  EXPECT_EQ(roomy.cache_refills(), 0U);

  TextBrush growing = brush(three_fonts(), {.cache_side = 128});
  EXPECT_EQ(draw_frames(growing), expected);
  EXPECT_GT(growing.cache_side(), 128U);
  EXPECT_EQ(growing.cache_refills(), 0U);

  // The maximum equals the starting side, so this cache cannot grow. The first frame fits, and the
  // second forces exactly one refill.
  TextBrush capped = brush(three_fonts(), {.cache_side = 128, .max_cache_side = 128});
  EXPECT_EQ(draw_frames(capped), expected);
  EXPECT_EQ(capped.cache_side(), 128U);
  EXPECT_EQ(capped.cache_refills(), 1U);
}

TEST_F(GlTextTest, SectionsThatCannotBePlacedDrawNothing) {
  TextBrush text = brush(three_fonts());
  for (const float bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    font::TextSection section = section_of("Lost", {bad, 10.0F}, 30.0F);
    EXPECT_FALSE(text.measure(section));
    // A position with a non-finite coordinate is turned away when queued, not when drawn: the
    // queue is checked before any draw call. The first section has a bad x, the second a bad y.
    text.queue(section);
    section.position = {10.0F, bad};
    text.queue(section);
  }
  EXPECT_TRUE(text.queued().empty());
  // Scales and places no glyph can be drawn at are left out without harm.
  const struct {
    float scale;
    font::Point position;
  } unusable[] = {{std::numeric_limits<float>::quiet_NaN(), {10.0F, 10.0F}},
                  {1.0e9F, {10.0F, 10.0F}},
                  {-20.0F, {10.0F, 10.0F}},
                  {20.0F, {1.0e30F, -1.0e30F}}};
  for (const auto& c : unusable) text.queue(section_of("Lost", c.position, c.scale));
  graphics_.draw_queued_text(text);
  // Alpha is read here, so ink of any colour would count. The fixture's clear is enough, as
  // nothing was drawn before.
  EXPECT_TRUE(ink_of(read(), 3).empty());
}

}  // namespace
}  // namespace tessarine::draw
