// The layout pass: the menu button's rectangle from the shipped style, the user-camera flags of
// a document, and the camera's horizontal centre, which moves only when the editor panel's edge
// does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "codeinput/code_inputs.hpp"
#include "platform/utf8.hpp"
#include "style/style_document.hpp"
#include "style_test_support.hpp"
#include "tessarine_compute/codeinput/api_summary_layout.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute {
namespace {

TEST(LayoutPass, TheMenuButtonIsTwentyFourPixelsSquareInTheTopLeftCorner) {
  State state = State::create(1920, 1080, Fullscreen::yes);
  state.apply_style();
  const common::GlRect& rect = state.menu_button.rect;
  // 1080 x 0.022 = 23.76, rounded to 24 pixels.
  const float w = 2.0F * 24.0F / 1920.0F;
  const float h = 2.0F * 24.0F / 1080.0F;
  EXPECT_NEAR(rect.right - rect.left, w, 1e-6F);
  EXPECT_NEAR(rect.top - rect.bottom, h, 1e-6F);
  EXPECT_NEAR(rect.left, 0.2F * w - 1.0F, 1e-6F);
  EXPECT_NEAR(rect.top, 1.0F - 0.18F * h, 1e-6F);
}

TEST(LayoutPass, ADocumentWithoutTheCameraFlagsClearsThem) {
  State state = State::create(1920, 1080, Fullscreen::yes);
  state.apply_style(style::parse("enable_user_zoom: true\nenable_user_pan: true\n"));
  EXPECT_TRUE(state.enable_user_zoom);
  EXPECT_TRUE(state.enable_user_pan);
  state.apply_style(style::parse("other: 1\n"));
  EXPECT_FALSE(state.enable_user_zoom);
  EXPECT_FALSE(state.enable_user_pan);
}

TEST(LayoutPass, TheCameraMovesAcrossOnlyWhenThePanelEdgeMoved) {
  State state = State::create(1920, 1080, Fullscreen::yes);
  state.apply_style();
  state.camera_x = 123.0F;
  state.apply_style();
  EXPECT_EQ(state.camera_x, 123.0F) << "the same layout leaves the camera";
  state.ui_scale = 1.5F;
  state.apply_style();
  EXPECT_NE(state.camera_x, 123.0F) << "a wider panel moves the world's centre";
  const float centred = state.camera_x;
  state.camera_x = centred + 1.0F;
  state.apply_style();
  EXPECT_EQ(state.camera_x, centred + 1.0F);
}

TEST(LayoutPass, EdgesWithinRoundingAreTheSame) {
  EXPECT_FALSE(edge_moved(0.3F, 0.3F));
  EXPECT_FALSE(edge_moved(0.3F, std::nextafter(0.3F, 1.0F)));
  EXPECT_TRUE(edge_moved(0.3F, 0.31F));
  EXPECT_FALSE(edge_moved(0.0F, 1e-9F));
}

// The level that brings the power switch, entered with the game's levels at 1920 x 1080: its
// function summary before a message pointing at the saved solutions' bar, while the message keeps
// a lane free of the summary's text and after it has faded. The summary's lines end only where a
// phrase ends (after a comma, or where a function's description begins a line of its own), and
// the code's rows keep their pixel row throughout.
TEST(LayoutPass, TheSummaryWrapsBetweenPhrasesAndABarMessageMovesNoRowOfCode) {
  State state = State::create(1920, 1080, Fullscreen::no);
  auto levels = world::parse_levels(world::embedded_level_document());
  ASSERT_TRUE(levels.has_value());
  state.world->set_levels(std::move(*levels), 1920, 1080);
  state.world->select_level("psw1", 1920, 1080);
  state.profiles->profiles.push_back(progress::Progress::create());
  state.apply_style();
  state.load_editor_level();
  const auto robot = [&state]() -> const codeinput::CodeEntry& {
    return state.code_inputs().entries.at(robo_api::CodeableKind::Robot);
  };
  font::GlyphCalculator measurer(font::markup_text_fonts());
  const auto expect_phrase_lines = [&](const char* when) {
    const font::TextSection section = codeinput::api_summary_section(robot().api_summary);
    const auto layout = measurer.lay_out(section);
    ASSERT_GE(layout->lines.size(), 2U) << when;
    for (std::size_t i = 0; i + 1 < layout->lines.size(); ++i) {
      const font::LineBox& line = layout->lines[i];
      const font::LineBox& next_line = layout->lines[i + 1];
      if (next_line.glyph_count == 0) continue;
      const font::PositionedGlyph& next = layout->glyphs[next_line.first_glyph];
      const bool own_line = next.byte_index == 0 && next.text_index > 0 &&
                            section.texts[next.text_index - 1].text == "\n";
      std::string text;
      for (std::uint32_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g) {
        platform::append_utf8(text, layout->glyphs[g].character);
      }
      text.erase(text.find_last_not_of(' ') + 1);
      EXPECT_TRUE(own_line || text.ends_with(',')) << when << ": a line ends in \"" << text << '"';
    }
  };
  const std::uint32_t rows = robot().text.text_top_px;
  expect_phrase_lines("before the message");

  state.overlay = overlay::CurrentOverlay{
      .kind = overlay::TutorialOverlay::BranchSelect, .since = 1.0, .level_id = "psw1"};
  state.follow_bar_lane(1.0);
  ASSERT_TRUE(state.code_inputs().summary_lane) << "the message keeps a lane free";
  expect_phrase_lines("while the message shows");
  EXPECT_EQ(robot().text.text_top_px, rows) << "the message moves no row";

  state.overlay.reset();
  state.follow_bar_lane(2.0);
  state.follow_bar_lane(1000.0);
  ASSERT_FALSE(state.code_inputs().summary_lane) << "faded, the message frees its lane";
  EXPECT_EQ(robot().text.text_top_px, rows) << "its fading moves no row";
}

}  // namespace
}  // namespace tessarine::compute
