// An editor's function summary through its markup text block: the block takes the items, the
// summary takes back the block's bottom, sizes, names and the presses on them, and drawing
// rebuilds from the summary the section the layout measured.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tessarine_compute/codeinput/api_summary_layout.hpp"
#include "tessarine_compute_font/fonts.hpp"

namespace tessarine::compute::codeinput {
namespace {

TEST(ApiSummaryLayout, FillsTheSummaryFromItsBlock) {
  ApiSummary summary;
  for (const char* text : {"Available:", " ", "`robo_left()`", ", ", "`robo_forward()`"}) {
    summary.items.push_back({text, false, false});
  }
  markup::MarkupText block(std::make_shared<font::GlyphCalculator>(font::markup_text_fonts()));
  block.apply_style(markup::MarkupTextStyleValues{}, 0.5F, 30.0F, 1280, 720, 1.0F);
  fill_markup_text(block, summary, 1280, 720);
  ASSERT_EQ(block.names().size(), 2U);
  const auto rect = block.names()[1].button.rect;
  block.press(rect.left, rect.bottom, 3, 1.0);
  update_api_summary(block, summary);
  ASSERT_TRUE(summary.bottom_px);
  EXPECT_EQ(*summary.bottom_px, static_cast<float>(*block.height()));
  std::vector<bool> clicked;
  for (const auto& item : summary.items) clicked.push_back(item.clicked);
  EXPECT_EQ(clicked, (std::vector<bool>{false, false, false, false, true}));
  EXPECT_FALSE(block.names()[1].button.clicked);  // taken
  EXPECT_EQ(summary.metrics, block.metrics());
  EXPECT_EQ(summary.names, block.names());

  // Drawing rebuilds from the summary the section the layout measured.
  const font::TextSection drawn = api_summary_section(summary);
  const font::TextSection measured = markup::markup_text_sections(block.section_template());
  EXPECT_EQ(drawn.position, measured.position);
  EXPECT_EQ(drawn.bounds, measured.bounds);
  ASSERT_EQ(drawn.texts.size(), measured.texts.size());
  for (std::size_t i = 0; i < drawn.texts.size(); ++i) {
    EXPECT_EQ(drawn.texts[i].text, measured.texts[i].text);
    EXPECT_EQ(drawn.texts[i].font, measured.texts[i].font);
    EXPECT_EQ(drawn.texts[i].scale, measured.texts[i].scale);
  }

  const markup::MarkupText copy = block;  // a published copy: drawable, not measurable
  EXPECT_EQ(copy.names(), block.names());
  EXPECT_EQ(copy.height(), block.height());
}

}  // namespace
}  // namespace tessarine::compute::codeinput
