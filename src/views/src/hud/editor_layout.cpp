// Layout numbers of the code editor panel. Pure; main thread.
#include "views/hud/editor_layout.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "views/depth_layers.hpp"

namespace tessarine::views::hud {
namespace {

// Each area's slice of the editor's layer holds five steps.
constexpr float k_area_steps = 5.0F;

}  // namespace

// Shares one depth layer among the areas. Each area owns a slice of 1/count of the layer, its
// background lies at b, and the parts in front of it step down from b by d, a fifth of the slice.
// With count 2 a slice is half a layer and d a tenth of a layer.
CodeDepths text_area_depths(std::uint64_t index, std::uint64_t count) {
  // A count of 0 is taken as 1, which keeps the divisions below finite.
  const auto n = static_cast<float>(std::max<std::uint64_t>(count, 1));
  const float b = k_editor_depth + static_cast<float>(index) / (k_depth_layers * n);
  const float d = 1.0F / (k_depth_layers * k_area_steps * n);
  // Only four of the five steps are used. The front-most parts at b - 4d stay one step short of b
  // - 5d, where the background of the area before this one lies, so the slices do not mix. Only
  // the completion list leaves the slice, for a fixed depth.
  return {.completion = k_code_cover_depth,
          .completion_shadow = b - 4 * d,
          .error_box = b - 4 * d,
          .text = b - 3 * d,
          .highlight = b - 2 * d,
          .selection = b - d,
          .background = b};
}

// Gives the thumb's top and bottom on the track, or nothing when all lines fit and nothing is
// scrolled. For a track from 0 to 100, 20 lines a page, 80 lines and a scroll of 30, the thumb is
// 25 high, the ratio is 30/60, and it runs from 37.5 to 62.5.
std::optional<ScrollThumb> scroll_thumb(float track_top, float track_bottom, std::uint64_t scroll,
                                        std::uint64_t page_lines, std::uint64_t display_lines) {
  if (page_lines >= display_lines && scroll == 0) return std::nullopt;
  // Scrolling past the end lengthens the total instead of pushing the thumb off the track: 20
  // lines a page, 30 lines and a scroll of 25 give a total of 45, a range of 25 and a ratio of 1.
  // The early return above also rules out a total of 0.
  const auto total = static_cast<double>(std::max(scroll + page_lines, display_lines));
  const double track = static_cast<double>(track_bottom) - track_top;
  const double thumb = track * static_cast<double>(page_lines) / total;
  const double range =
      std::max(total - static_cast<double>(page_lines), static_cast<double>(scroll));
  const double ratio = range > 0 ? static_cast<double>(scroll) / range : 0;
  const double top = track_top + ratio * (track - thumb);
  return ScrollThumb{static_cast<float>(top), static_cast<float>(top + thumb)};
}

// The bar is 3 pixels in a 1920 wide window at scale 1 and grows with both, but does not go below
// 3; 2 pixels are then added. A width of 3840 gives 6 + 2 = 8, and a width of 1280 gives 3 + 2 =
// 5.
float scroll_bar_width(float ui_scale, float width) {
  return std::max(std::round(3 * ui_scale * width / 1920), 3.0F) + 2;
}

CaretPlace caret_place(std::uint64_t column, std::uint64_t row, const CodeMetrics& m, float right) {
  // Set back by half a character, so a mark one character wide is centred on the edge between two
  // columns.
  const float x =
      std::round(m.char_width * static_cast<float>(column) + m.origin_x - m.char_width / 2);
  // The subtraction is done in double, so a large row number is not rounded before it; rows above
  // the scroll come out above origin_y.
  const float y = std::round(
      m.pitch() * static_cast<float>(static_cast<double>(row) - static_cast<double>(m.scroll)) +
      m.origin_y);
  return {x, y, right - x, m.clip_bottom - y};
}

// The box hangs under the cursor's row, hence row + 1, and is as tall as count rows unless
// clip_bottom cuts it. Its width is the widest entry plus four columns, with pad on both sides:
// column 3, widest 6, characters 10 wide, pad 2 and origin 0 give 28 to 132.
PixelRect completion_box(std::uint64_t column, std::uint64_t row, std::uint64_t count,
                         std::uint64_t widest, float pad, const CodeMetrics& m) {
  const float p = m.pitch();
  const float ax = static_cast<float>(column) * m.char_width + m.origin_x;
  const float top =
      static_cast<float>(static_cast<double>(row) + 1 - static_cast<double>(m.scroll)) * p +
      m.origin_y - m.line_gap / 2;
  const float bottom = std::min(m.clip_bottom, top + static_cast<float>(count) * p);
  const float inner_right = ax + m.char_width * static_cast<float>(widest + 4);
  return {ax - pad, top, inner_right + pad, bottom};
}

bool error_box_due(const kestrel::SourceSpan& span, compute::codetext::Position cursor,
                   compute::codetext::Position error_cursor, std::span<const std::string> lines) {
  // A cursor still where error_cursor stands shows the box whatever the span says, even without
  // lines.
  if (cursor == error_cursor) return true;
  if (lines.empty()) return false;
  // A cursor past the last line or the last character counts as being on it, so standing at the
  // end of a line still touches an error on its final character. An empty line uses column 0.
  const std::uint64_t l = std::min<std::uint64_t>(cursor.line, lines.size() - 1);
  const std::uint64_t chars = char_count(lines[l]);
  const std::uint64_t c = std::min<std::uint64_t>(cursor.col, chars > 0 ? chars - 1 : 0);
  return l + 1 >= span.start_line && l < span.end_line && c + 1 >= span.start_column &&
         span.end_column >= c + 2;
}

// Turns the span into display places and adds one thin rectangle for each display row it crosses.
// The anchor for the explanation box is set only when the span's last row is above clip_bottom, so
// callers can get rectangles without a place for the box.
ErrorUnderline error_underline(const kestrel::SourceSpan& span, float thickness, float right,
                               const CodeMetrics& m,
                               const compute::codetext::ConstrainedLines& lines) {
  ErrorUnderline out;
  // An empty span record (line 0) has no place on screen.
  if (span.start_line == 0 || span.end_line == 0) return out;
  // The span counts from 1 and positions count from 0. A column of 0 stays 0 here, as subtracting
  // from it would wrap the unsigned value.
  const auto start = code_display_place(
      lines, {span.start_column == 0 ? 0 : span.start_column - 1, span.start_line - 1});
  // A span that ends before the first character of its last line ends at the line before.
  const compute::codetext::Position end_position =
      span.end_column <= 1 && span.end_line >= 2
          ? compute::codetext::Position{99999, span.end_line - 2}
          : compute::codetext::Position{span.end_column == 0 ? 0 : span.end_column - 1,
                                        span.end_line - 1};
  const auto end = code_display_place(lines, end_position);
  const float p = m.pitch();
  // The lower edge of a display row, where a row reaches half a line gap above its text: pitch 20,
  // line gap 4 and origin_y 10 put the bottom of the first unscrolled row at 28.
  const auto bottom_of = [&](std::uint64_t v) {
    return static_cast<float>((static_cast<double>(v) - static_cast<double>(m.scroll)) * p) +
           m.origin_y - m.line_gap / 2 + p;
  };
  const auto x = [&](std::uint64_t col) {
    return static_cast<float>(col) * m.char_width + m.origin_x;
  };
  // The line grows upwards from the rounded row bottom, and its sides are rounded outwards so that
  // it covers partly touched pixels.
  const auto underline = [&](float left, float right_edge, float line_bottom) {
    out.rects.push_back({std::floor(left), std::ceil(line_bottom) - thickness,
                         std::ceil(right_edge), std::ceil(line_bottom)});
  };
  const float xr = std::floor(right) - 1;
  const float first_bottom = bottom_of(start.row);
  if (first_bottom >= m.clip_bottom) return out;
  // On a single row the underline is at least one character wide, so an empty span still shows:
  // start and end both at column 5 give a mark from column 5 to 6, unless xr cuts it.
  if (start.row >= end.row) {
    underline(x(start.col), std::min(xr, std::max(x(start.col) + m.char_width, x(end.col))),
              first_bottom);
    out.box_anchor = {x(start.col), first_bottom};
    return out;
  }
  // A span over several rows fills the first row to the right edge, the middle rows from the
  // indent to the edge, and the last row up to the end column. All rows after the first use the
  // first row's indent.
  underline(x(start.col), xr, first_bottom);
  const float indent_left =
      start.row < lines.rows.size()
          ? static_cast<float>(lines.rows[start.row].indent) * m.char_width + m.origin_x
          : m.origin_x;
  for (std::uint64_t v = start.row + 1; v < end.row; ++v) {
    // Rows only go down from here, so the first one out of sight ends the work, and box_anchor is
    // left unset.
    if (bottom_of(v) >= m.clip_bottom) return out;
    underline(indent_left, xr, bottom_of(v));
  }
  // The last line too stays inside the area, so it never marks the area below.
  if (bottom_of(end.row) >= m.clip_bottom) return out;
  underline(indent_left, std::min(xr, x(end.col)), bottom_of(end.row));
  out.box_anchor = {indent_left, bottom_of(end.row)};
  return out;
}

// Gives a box around the visible text of each row from the scroll down to clip_bottom, leaving out
// leading blanks. An indent of 4, the text "  ab" and the note "xy" give columns 6 to 12, with two
// columns for the gap.
std::vector<PixelRect> row_text_boxes(const compute::codetext::ConstrainedLines& lines,
                                      const CodeMetrics& m, float top) {
  std::vector<PixelRect> boxes;
  // The scroll is cut to a whole row and a negative one counts as 0, so the first row taken lies
  // exactly at origin_y.
  const auto first = static_cast<std::uint64_t>(std::max(0.0F, m.scroll));
  for (std::uint64_t v = first; v < lines.rows.size(); ++v) {
    const float row_top = static_cast<float>(v - first) * m.pitch() + m.origin_y;
    if (row_top >= m.clip_bottom) break;
    if (row_top < top) continue;
    const compute::codetext::ConstrainedRow& row = lines.rows[v];
    // find_first_not_of gives npos for a row of blanks or an empty one; the minimum turns that
    // into the whole length, and without a note the row then gets no box.
    const std::size_t blanks = std::min(row.text.find_first_not_of(' '), row.text.size());
    std::uint64_t end = row.indent + char_count(row.text);
    if (row.annotation && !row.annotation->empty()) end += 2 + char_count(*row.annotation);
    const std::uint64_t start = row.indent + blanks;
    if (end <= start) continue;
    boxes.push_back({m.origin_x + static_cast<float>(start) * m.char_width, row_top,
                     m.origin_x + static_cast<float>(end) * m.char_width, row_top + m.line_height});
  }
  return boxes;
}

}  // namespace tessarine::views::hud
