// Layout numbers of the code editor panel that need no drawing: the depth layers of each text
// area, the scroll bar's thumb, the caret's place and the completion list's boxes. Pure; main
// thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kestrel_lang/source_span.hpp"
#include "tessarine_compute/codetext/constrain.hpp"
#include "tessarine_compute/codetext/text_position.hpp"
#include "views/hud/code_lines.hpp"

namespace tessarine::views::hud {

// The depths of text area `index` of `count`, nearest layer first; areas further down the panel
// lie behind the ones above, each inside its own slice of the editor's depth range.
[[nodiscard]] CodeDepths text_area_depths(std::uint64_t index, std::uint64_t count);

// The scroll bar's thumb, as a span of window rows.
struct ScrollThumb {
  float top = 0;
  float bottom = 0;

  friend bool operator==(const ScrollThumb&, const ScrollThumb&) = default;
};

// The thumb of a track from `track_top` to `track_bottom` for `display_lines` lines of which
// `page_lines` fit from line `scroll`; none when everything fits and nothing is scrolled.
[[nodiscard]] std::optional<ScrollThumb> scroll_thumb(float track_top, float track_bottom,
                                                      std::uint64_t scroll,
                                                      std::uint64_t page_lines,
                                                      std::uint64_t display_lines);

// The scroll bar's width in pixels, with its two-pixel margin, for a window `width` wide.
[[nodiscard]] float scroll_bar_width(float ui_scale, float width);

// Where the caret glyph goes and how much room it has.
struct CaretPlace {
  float x = 0;
  float y = 0;
  float bounds_width = 0;
  float bounds_height = 0;

  friend bool operator==(const CaretPlace&, const CaretPlace&) = default;
};

// The caret for display place (`column`, `row`), centred on the gap before the character.
[[nodiscard]] CaretPlace caret_place(std::uint64_t column, std::uint64_t row, const CodeMetrics& m,
                                     float right);

// The completion list's box (without shadow) for `count` entries anchored at display place
// (`column`, `row`), `widest` characters wide, padded by `pad` pixels each side.
[[nodiscard]] PixelRect completion_box(std::uint64_t column, std::uint64_t row, std::uint64_t count,
                                       std::uint64_t widest, float pad, const CodeMetrics& m);

// Whether the explanation of an error over `span` shows: the cursor (clamped to the text) lies
// inside the span, or has not moved since the error (`error_cursor`).
[[nodiscard]] bool error_box_due(const kestrel::SourceSpan& span,
                                 compute::codetext::Position cursor,
                                 compute::codetext::Position error_cursor,
                                 std::span<const std::string> lines);

// The underline of an error and where its explanation box hangs.
struct ErrorUnderline {
  std::vector<PixelRect> rects;
  std::optional<std::array<float, 2>> box_anchor;  // left, top; none when the underline is cut
};

// The underline of `span` (1-based, end exclusive), `thickness` pixels, over the display lines;
// nothing for an empty span record or one that starts below the clip.
[[nodiscard]] ErrorUnderline error_underline(const kestrel::SourceSpan& span, float thickness,
                                             float right, const CodeMetrics& m,
                                             const compute::codetext::ConstrainedLines& lines);

// Where the text of each display row in view lies: from its first character that is not a blank
// to the end of its note, for the rows from the scroll position whose tops lie from `top` to the
// clip. Rows with nothing to read give none.
[[nodiscard]] std::vector<PixelRect> row_text_boxes(
    const compute::codetext::ConstrainedLines& lines, const CodeMetrics& m, float top);

}  // namespace tessarine::views::hud
