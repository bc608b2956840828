// Layout of program text on screen: where each display line, its syntax-coloured pieces, its
// indentation guides and its wrap mark go, and which rectangles highlight a span or the
// selection. Pure functions returning what to draw, shared by the code editor and the
// information panel's code view; main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kestrel_lang/source_span.hpp"
#include "tessarine_compute/codetext/constrain.hpp"
#include "tessarine_compute/codetext/syntax_color.hpp"
#include "tessarine_compute/codetext/text_position.hpp"
#include "tessarine_compute_common/rect.hpp"

namespace tessarine::views::hud {

// Layout numbers of a text area, in window pixels (origin top left, y down).
struct CodeMetrics {
  float line_height = 0;
  float line_gap = 0;     // space between lines; the pitch is line_height + line_gap
  float char_width = 0;   // advance of one character of the monospace font
  float scroll = 0;       // the first visible display line, a whole number
  float origin_x = 0;     // x of column 0
  float origin_y = 0;     // y of the top of display line `scroll`
  float clip_bottom = 0;  // nothing is drawn at or below this y
  float font_scale_x = 0;
  float font_scale_y = 0;

  // Distance from one display line's top to the next.
  [[nodiscard]] float pitch() const { return line_height + line_gap; }
};

// Depths of a text area's layers, nearest first.
struct CodeDepths {
  float completion = 0;
  float completion_shadow = 0;
  float error_box = 0;
  float text = 0;
  float highlight = 0;
  float selection = 0;
  float background = 0;
};

using compute::common::PixelRect;

// Up to three rectangles that together highlight a span; no allocation.
struct HighlightRects {
  std::array<PixelRect, 3> rects{};
  std::size_t count = 0;

  [[nodiscard]] std::span<const PixelRect> view() const& { return {rects.data(), count}; }
  // A view of a temporary would dangle at once (in a range-for over a call's result).
  std::span<const PixelRect> view() const&& = delete;
};

// The colour of comment text carried onto a wrapped comment's continuation rows.
inline constexpr compute::codetext::Rgba k_wrapped_comment_color{0.2F, 0.2F, 0.2F, 1.0F};

// The mark drawn before a continuation row ("↳").
inline constexpr std::string_view k_wrap_mark = "\u21b3";

// Blanks per indentation level, one guide each.
inline constexpr std::uint64_t k_indent_width = 4;

// Characters (Unicode scalar values) of UTF-8 `text`, counted without decoding.
[[nodiscard]] std::uint64_t char_count(std::string_view text);

// Where a source position is shown: its display row, and its column counted from the left edge
// of the text (the row's indent included, past-the-end columns clamped to the row's end).
[[nodiscard]] compute::codetext::DisplayPlace code_display_place(
    const compute::codetext::ConstrainedLines& lines, compute::codetext::Position p);

// The quads that highlight `span` (1-based, end exclusive) over the display lines: one for a
// span on one display line, three otherwise (the middle one may have no height). Spans that
// start below the clip, right of `right`, on line 0 or past the last display line draw nothing.
[[nodiscard]] HighlightRects span_highlight_rects(const kestrel::SourceSpan& span, float right,
                                                  const CodeMetrics& metrics,
                                                  const compute::codetext::ConstrainedLines& lines);

// The editor's selection quads (0-based, end exclusive): one on one display line, two over two
// adjacent lines, three over more, clipped at the bottom and at `right`.
[[nodiscard]] HighlightRects selection_rects(const compute::codetext::Selection& selection,
                                             float right, const CodeMetrics& metrics,
                                             const compute::codetext::ConstrainedLines& lines);

// One display line ready to draw.
struct CodeLinePlan {
  std::uint64_t display_line = 0;
  float top = 0;
  // The coloured pieces of the line's text; empty for an empty line.
  std::vector<compute::codetext::ColoredSection> pieces;
  std::optional<std::string_view> annotation;
  bool annotation_gap = false;  // two blanks go between the code and the annotation
  float text_x = 0;
  std::optional<float> wrap_mark_x;  // where "↳" goes on a continuation row
  std::vector<PixelRect> guides;     // one-pixel indentation guides

  // Whether the line has a text section at all.
  [[nodiscard]] bool has_text() const { return !pieces.empty() || annotation.has_value(); }
};

// The display lines `first` through `first + count` that are on screen, with their pieces, guides
// and marks. Lines before `first` are only scanned, so a comment that wraps into view keeps its
// colour. Guides repeat over blank rows and count leading blanks only, never tabs.
[[nodiscard]] std::vector<CodeLinePlan> plan_code_lines(
    float right, const CodeMetrics& metrics, const compute::codetext::ConstrainedLines& lines,
    std::uint64_t first, std::uint64_t count);

}  // namespace tessarine::views::hud
