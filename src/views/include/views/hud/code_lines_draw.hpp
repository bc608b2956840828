// Queues program text and its highlights for drawing: the code lines' text sections on the
// caller's text brush and their indentation guides and highlight quads on the quad queue. The
// caller flushes and draws. Main thread.
#pragma once

#include <cstdint>

#include "draw/quad_brush.hpp"
#include "draw/text_brush.hpp"
#include "views/hud/code_lines.hpp"

namespace tessarine::views::hud {

// Style colours the code lines use.
struct CodeLineColors {
  compute::font::Rgba indent_marker{};
  float indent_marker_noise = 0;
  compute::font::Rgba decoration{};  // call-stack notes after the code
};

// Queues display lines `first` through `first + count` (font 0 for code and wrap marks,
// `annotation_font` for notes) and their indentation guides.
void queue_code_lines(draw::QuadBrush& quads, draw::TextBrush& text,
                      compute::font::FontId annotation_font, float right,
                      const CodeMetrics& metrics, const compute::codetext::ConstrainedLines& lines,
                      std::uint64_t first, std::uint64_t count, const CodeLineColors& colors,
                      const CodeDepths& depths);

// Queues the highlight quads of `span` (1-based, end exclusive) in `color` at depth `z`.
void draw_selection(const kestrel::SourceSpan& span, draw::QuadBrush& quads, float right,
                    const CodeMetrics& metrics, const compute::codetext::ConstrainedLines& lines,
                    const compute::font::Rgba& color, float z);

}  // namespace tessarine::views::hud
