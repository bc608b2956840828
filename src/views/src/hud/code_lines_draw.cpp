// Queues code lines and span highlights. Main thread.
#include "views/hud/code_lines_draw.hpp"

#include <limits>

namespace tessarine::views::hud {
namespace font = compute::font;
namespace {

// The blanks between the code and its note.
constexpr std::string_view k_annotation_gap = "  ";
// Blanks leave no ink on the screen, so this value only fills the colour field of the gap's text
// entry.
constexpr font::Rgba k_gap_color{0, 0, 0, 1};

}  // namespace

// Takes the row plans from plan_code_lines and turns each into queued work: its indent guides
// become quads, and its code pieces and note become one text section. Because they share a
// section, the note follows on from the code without a position of its own.
void queue_code_lines(draw::QuadBrush& quads, draw::TextBrush& text, font::FontId annotation_font,
                      float right, const CodeMetrics& m,
                      const compute::codetext::ConstrainedLines& lines, std::uint64_t first,
                      std::uint64_t count, const CodeLineColors& colors, const CodeDepths& depths) {
  const font::Scale scale{m.font_scale_x, m.font_scale_y};
  for (const auto& plan : plan_code_lines(right, m, lines, first, count)) {
    for (const auto& guide : plan.guides) {
      draw::Quad quad;
      quad.top_color = colors.indent_marker;
      quad.rect = guide;
      quad.z = depths.background;
      quad.noise_factor = colors.indent_marker_noise;
      quad.queue(quads);
    }
    // The guides are queued before this test, so a row without text still shows its indent guides.
    if (!plan.has_text()) continue;
    font::TextSection section;
    section.position = {plan.text_x, plan.top};
    // Bounds are sizes counted from the position, not window edges: text starting at 40 with right
    // at 300 gets a width of 260. The height ends at clip_bottom, however far down the row begins.
    section.bounds = {right - plan.text_x, m.clip_bottom - plan.top};
    section.layout = {.wrap = false, .breaks = font::LineBreaks::AnyChar};
    for (const auto& piece : plan.pieces) {
      section.texts.push_back(
          {.text = piece.text, .scale = scale, .font = 0, .colour = piece.color, .z = depths.text});
    }
    if (plan.annotation) {
      // The gap uses the code's font 0, not annotation_font; row_text_boxes counts the same two
      // columns in front of a note.
      if (plan.annotation_gap) {
        section.texts.push_back({.text = k_annotation_gap,
                                 .scale = scale,
                                 .font = 0,
                                 .colour = k_gap_color,
                                 .z = depths.text});
      }
      section.texts.push_back({.text = *plan.annotation,
                               .scale = scale,
                               .font = annotation_font,
                               .colour = colors.decoration,
                               .z = depths.text});
    }
    text.queue(section);
    // The wrap mark sits at an x of its own, so it needs a second section. Its infinite width
    // keeps the right edge from cutting it, while clip_bottom still limits its height.
    if (plan.wrap_mark_x) {
      font::TextSection mark;
      mark.position = {*plan.wrap_mark_x, plan.top};
      mark.bounds = {std::numeric_limits<float>::infinity(), m.clip_bottom - plan.top};
      mark.texts.push_back({.text = k_wrap_mark,
                            .scale = scale,
                            .font = 0,
                            .colour = k_wrapped_comment_color,
                            .z = depths.text});
      text.queue(mark);
    }
  }
}

// Queues one flat quad for each rectangle that span_highlight_rects finds for the span, so a span
// without rectangles queues nothing. The caller picks colour and depth.
void draw_selection(const kestrel::SourceSpan& span, draw::QuadBrush& quads, float right,
                    const CodeMetrics& metrics, const compute::codetext::ConstrainedLines& lines,
                    const font::Rgba& color, float z) {
  // Held here: the rectangles live in the record, not in the view of them.
  const auto rects = span_highlight_rects(span, right, metrics, lines);
  for (const auto& r : rects.view()) {
    draw::Quad quad;
    quad.top_color = color;
    quad.rect = r;
    quad.z = z;
    quad.queue(quads);
  }
}

}  // namespace tessarine::views::hud
