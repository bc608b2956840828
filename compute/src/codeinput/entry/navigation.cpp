// Caret navigation of a code entry: by characters and tab stops, words, display rows (the
// wrapped rows of line constraining), pages and the text's ends, and the scrolling that keeps
// a position in view. Compute thread.
#include <algorithm>
#include <limits>

#include "codeinput/entry/text_entry.hpp"
#include "codetext/text_columns.hpp"

namespace tessarine::compute::codeinput {
namespace {

// a + b, or the largest value when that overflows (page sizes may be saturated layout values).
constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // The test subtracts instead of adding, so it can't wrap itself: with a = 5, any b above max - 5
  // gives max.
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

std::uint64_t TextEntry::cursor_line_chars() const {
  return codetext::char_count(lines[cursor.line]);
}

// True when the first n characters are all spaces. An n past the end is cut to the line's length,
// so an empty or blank line passes for any n.
bool TextEntry::only_spaces_before(std::uint64_t n, std::uint64_t line) const {
  // Spaces are single bytes, so n leading spaces are n leading bytes.
  const std::string_view text = lines[line];
  return codetext::leading_spaces(text.substr(0, std::min<std::uint64_t>(n, text.size()))) ==
         std::min<std::uint64_t>(n, text.size());
}

void TextEntry::cursor_left() {
  auto& col = cursor.col;
  if (col > 0 && only_spaces_before(col, cursor.line)) {
    // Goes to the previous tab stop: with a width of 4, column 6 goes to 4 and column 8 also goes
    // to 4. A multiple of the width above 0 is at least the width, so this can't underflow.
    col -= col % k_indent_width == 0 ? k_indent_width : col % k_indent_width;
  } else if (col > 0) {
    // The column may lie past the line's end, as after a click there, and is brought back first:
    // 999 on a line of 10 characters becomes 9. An empty line never gets here, because it counts
    // as only spaces above.
    col = std::min(col, cursor_line_chars()) - 1;
  } else if (cursor.line > 0) {
    --cursor.line;
    col = cursor_line_chars();
  }
}

void TextEntry::cursor_right() {
  const auto count = cursor_line_chars();
  auto& col = cursor.col;
  // Looks two characters ahead, so a single space before a word is stepped over as a plain
  // character, while a run of spaces jumps towards the tab stop.
  if (col < count && only_spaces_before(col + 2, cursor.line)) {
    const std::string_view text = lines[cursor.line];
    // The next stop strictly to the right: with a width of 4, columns 4 and 5 both give 8.
    // Indexing bytes by column below is valid because everything up to there is single-byte
    // spaces.
    const auto stop = col + (k_indent_width - col % k_indent_width);
    while (col < stop && col < count && text[col] == ' ') ++col;
  } else if (col < count) {
    ++col;
  } else if (cursor.line + 1 < lines.size()) {
    cursor = {0, cursor.line + 1};
  }
}

void TextEntry::home() {
  if (cursor.col == 0) return;
  // From within or right after the indentation the caret goes to column 0, otherwise to the first
  // character after it. With 4 leading spaces, column 10 goes to 4 and a second press to 0.
  cursor.col = only_spaces_before(cursor.col, cursor.line)
                   ? 0
                   : codetext::leading_spaces(lines[cursor.line]);
}

void TextEntry::line_end() {
  // Never moves left: a column already past the end is kept.
  cursor.col = std::max(cursor.col, cursor_line_chars());
}

void TextEntry::word_left() {
  for (;;) {
    const auto chars = codetext::decode_chars(lines[cursor.line]);
    // Needed before indexing, since the caret's column may exceed the line's length.
    cursor.col = std::min<std::uint64_t>(cursor.col, chars.size());
    if (cursor.col == 0) {
      // At column 0 this steps to the end of the previous line. At the start of the text nothing
      // moves, the column stays 0 and the loop ends.
      cursor_left();
      // Went to the end of a non-empty previous line: the move goes on from there.
      if (cursor.col != 0) continue;
      return;
    }
    const auto passed = codetext::char_class(chars[cursor.col - 1]);
    while (cursor.col > 0 && codetext::char_class(chars[cursor.col - 1]) == passed) --cursor.col;
    // Spaces and the word before them are passed together.
    if (passed != codetext::CharClass::Space) return;
  }
}

void TextEntry::word_right() {
  for (;;) {
    const auto chars = codetext::decode_chars(lines[cursor.line]);
    if (cursor.col >= chars.size()) {
      if (cursor.line + 1 >= lines.size()) return;
      cursor_right();
      // An empty line is a stop of its own; otherwise the loop goes on through the new line's
      // first word.
      if (lines[cursor.line].empty()) return;
      continue;
    }
    const auto passed = codetext::char_class(chars[cursor.col]);
    while (cursor.col < chars.size() && codetext::char_class(chars[cursor.col]) == passed)
      ++cursor.col;
    // Spaces and the word after them are passed together: in "foo bar", column 3 goes to 7.
    if (passed != codetext::CharClass::Space) return;
  }
}

// Call it after the caret has moved, with the position it left. A move that went nowhere leaves
// the selection as it was.
void TextEntry::extend_selection(codetext::Position before) {
  if (before == cursor) return;
  const auto from = std::min(before, cursor);
  const auto to = std::max(before, cursor);
  selection = selection ? selection->extend(from, to) : codetext::Selection::span(from, to);
}

void TextEntry::select_word_left() {
  const auto before = cursor;
  word_left();
  extend_selection(before);
}

void TextEntry::select_word_right() {
  const auto before = cursor;
  word_right();
  extend_selection(before);
}

// Puts the caret on display row `row`, with `x` counted in display columns, indent included. `row`
// must exist in the layout.
void TextEntry::move_to_row(const codetext::ConstrainedLines& layout, std::uint64_t row,
                            std::uint64_t x) {
  // Only continuation rows have a wrap point; the first row of a line has none.
  const auto wrap = std::ranges::find(layout.wraps, row, &codetext::WrapPoint::row);
  if (wrap == layout.wraps.end()) {
    // The first row of its line.
    const auto before = static_cast<std::uint64_t>(std::ranges::count_if(
        layout.wraps, [row](const codetext::WrapPoint& w) { return w.row < row; }));
    cursor = {x, row - before};
    return;
  }
  const auto& target = layout.rows[row];
  const auto indent = target.indent;
  const auto width = indent + codetext::char_count(target.text);
  // A continuation row holds the caret to its last character.
  const auto last = width == 0 ? 0 : width - 1;
  const auto shown = std::min(last, std::max(indent, x));
  // Turns the display column back into a line column. With a wrap at column 40, indent 2 and 10
  // characters, x = 30 is held to 11 and gives 40 + 11 - 2 = 49.
  cursor = {wrap->column + shown >= indent ? wrap->column + shown - indent : 0, wrap->line};
}

void TextEntry::cursor_up() {
  // When this line and the one above are both shorter than `columns`, a display row equals a line
  // and the layout isn't needed for the move. The column is kept even if the new line is shorter.
  if (cursor_line_chars() < columns) {
    if (cursor.line == 0) return;
    if (codetext::char_count(lines[cursor.line - 1]) < columns) {
      --cursor.line;
      scroll_to_cursor(cursor);
      return;
    }
  }
  const auto layout = constrained();
  const auto place = codetext::display_place(layout, cursor);
  const auto& row = layout.rows[place.row];
  // The row's indent is added because move_to_row() expects display columns.
  const auto x = std::min(place.col, codetext::char_count(row.text)) + row.indent;
  if (place.row > 0) move_to_row(layout, place.row - 1, x);
  scroll_to_cursor(cursor);
}

// Mirrors cursor_up(), with the same shortcut for short lines and the same display column for
// wrapped ones.
void TextEntry::cursor_down() {
  if (cursor_line_chars() < columns) {
    if (cursor.line + 1 >= lines.size()) return;
    if (codetext::char_count(lines[cursor.line + 1]) < columns) {
      ++cursor.line;
      scroll_to_cursor(cursor);
      return;
    }
  }
  const auto layout = constrained();
  const auto place = codetext::display_place(layout, cursor);
  const auto& row = layout.rows[place.row];
  const auto x = std::min(place.col, codetext::char_count(row.text)) + row.indent;
  if (place.row + 1 < layout.rows.size()) move_to_row(layout, place.row + 1, x);
  scroll_to_cursor(cursor);
}

void TextEntry::page_up() {
  // Pages count text lines, not display rows, so wrapped text moves by more than one screen.
  cursor.line = cursor.line > rows ? cursor.line - rows : 0;
  scroll_to_cursor(cursor);
}

void TextEntry::page_down() {
  cursor.line = std::min<std::uint64_t>(saturating_add(cursor.line, rows), lines.size() - 1);
  scroll_to_cursor(cursor);
}

void TextEntry::text_start() {
  if (cursor == codetext::Position{}) return;
  cursor = {};
  scroll_to_cursor(cursor);
}

void TextEntry::text_end() {
  const auto last = lines.size() - 1;
  const codetext::Position end{codetext::char_count(lines[last]), last};
  if (cursor == end) return;
  cursor = end;
  scroll_to_cursor(cursor);
}

void TextEntry::select_all() {
  const auto last = lines.size() - 1;
  cursor = {codetext::char_count(lines[last]), last};
  // The caret goes to the end of the text, but the view isn't scrolled there.
  selection = codetext::Selection::span({}, cursor);
}

void TextEntry::scroll_to_cursor(codetext::Position position) {
  const auto layout = constrained();
  const auto row = codetext::display_place(layout, position).row;
  const auto total = static_cast<std::uint64_t>(layout.rows.size());
  auto top = std::min(scroll, row);
  // Brings a row below the view onto its last row: with scroll 0 and 10 rows, row 12 gives top 3,
  // showing rows 3 to 12. The condition ensures row + 1 exceeds `rows`, so the subtraction can't
  // underflow.
  if (saturating_add(scroll, rows) < row + 1) top = row + 1 - rows;
  // Keeps the view from running past the last row, for instance after the text got shorter.
  scroll = std::min(top, total > rows ? total - rows : 0);
}

}  // namespace tessarine::compute::codeinput
