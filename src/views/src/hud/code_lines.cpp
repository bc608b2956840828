// Layout of program text and of its highlights. Pure; main thread.
#include "views/hud/code_lines.hpp"

#include <algorithm>
#include <cmath>

namespace tessarine::views::hud {
namespace codetext = compute::codetext;
namespace {

// Top edge of display line `v` (signed: rows above the scroll lie above the origin).
float row_top(std::uint64_t v, const CodeMetrics& m) {
  // The subtraction is done in double, so it can go negative and large row numbers stay exact
  // until the final narrowing. Row 5 with a scroll of 7 and a pitch of 20 starts 40 above the
  // unscrolled first row.
  return static_cast<float>((static_cast<double>(v) - static_cast<double>(m.scroll)) *
                            static_cast<double>(m.pitch())) +
         m.origin_y - m.line_gap / 2;
}

std::uint64_t leading_blanks(std::string_view text) {
  const auto end = text.find_first_not_of(' ');
  return end == std::string_view::npos ? text.size() : end;
}

// at() checks the bound, so a push beyond the array's capacity throws instead of writing past it.
void push(HighlightRects& out, PixelRect rect) {
  out.rects.at(out.count++) = rect;
}

}  // namespace

// Counts UTF-8 characters by leaving out continuation bytes, those of the form 10xxxxxx: "é" has
// two bytes and counts as one.
std::uint64_t char_count(std::string_view text) {
  return static_cast<std::uint64_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

// Limits the column to the row's length before adding the wrap indent: column 14 in a row of 10
// characters with indent 2 gives 12. A place beyond the last row is returned unchanged, so callers
// must check the row before indexing.
codetext::DisplayPlace code_display_place(const codetext::ConstrainedLines& lines,
                                          codetext::Position p) {
  auto place = codetext::display_place(lines, p);
  if (place.row < lines.rows.size()) {
    const auto& row = lines.rows[place.row];
    place.col = std::min(place.col, char_count(row.text)) + row.indent;
  }
  return place;
}

// Gives one rectangle for a span within a display row and three for a longer one: first row, rows
// between, last row. For adjacent rows the middle one has no height. Tops are rounded down and
// bottoms up, which leaves no gaps at the seams.
HighlightRects span_highlight_rects(const kestrel::SourceSpan& span, float right,
                                    const CodeMetrics& m, const codetext::ConstrainedLines& lines) {
  HighlightRects out;
  // An empty span record (line 0) has no place on screen.
  if (span.start_line == 0 || span.end_line == 0) return out;
  const auto start = code_display_place(lines, {span.start_column, span.start_line - 1});
  const auto end = code_display_place(
      lines, {span.end_column == 0 ? 0 : span.end_column - 1, span.end_line - 1});
  if (end.row >= lines.rows.size() || start.row >= lines.rows.size()) return out;

  const float h = m.pitch();
  const float b = m.clip_bottom;
  const float y1 = row_top(start.row, m);
  if (y1 >= b) return out;
  // Source columns count from 1 and the end is exclusive: columns 5 to 8 cover cells 4 to 7, three
  // characters. Converting before subtracting keeps column 0 from wrapping round.
  const float s = (static_cast<float>(start.col) - 1) * m.char_width + m.origin_x;
  if (s >= right) return out;
  const float e = m.origin_x + static_cast<float>(end.col) * m.char_width;
  const float xr = std::floor(right) - 1;

  const float first_bottom = std::ceil(std::min(b, y1 + h));
  if (start.row >= end.row) {
    push(out, {std::floor(s), std::floor(y1), std::ceil(std::min(xr, e)), first_bottom});
    return out;
  }
  const float y2 = row_top(end.row, m);
  const float left =
      std::floor(static_cast<float>(lines.rows[end.row].indent) * m.char_width + m.origin_x);
  push(out, {std::floor(s), std::floor(y1), std::ceil(xr), first_bottom});
  push(out, {left, std::floor(first_bottom), std::ceil(xr), std::ceil(std::min(b, y2))});
  push(out, {left, std::floor(std::min(b, y2)), std::ceil(std::min(xr, e)),
             std::ceil(std::min(b, y2 + h))});
  return out;
}

HighlightRects selection_rects(const codetext::Selection& selection, float right,
                               const CodeMetrics& m, const codetext::ConstrainedLines& lines) {
  HighlightRects out;
  const auto start = code_display_place(lines, selection.start);
  const auto end = code_display_place(lines, selection.end);
  const float p = m.pitch();
  const float b = m.clip_bottom;
  const float y1 = row_top(start.row, m);
  if (y1 >= b) return out;
  const auto x = [&](std::uint64_t col) {
    return static_cast<float>(col) * m.char_width + m.origin_x;
  };
  const float xr = std::floor(right) - 1;
  const float first_top = std::floor(std::min(b, y1));
  const float first_bottom = std::ceil(std::min(b, y1 + p));
  if (start.row >= end.row) {
    push(out,
         {std::floor(x(start.col)), first_top, std::min(xr, std::ceil(x(end.col))), first_bottom});
    return out;
  }
  const float y2 = row_top(end.row, m);
  push(out, {std::floor(x(start.col)), first_top, std::ceil(xr), first_bottom});
  // The middle block needs at least one row strictly between the ends: rows 3 and 4 give two
  // rectangles, rows 3 and 6 give three.
  if (end.row > start.row + 1) {
    push(out, {m.origin_x, std::floor(first_bottom), std::ceil(xr), std::ceil(std::min(b, y2))});
  }
  push(out, {m.origin_x, std::floor(std::min(b, y2)), std::ceil(std::min(xr, x(end.col))),
             std::ceil(std::min(b, y2 + p))});
  return out;
}

std::vector<CodeLinePlan> plan_code_lines(float right, const CodeMetrics& m,
                                          const codetext::ConstrainedLines& lines,
                                          std::uint64_t first, std::uint64_t count) {
  std::vector<CodeLinePlan> plans;
  const auto& rows = lines.rows;
  bool in_comment = false;
  const auto has_hash = [](std::string_view text) {
    return text.find('#') != std::string_view::npos;
  };
  // Replays the rows above the first drawn one, because a comment that began up there may still be
  // running through its wrapped rows.
  for (std::uint64_t v = 0; v < std::min<std::uint64_t>(first, rows.size()); ++v) {
    if (!in_comment || !rows[v].continued) in_comment = has_hash(rows[v].text);
  }

  const float p = m.pitch();
  const auto scroll = static_cast<std::int64_t>(std::trunc(m.scroll));
  std::uint64_t guides = 0;
  // Display lines `first` through `first + count`, as many as exist.
  const std::uint64_t end =
      first >= rows.size() ? first
                           : first + std::min<std::uint64_t>(count, rows.size() - first - 1) + 1;
  // With 10 rows, first 7 and count 5, the loop covers rows 7 to 9.
  for (std::uint64_t v = first; v < end; ++v) {
    const auto& row = rows[v];
    CodeLinePlan plan;
    plan.display_line = v;
    // A wrapped comment row has no # of its own, so syntax_color could not recognise it.
    // in_comment stays set for further continued rows.
    if (in_comment && row.continued) {
      if (!row.text.empty()) plan.pieces.push_back({row.text, k_wrapped_comment_color});
    } else {
      plan.pieces = codetext::syntax_color(row.text);
      in_comment = has_hash(row.text);
    }
    // A row without pieces keeps the previous count, so guides run on through blank lines.
    if (!plan.pieces.empty()) guides = (leading_blanks(row.text) + row.indent) / k_indent_width;

    plan.top = static_cast<float>(static_cast<std::int64_t>(v) - scroll) * p + m.origin_y;
    // This test must follow the updates of in_comment and guides, since later rows depend on them
    // even when this one is not drawn.
    if (plan.top < -2 * p || plan.top > m.clip_bottom + p) continue;

    for (std::uint64_t j = 0; j < guides; ++j) {
      const float x = static_cast<float>(j * k_indent_width) * m.char_width + m.origin_x;
      if (x >= right) break;
      const float top = plan.top - m.line_gap / 2;
      plan.guides.push_back({x, top, x + 1, top + p});
    }
    plan.annotation = row.annotation;
    // Asks for a gap unless the text already ends in two spaces.
    plan.annotation_gap =
        plan.annotation && (plan.pieces.empty() || !plan.pieces.back().text.ends_with("  "));
    plan.text_x = static_cast<float>(row.indent) * m.char_width + m.origin_x;
    if (row.continued && plan.has_text()) {
      // The mark stays at least one pixel from the left edge: origin 8, character width 10 and no
      // indent give 8 - 7 = 1.
      const float mark_x = plan.text_x - std::min(m.origin_x - 1, 1.5F * m.char_width);
      if (mark_x < right) plan.wrap_mark_x = mark_x;
    }
    plans.push_back(std::move(plan));
  }
  return plans;
}

}  // namespace tessarine::views::hud
