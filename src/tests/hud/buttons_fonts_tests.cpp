// The buttons' fonts on a recording device: the icon font has the stop square every icon is
// sized by, scales are measured once per rectangle and window size, and each face of the
// editor, button and overlay brushes has the glyphs those views draw.
#include <gtest/gtest.h>

#include <memory>

#include "draw/text_brush.hpp"
#include "recording_device.hpp"
#include "views/hud/button_rules.hpp"
#include "views/hud/buttons_view.hpp"

namespace tessarine::views::hud {
namespace {

namespace font = compute::font;

TEST(ButtonFonts, TheIconFontMeasuresTheStopSquareOncePerSize) {
  auto device = std::make_shared<gpu::test_support::RecordingDevice>();
  draw::TextBrush brush(*device, button_fonts());
  IconScales cache;
  const compute::common::GlRect button{-0.1F, 0.1F, 0.0F, 0.0F};  // 96 x 54 pixels at 1920 x 1080
  const float s = icon_scale(brush, cache, button, 1920, 1080, 0);
  EXPECT_GT(s, 1.0F);
  EXPECT_EQ(cache.size(), 1U);
  // The square fills the shorter side: 54 pixels high at most.
  font::TextSection section;
  section.texts.push_back({.text = icon::stop, .scale = {s, s}, .font = 0});
  const auto bounds = brush.measure(section);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_NEAR(bounds->bottom - bounds->top, 54.0F, 1.0F);

  (void)icon_scale(brush, cache, {0.5F, 0.5F, 0.6F, 0.4F}, 1920, 1080, 0);
  EXPECT_EQ(cache.size(), 1U);  // the same size elsewhere shares the entry
  (void)icon_scale(brush, cache, button, 1280, 720, 0);
  EXPECT_EQ(cache.size(), 2U);  // a new window size is measured again
}

TEST(ButtonFonts, EveryIconHasAGlyph) {
  auto device = std::make_shared<gpu::test_support::RecordingDevice>();
  draw::TextBrush brush(*device, button_fonts());
  for (const char32_t c :
       {U'\uf0e2', U'\uf013', U'\uf08b', U'\uf1db', U'\uf02d', U'\uf0e0', U'\uf04b',
        U'\uf04d', U'\uf051', U'\uf04c', U'\uf149', U'\uf00c', U'\uf111', U'\uf059',
        U'\uf147', U'\uf196', U'\uf0da', U'\uf126', U'\uf014', U'\uf021'}) {
    EXPECT_NE(brush.glyph_id(0, c), 0U) << static_cast<std::uint32_t>(c);
  }
  // The light faces carry the branch labels.
  EXPECT_NE(brush.glyph_id(1, U'a'), 0U);
  EXPECT_NE(brush.glyph_id(2, U'a'), 0U);
}

TEST(EditorFonts, CaretWrapMarkAndOverlayFacesHaveTheirGlyphs) {
  auto device = std::make_shared<gpu::test_support::RecordingDevice>();
  draw::TextBrush editor(*device,
                         {font::DEJAVU_SANS_MONO.get(), font::DEJAVU_SANS_MONO_OBLIQUE.get(),
                          font::WENQUANYI_MICRO_HEI.get()});
  EXPECT_NE(editor.glyph_id(0, U'\u2503'), 0U);  // the caret
  EXPECT_NE(editor.glyph_id(0, U'\u21b3'), 0U);  // the wrap mark
  EXPECT_NE(editor.glyph_id(1, U't'), 0U);
  EXPECT_NE(editor.glyph_id(2, U'\u64a4'), 0U);  // a CJK key label
  draw::TextBrush overlay(*device,
                          {font::HANDWRITING.get(), font::FONT_AWESOME.get(),
                           font::OPEN_SANS_LIGHT_ITALIC.get(), font::WENQUANYI_MICRO_HEI.get()});
  EXPECT_NE(overlay.glyph_id(0, U'T'), 0U);
  EXPECT_NE(overlay.glyph_id(1, U'\uf061'), 0U);  // the step arrow of a lesson
  EXPECT_NE(overlay.glyph_id(1, U'\uf062'), 0U);
  EXPECT_NE(overlay.glyph_id(1, U'\uf063'), 0U);
}

}  // namespace
}  // namespace tessarine::views::hud
