// The available-functions block: names found where their glyphs were drawn, presses marking
// every name under the pointer, empty names and the Chinese body font.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tessarine_compute/markup/markup_text_block.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "test_support.hpp"

namespace tessarine::compute::markup {
namespace {

// The tests start from a finished layout: pieces first, then a style for a 1920 by 1080 screen
// with the block's top 40 px down. Expected sizes and bounds below rest on these numbers, for
// instance a code size of 0.013 × 1080, about 14 px.
MarkupText laid_out_block(std::vector<OwnedTextPiece> pieces, bool cjk = false) {
  MarkupText block(std::make_shared<font::GlyphCalculator>(font::markup_text_fonts()));
  block.set_pieces(std::move(pieces), cjk);
  block.apply_style(MarkupTextStyleValues{0.013, 0.016, 0.8, 0.35}, 0.5F, 40.0F, 1920, 1080, 1.0F);
  return block;
}

// Five pieces, of which the two in backticks become names. Blank and comma are pieces of their own
// and must give none.
std::vector<OwnedTextPiece> available_line() {
  return {{"Available:"}, {" "}, {"`robo_left()`"}, {", "}, {"`robo_forward()`"}};
}

TEST(MarkupTextBlock, NamesAreFoundWhereTheyWereDrawn) {
  const struct {
    const char* name;
    std::vector<OwnedTextPiece> pieces;
    // Names come without backticks, parentheses or surrounding blanks, in text order and with
    // repeats kept.
    std::vector<std::string> names;
    // False for a block without pieces, whose height is then nullopt rather than zero.
    bool has_height;
  } cases[] = {
      {"no pieces", {}, {}, false},
      {"the available-functions line", available_line(), {"robo_left", "robo_forward"}, true},
      {"a piece without a backtick has no name", {{"plain words"}}, {}, true},
      {"the same name twice",
       {{"`robo_left()`"}, {" and "}, {"`robo_left()`"}},
       {"robo_left", "robo_left"},
       true},
      {"blanks around the name are dropped", {{"` robo_scan ()`"}}, {"robo_scan"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MarkupText block = laid_out_block(c.pieces);
    std::vector<std::string> names;
    for (const auto& name : block.names()) {
      names.push_back(name.name);
      EXPECT_LT(name.button.rect.left, name.button.rect.right);
      // Bottom is below top because y grows upwards here, with 1 at the upper edge of the screen.
      // The bound on the next line is therefore 1 - 80 / 1080, about 0.926.
      EXPECT_LT(name.button.rect.bottom, name.button.rect.top);
      EXPECT_LT(name.button.rect.top, 1.0F - 2.0F * 40.0F / 1080.0F);  // below the block's top
      // The state of a button not pressed yet: this click time and an empty clicked. A press
      // replaces both.
      EXPECT_EQ(name.button.click_time, -10.0);
      EXPECT_FALSE(name.button.clicked);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(block.height().has_value(), c.has_height);
    // Buttons of the same name share one rect, although the name is drawn twice. This is why a
    // single press marks both of them in the press test.
    if (c.names.size() == 2 && c.names[0] == c.names[1]) {
      EXPECT_EQ(block.names()[0].button.rect, block.names()[1].button.rect);
    }
  }
}

TEST(MarkupTextBlock, NamesSitInTextOrder) {
  const MarkupText block = laid_out_block(available_line());
  ASSERT_EQ(block.names().size(), 2U);
  // The first button ends before the second begins, so the two do not overlap and a press cannot
  // hit both.
  EXPECT_LT(block.names()[0].button.rect.right, block.names()[1].button.rect.left);
  ASSERT_TRUE(block.height());
  EXPECT_GT(*block.height(), 40);
}

TEST(MarkupTextBlock, PressesMarkEveryNameUnderThePointer) {
  MarkupText block =
      laid_out_block({{"`robo_left()`"}, {" "}, {"`robo_left()`"}, {" "}, {"`robo_forward()`"}});
  ASSERT_EQ(block.names().size(), 3U);
  // The first robo_left button serves as the target. The second has the same rect, while
  // robo_forward lies elsewhere and must stay unmarked in the three cases.
  const auto rect = block.names()[0].button.rect;
  const std::uint64_t layouts = block.layout_count();
  const struct {
    const char* name;
    float x;
    float y;
    std::vector<bool> marked;
  } cases[] = {
      {"outside", -1.0F, -1.0F, {false, false, false}},
      {"on the corner: both robo_left buttons", rect.left, rect.top, {true, true, false}},
      {"inside", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, {true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy per case, so marks left by one press do not show up in the next.
    MarkupText pressed = block;
    pressed.press(c.x, c.y, 7, 12.5);
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& button = pressed.names()[i].button;
      // clicked is empty until a press hits the button; then it holds the press's third argument,
      // 7, and click_time the fourth, 12.5.
      EXPECT_EQ(button.clicked.has_value(), c.marked[i]) << i;
      if (c.marked[i]) {
        EXPECT_EQ(*button.clicked, 7U);
        EXPECT_EQ(button.click_time, 12.5);
      }
    }
  }
  EXPECT_EQ(block.layout_count(), layouts);  // presses never lay out
}

TEST(MarkupTextBlock, EmptyNamesAreSkippedAndLogged) {
  // The names are read during the layout in the next statement, so the capture must already be
  // running.
  platform::test_support::LogCapture log("tessarine_compute::markup");
  const MarkupText block = laid_out_block({{"``"}, {" "}, {"` (x)`"}, {" "}, {"`robo_use()`"}});
  // Nothing stands between the backticks of the first piece, and just a blank before the
  // parenthesis of the second. Both leave an empty name, which gives one log line each and no
  // button.
  ASSERT_EQ(block.names().size(), 1U);
  EXPECT_EQ(block.names()[0].name, "robo_use");
  EXPECT_EQ(log.lines().size(), 2U) << log.text();
}

TEST(MarkupTextBlock, CjkBodyUsesTheChineseFont) {
  const MarkupText block = laid_out_block({{"可用："}, {"`robo_left()`"}}, true);
  const auto source = block.section_template();
  EXPECT_EQ(source.body.font, 2U);
  // The factor 0.8 applies to the body alone: 13.82 rounds up to 14 while the code's 14.04 rounds
  // down, so the two sizes agree here by rounding.
  EXPECT_EQ(source.body.scale, (font::Scale{14.0F, 14.0F}));  // 0.8 × 0.016 × 1080, rounded
  EXPECT_EQ(source.code.font, 0U);
  EXPECT_EQ(source.code.scale, (font::Scale{14.0F, 14.0F}));  // 0.013 × 1080 = 14.04
  EXPECT_EQ(block.names().size(), 1U);
}

}  // namespace
}  // namespace tessarine::compute::markup
