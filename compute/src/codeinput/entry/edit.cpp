// The edit operations of a code entry: typing, new lines with automatic indentation, removal by
// character, tab stop or word, cut, copy and paste, indenting, commenting, duplicating and moving
// lines, and undo and redo. Each edit runs inside the edit frame so quick successive edits form
// one undo step. Compute thread.
#include <algorithm>
#include <array>
#include <utility>

#include "codeinput/entry/text_entry.hpp"
#include "codetext/text_columns.hpp"
#include "platform/utf8.hpp"

namespace tessarine::compute::codeinput {
namespace {

// Words that open a block: the line after them is indented one level deeper.
constexpr std::array<std::string_view, 6> k_block_openers = {"if",   "for",  "fun",
                                                             "else", "loop", "while"};

// Words that leave a block: the line after them is indented one level less.
constexpr std::array<std::string_view, 3> k_block_leavers = {"return", "break", "continue"};

// `value` less `amount`, not below 0.
constexpr std::uint64_t minus_clamped(std::uint64_t value, std::uint64_t amount) {
  return value > amount ? value - amount : 0;
}

}  // namespace

// --- Building blocks ---------------------------------------------------------------------

void TextEntry::remove_selection() {
  if (!selection) return;
  const auto removed = *selection;
  removed.remove(lines.make_mut());
  cursor = removed.start;
  selection.reset();
}

std::pair<std::uint64_t, std::uint64_t> TextEntry::touched_lines() const {
  const auto last = lines.size() - 1;
  if (!selection) return {cursor.line, cursor.line};
  return {std::min<std::uint64_t>(selection->start.line, last),
          std::min<std::uint64_t>(selection->end.line, last)};
}

void TextEntry::insert_str(std::string_view text) {
  auto& line = lines.make_mut()[cursor.line];
  if (cursor.col < codetext::char_count(line)) {
    line.insert(codetext::char_to_byte(line, cursor.col), text);
    cursor.col += codetext::char_count(text);
  } else {
    line += text;
    cursor.col = codetext::char_count(line);
  }
}

void TextEntry::clear_blank_line(std::uint64_t line) {
  if (codetext::leading_spaces(lines[line]) == lines[line].size() && !lines[line].empty())
    lines.make_mut()[line].clear();
}

void TextEntry::remove_backward() {
  if (selection) {
    remove_selection();
    return;
  }
  const auto count = cursor_line_chars();
  const auto n = std::min(cursor.col, count);
  if (n > 0 && only_spaces_before(n, cursor.line)) {
    // Back to the previous tab stop.
    const auto m = std::min(n % k_indent_width == 0 ? k_indent_width : n % k_indent_width, n);
    lines.make_mut()[cursor.line].erase(0, m);
    cursor.col = n - m;
  } else if (n > 0 && n < count) {
    auto& line = lines.make_mut()[cursor.line];
    const auto from = codetext::char_to_byte(line, n - 1);
    line.erase(from, codetext::char_to_byte(line, n) - from);
    cursor.col = n - 1;
  } else if (n > 0) {
    auto& line = lines.make_mut()[cursor.line];
    line.erase(codetext::char_to_byte(line, n - 1));
    cursor.col = n - 1;
  } else if (cursor.line > 0) {
    auto& all = lines.make_mut();
    const auto joined_at = codetext::char_count(all[cursor.line - 1]);
    all[cursor.line - 1] += all[cursor.line];
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(cursor.line));
    cursor = {joined_at, cursor.line - 1};
  }
}

// --- Undo and redo -------------------------------------------------------------------------

void TextEntry::undo() {
  auto restored = history.undo(snapshot());
  if (!restored) return;
  lines = std::move(restored->lines);
  cursor = restored->cursor;
  selection = restored->selection;
  // An open list can be anchored on a line the restored text no longer has.
  if (suggestion_anchor.line >= lines.size()) close_suggestions();
  // The next edit starts a step of its own: joining the undone step's window would record no
  // state and leave the redo stack to overwrite it.
  last_edit = clock_() - k_ungrouped_edit_age;
  scroll_to_cursor(cursor);
}

void TextEntry::redo() {
  auto restored = history.redo(snapshot());
  if (!restored) return;
  lines = std::move(restored->lines);
  cursor = restored->cursor;
  selection = restored->selection;
  // An open list can be anchored on a line the restored text no longer has.
  if (suggestion_anchor.line >= lines.size()) close_suggestions();
  // The next edit starts a step of its own.
  last_edit = clock_() - k_ungrouped_edit_age;
  scroll_to_cursor(cursor);
}

// --- Edits ---------------------------------------------------------------------------------

void TextEntry::insert_char(char32_t c) {
  start_edit();
  remove_selection();
  std::string encoded;
  platform::append_utf8(encoded, c);
  insert_str(encoded);
  finish_edit();
}

void TextEntry::split_line() {
  start_edit();
  remove_selection();
  const auto line = cursor.line;
  const std::string_view text = lines[line];
  const auto before = text.substr(0, codetext::char_to_byte(text, cursor.col));
  const auto spaces = codetext::leading_spaces(before);
  auto level = spaces / k_indent_width;
  const auto first_word = before.substr(spaces, before.find(' ', spaces) - spaces);
  if (codetext::is_one_of(first_word, k_block_openers)) {
    ++level;
  } else if (level > 0 && codetext::is_one_of(first_word, k_block_leavers)) {
    --level;
  }

  std::string indented;
  for (std::uint64_t i = 0; i < level; ++i) indented += k_indent_unit;
  auto& all = lines.make_mut();
  if (cursor.col < codetext::char_count(all[line])) {
    const auto split = codetext::char_to_byte(all[line], cursor.col);
    indented.append(all[line], split);
    all[line].erase(split);
  }
  all.insert(all.begin() + static_cast<std::ptrdiff_t>(line + 1), std::move(indented));
  cursor = {k_indent_width * level, line + 1};
  clear_blank_line(line);
  scroll_to_cursor(cursor);
  finish_edit();
}

void TextEntry::backspace() {
  start_edit();
  remove_backward();
  finish_edit();
}

void TextEntry::delete_forward() {
  start_edit();
  const auto last = lines.size() - 1;
  if (selection) {
    remove_backward();
  } else if (cursor.line != last || cursor.col < codetext::char_count(lines[last])) {
    cursor_right();
    remove_backward();
  }
  finish_edit();
}

void TextEntry::delete_word_left() {
  start_edit();
  if (!selection) select_word_left();
  remove_backward();
  finish_edit();
}

void TextEntry::delete_word_right() {
  start_edit();
  if (!selection) select_word_right();
  remove_selection();
  finish_edit();
}

void TextEntry::copy(compute::common::Clipboard& clipboard) const {
  if (!selection) return;
  compute::common::set_clipboard(clipboard, codetext::join_lines(selection->text(*lines)));
}

void TextEntry::cut(compute::common::Clipboard& clipboard) {
  start_edit();
  if (selection) {
    const auto removed = *selection;
    auto pieces = removed.remove(lines.make_mut());
    cursor = removed.start;
    selection.reset();
    compute::common::set_clipboard(clipboard, codetext::join_lines(pieces));
  } else {
    auto& all = lines.make_mut();
    const auto at = all.begin() + static_cast<std::ptrdiff_t>(cursor.line);
    auto text = std::move(*at);
    all.erase(at);
    // Cutting the last line empties it; the line count stays.
    if (cursor.line == all.size()) all.emplace_back();
    cursor.col = 0;
    compute::common::set_clipboard(clipboard, std::move(text));
  }
  finish_edit();
}

void TextEntry::paste(compute::common::Clipboard& clipboard) {
  if (waiting_paste_.has_value()) {
    ++waiting_paste_->count;
    return;
  }
  compute::common::ClipboardRead read = compute::common::read_clipboard(clipboard);
  if (auto text = read.take()) return insert_pasted(*text);
  waiting_paste_ =
      compute::common::ComputeOnly<WaitingPaste>(WaitingPaste{std::move(read), selection});
}

void TextEntry::insert_pasted(const compute::common::ClipboardText& text) {
  start_edit();
  if (!text) {
    // Nothing goes in. A clipboard without text says nothing more; one that could not be read,
    // or holds more than a program may, is told at the caret.
    using compute::common::ClipboardErrorKind;
    if (text.error().kind == ClipboardErrorKind::Unavailable) clipboard_unreadable = true;
    if (text.error().kind == ClipboardErrorKind::TooLong) refused_too_long = true;
  }
  auto pasted =
      compute::common::split_clipboard_lines(text ? std::string_view(*text) : std::string_view());
  // kestrel indents by spaces only: a pasted tab becomes one indent unit, so code copied from
  // elsewhere keeps its shape and still parses.
  for (std::string& line : pasted) {
    for (std::size_t at = line.find('\t'); at != std::string::npos; at = line.find('\t', at)) {
      line.replace(at, 1, k_indent_unit);
      at += k_indent_unit.size();
    }
  }
  if (!pasted.empty()) {
    remove_selection();
    auto& all = lines.make_mut();
    auto& head = all[cursor.line];
    const auto split = codetext::char_to_byte(head, cursor.col);
    std::string tail = head.substr(split);
    head.erase(split);
    head += pasted.front();
    const auto first_new = all.begin() + static_cast<std::ptrdiff_t>(cursor.line + 1);
    all.insert(first_new, std::make_move_iterator(pasted.begin() + 1),
               std::make_move_iterator(pasted.end()));
    cursor.line += pasted.size() - 1;
    cursor.col = codetext::char_count(all[cursor.line]);
    all[cursor.line] += tail;
    scroll_to_cursor(cursor);
  }
  finish_edit();
}

void TextEntry::indent() {
  start_edit();
  if (selection) {
    auto& all = lines.make_mut();
    const auto [first, last] = touched_lines();
    for (auto line = first; line <= last; ++line) all[line].insert(0, k_indent_unit);
    selection->start.col += k_indent_width;
    selection->end.col += k_indent_width;
    cursor.col += k_indent_width;
  } else if (cursor.col % k_indent_width != 0 && only_spaces_before(cursor.col, cursor.line)) {
    insert_str(k_indent_unit.substr(0, k_indent_width - cursor.col % k_indent_width));
  } else {
    insert_str(k_indent_unit);
  }
  finish_edit();
}

void TextEntry::unindent() {
  start_edit();
  const auto [first, last] = touched_lines();
  for (auto line = first; line <= last; ++line) {
    const auto k = std::min(codetext::leading_spaces(lines[line]), k_indent_width);
    if (k == 0) continue;
    lines.make_mut()[line].erase(0, k);
    if (line == cursor.line) cursor.col = minus_clamped(cursor.col, k);
    if (selection && line == selection->start.line)
      selection->start.col = minus_clamped(selection->start.col, k);
    if (selection && line == selection->end.line)
      selection->end.col = minus_clamped(selection->end.col, k);
  }
  // Both ends may have come together at column 0; an empty selection is not kept.
  if (selection) selection = codetext::Selection::span(selection->start, selection->end);
  finish_edit();
}

void TextEntry::toggle_comment() {
  start_edit();
  const auto [first, last] = touched_lines();
  bool all_commented = true;
  for (auto line = first; line <= last && all_commented; ++line) {
    all_commented = lines[line].starts_with(k_comment_marker);
  }
  const auto width = codetext::char_count(k_comment_marker);
  auto& all = lines.make_mut();
  for (auto line = first; line <= last; ++line) {
    if (all_commented) {
      all[line].erase(0, k_comment_marker.size());
    } else {
      all[line].insert(0, k_comment_marker);
    }
  }
  const auto shift = [&](std::uint64_t col) {
    return all_commented ? minus_clamped(col, width) : col + width;
  };
  cursor.col = shift(cursor.col);
  if (selection)
    selection = codetext::Selection::span({shift(selection->start.col), selection->start.line},
                                          {shift(selection->end.col), selection->end.line});
  finish_edit();
}

void TextEntry::duplicate_lines() {
  start_edit();
  const auto [first, last] = touched_lines();
  auto& all = lines.make_mut();
  const auto block_begin = all.begin() + static_cast<std::ptrdiff_t>(first);
  const auto block_end = all.begin() + static_cast<std::ptrdiff_t>(last + 1);
  std::vector<std::string> copies(block_begin, block_end);
  all.insert(all.begin() + static_cast<std::ptrdiff_t>(last + 1),
             std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
  const auto moved = last - first + 1;
  cursor.line += moved;
  if (selection) {
    selection = codetext::Selection::span({selection->start.col, selection->start.line + moved},
                                          {selection->end.col, selection->end.line + moved});
  }
  finish_edit();
}

void TextEntry::move_lines_up() {
  start_edit();
  const auto [first, last] = touched_lines();
  if (first > 0) {
    auto& all = lines.make_mut();
    // The line above goes below the block.
    std::rotate(all.begin() + static_cast<std::ptrdiff_t>(first - 1),
                all.begin() + static_cast<std::ptrdiff_t>(first),
                all.begin() + static_cast<std::ptrdiff_t>(last + 1));
    // The caret stays on its text: up with the block, or down past it from the line above.
    if (cursor.line >= first && cursor.line <= last) {
      cursor.line -= 1;
    } else if (cursor.line == first - 1) {
      cursor.line = last;
    }
    if (selection) {
      selection = codetext::Selection::span({selection->start.col, selection->start.line - 1},
                                            {selection->end.col, selection->end.line - 1});
    }
  }
  finish_edit();
}

void TextEntry::move_lines_down() {
  start_edit();
  const auto [first, last] = touched_lines();
  if (last + 1 < lines.size()) {
    auto& all = lines.make_mut();
    // The line below goes above the block.
    std::rotate(all.begin() + static_cast<std::ptrdiff_t>(first),
                all.begin() + static_cast<std::ptrdiff_t>(last + 1),
                all.begin() + static_cast<std::ptrdiff_t>(last + 2));
    if (cursor.line >= first && cursor.line <= last) {
      cursor.line += 1;
    } else if (cursor.line == last + 1) {
      cursor.line = first;
    }
    if (selection) {
      selection = codetext::Selection::span({selection->start.col, selection->start.line + 1},
                                            {selection->end.col, selection->end.line + 1});
    }
  }
  finish_edit();
}

}  // namespace tessarine::compute::codeinput
