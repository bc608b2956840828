// Queuing code lines and span highlights on a recording device: guides and highlights become
// pixel quads at their layer's depth, code and notes become glyphs at the text depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "draw/gfx_context.hpp"
#include "draw/text_brush.hpp"
#include "recording_device.hpp"
#include "views/hud/code_lines_draw.hpp"

namespace tessarine::views::hud {
namespace {

TEST(QueueCodeLines, GuidesAndHighlightsAreQuadsCodeAndNotesAreGlyphs) {
  auto device = std::make_shared<gpu::test_support::RecordingDevice>();
  const auto targets = device->window_targets(800, 600);
  draw::GfxContext graphics(device, targets.color, targets.depth, draw::GraphicsSettings{});
  draw::TextBrush text(*device, {compute::font::DEJAVU_SANS_MONO.get(),
                                 compute::font::DEJAVU_SANS_MONO_OBLIQUE.get()});

  compute::codetext::ConstrainedLines lines;
  compute::codetext::ConstrainedRow first;
  first.text = "loop";
  compute::codetext::ConstrainedRow second;
  second.text = "    a()";
  second.annotation = std::string_view("f");
  compute::codetext::ConstrainedRow third;
  third.text = "b";
  third.indent = 4;
  third.continued = true;
  lines.rows = {first, second, third};
  lines.wraps = {{.line = 1, .column = 7, .row = 2}};

  CodeMetrics m;
  m.line_height = 20;
  m.line_gap = 4;
  m.char_width = 10;
  m.origin_x = 30;
  m.origin_y = 10;
  m.clip_bottom = 500;
  m.font_scale_x = 20;
  m.font_scale_y = 20;
  CodeDepths depths;
  depths.text = 0.5F;
  depths.background = 0.6F;

  queue_code_lines(graphics.quad_brush, text, 1, 700, m, lines, 0, 10,
                   {.indent_marker = {1, 1, 1, 1},
                    .indent_marker_noise = 0,
                    .decoration = {0.5F, 0.5F, 0.5F, 1}},
                   depths);
  const auto quads = graphics.quad_brush.queued();
  ASSERT_EQ(quads.size(), 2U);  // one guide on each indented row
  EXPECT_TRUE(std::ranges::all_of(quads, [](const auto& q) { return q.left_top[2] == 0.6F; }));

  // "loop", "a()", "f" and "b", plus the wrap mark; blanks may or may not have glyphs.
  const auto& glyphs = text.queued();
  EXPECT_GE(glyphs.size(), 10U);
  EXPECT_TRUE(std::ranges::all_of(glyphs, [](const auto& g) { return g.z == 0.5F; }));

  draw_selection({1, 1, 2, 3}, graphics.quad_brush, 700, m, lines, {0, 0, 1, 1}, 0.4F);
  EXPECT_EQ(graphics.quad_brush.queued().size(), 5U);  // two guides, three highlight quads
}

}  // namespace
}  // namespace tessarine::views::hud
