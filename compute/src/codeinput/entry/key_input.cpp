// Key presses and typed characters of a code entry: the key table for each modifier class
// (none, Shift, Ctrl, Ctrl+Shift; Alt disables every binding), Shift's selection extension, the
// completion list's own keys, the filter and completion-while-typing of typed characters, and
// the paste whose text comes after its key. Compute thread.
#include <optional>
#include <utility>

#include "codeinput/entry/text_entry.hpp"
#include "codetext/text_columns.hpp"

namespace tessarine::compute::codeinput {
namespace {

using compute::common::Clipboard;
using compute::common::Modifier;
using compute::common::Modifiers;
using compute::common::VirtualKey;

using Move = void (TextEntry::*)();

// Which way a vertical key moves.
enum class Vertical : bool { down, up };

// The list row the highlight goes to for Up (-1) or Down (+1), wrapping at both ends.
std::uint64_t wrapped_index(std::uint64_t index, std::uint64_t count, Vertical way) {
  return way == Vertical::up ? (index + count - 1) % count : (index + 1) % count;
}

// A movement that drops the selection: plain arrows, Home and End.
void move_clearing(TextEntry& entry, Move move) {
  (entry.*move)();
  entry.selection.reset();
}

// A Shift movement: the selection follows the caret.
void move_extending(TextEntry& entry, Move move) {
  const auto before = entry.cursor;
  (entry.*move)();
  entry.extend_selection(before);
}

// Up or Down: the list's highlight while it is open, else the caret by a display row.
void vertical_key(TextEntry& entry, Vertical way) {
  if (entry.suggestions.empty()) {
    (entry.*(way == Vertical::up ? &TextEntry::cursor_up : &TextEntry::cursor_down))();
  } else {
    entry.suggestion_index = wrapped_index(entry.suggestion_index, entry.suggestions.size(), way);
    entry.suggestion_moved = true;
  }
  entry.selection.reset();
}

// Page Up or Page Down: the list's first or last row while it is open, else the caret by a
// page. The selection stays either way.
void page_key(TextEntry& entry, Vertical way) {
  const bool up = way == Vertical::up;
  if (entry.suggestions.empty()) {
    (entry.*(up ? &TextEntry::page_up : &TextEntry::page_down))();
    return;
  }
  const auto target = up ? 0 : entry.suggestions.size() - 1;
  entry.suggestion_moved = target != entry.suggestion_index;
  entry.suggestion_index = target;
}

void plain_key(TextEntry& entry, VirtualKey key) {
  switch (key) {
    case VirtualKey::Home:
      return move_clearing(entry, &TextEntry::home);
    case VirtualKey::End:
      return move_clearing(entry, &TextEntry::line_end);
    case VirtualKey::Left:
      return move_clearing(entry, &TextEntry::cursor_left);
    case VirtualKey::Right:
      return move_clearing(entry, &TextEntry::cursor_right);
    case VirtualKey::Up:
      return vertical_key(entry, Vertical::up);
    case VirtualKey::Down:
      return vertical_key(entry, Vertical::down);
    case VirtualKey::PageUp:
      return page_key(entry, Vertical::up);
    case VirtualKey::PageDown:
      return page_key(entry, Vertical::down);
    case VirtualKey::Back:
      return entry.backspace();
    case VirtualKey::Delete:
      return entry.delete_forward();
    case VirtualKey::Tab:
      return entry.suggestions.empty() ? entry.indent() : entry.accept_suggestion();
    default:
      return;
  }
}

void shift_key(TextEntry& entry, VirtualKey key, Clipboard& clipboard) {
  switch (key) {
    case VirtualKey::Insert:
      entry.paste(clipboard);
      return entry.scroll_to_cursor(entry.cursor);
    case VirtualKey::Delete:
      return entry.cut(clipboard);
    case VirtualKey::Back:
      return entry.backspace();
    case VirtualKey::Tab:
      return entry.unindent();
    case VirtualKey::Home:
      return move_extending(entry, &TextEntry::home);
    case VirtualKey::End:
      return move_extending(entry, &TextEntry::line_end);
    case VirtualKey::Left:
      return move_extending(entry, &TextEntry::cursor_left);
    case VirtualKey::Right:
      return move_extending(entry, &TextEntry::cursor_right);
    case VirtualKey::Up:
      return move_extending(entry, &TextEntry::cursor_up);
    case VirtualKey::Down:
      return move_extending(entry, &TextEntry::cursor_down);
    default:
      return;
  }
}

void ctrl_key(TextEntry& entry, VirtualKey key, Clipboard& clipboard) {
  switch (key) {
    case VirtualKey::A:
      return entry.select_all();
    case VirtualKey::C:
    case VirtualKey::Insert:
      return entry.copy(clipboard);
    case VirtualKey::V:
      entry.paste(clipboard);
      return entry.scroll_to_cursor(entry.cursor);
    case VirtualKey::X:
      return entry.cut(clipboard);
    case VirtualKey::Z:
      entry.undo();
      return entry.scroll_to_cursor(entry.cursor);
    case VirtualKey::Y:
      entry.redo();
      return entry.scroll_to_cursor(entry.cursor);
    case VirtualKey::D:
      return entry.duplicate_lines();
    case VirtualKey::Up:
      return entry.move_lines_up();
    case VirtualKey::Down:
      return entry.move_lines_down();
    // Word moves drop the selection like every other plain move: a kept selection would lie
    // away from the caret, and the next key typed would replace text the player no longer sees.
    case VirtualKey::Left:
      return move_clearing(entry, &TextEntry::word_left);
    case VirtualKey::Right:
      return move_clearing(entry, &TextEntry::word_right);
    case VirtualKey::Home:
      return move_clearing(entry, &TextEntry::text_start);
    case VirtualKey::End:
      return move_clearing(entry, &TextEntry::text_end);
    case VirtualKey::Back:
      return entry.delete_word_left();
    case VirtualKey::Delete:
      return entry.delete_word_right();
    case VirtualKey::Space:
      return entry.refresh_suggestions();
    case VirtualKey::Slash:
      return entry.toggle_comment();
    default:
      return;
  }
}

void ctrl_shift_key(TextEntry& entry, VirtualKey key) {
  switch (key) {
    case VirtualKey::Z:
      entry.redo();
      return entry.scroll_to_cursor(entry.cursor);
    case VirtualKey::Tab:
      return entry.unindent();
    case VirtualKey::Home:
      return move_extending(entry, &TextEntry::text_start);
    case VirtualKey::End: {
      // A second Ctrl+Shift+End lets go of what the first one selected.
      const auto last = entry.lines.size() - 1;
      if (entry.cursor == codetext::Position{codetext::char_count(entry.lines[last]), last}) {
        entry.selection.reset();
        return;
      }
      return move_extending(entry, &TextEntry::text_end);
    }
    case VirtualKey::Left:
      return entry.select_word_left();
    case VirtualKey::Right:
      return entry.select_word_right();
    default:
      return;
  }
}

// Whether a typed character may enter the text: not a control character, surrogate or
// private-use character, and a Unicode scalar value at all.
bool is_typeable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if ((c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) ||
      (c >= 0x100000 && c <= 0x10FFFD)) {
    return false;
  }
  return c <= 0x10FFFF;
}

// A character typed into `entry`: carriage return splits the line or takes the completion
// picked with the keys, other characters that may enter the text are inserted and may open the
// completion list.
void type_character(TextEntry& entry, char32_t c, Autocomplete autocomplete) {
  if (c == U'\r') {
    if (!entry.suggestions.empty() && entry.suggestion_moved) {
      entry.accept_suggestion();
    } else {
      entry.split_line();
    }
    return;
  }
  if (!is_typeable(c)) return;
  entry.insert_char(c);
  if (autocomplete == Autocomplete::no || codetext::is_white_space(c)) return;
  const std::string_view line = entry.lines[entry.cursor.line];
  // No completion inside a comment.
  if (line.substr(0, codetext::char_to_byte(line, entry.cursor.col)).find('#') ==
      std::string_view::npos) {
    entry.refresh_suggestions();
  }
}

}  // namespace

template <typename Action>
void TextEntry::as_key(Action&& action) {
  const BeforeEdit before = before_edit();
  last_action = clock_();
  drag_anchor.reset();
  std::forward<Action>(action)();
  if (cursor != before.cursor) close_suggestions();
  keep_within_source_limit(before);
}

void TextEntry::key_pressed(VirtualKey key, Modifiers modifiers, Clipboard& clipboard) {
  as_key([&] {
    const auto held = modifiers.for_keys();
    if (held == Modifiers{}) {
      plain_key(*this, key);
    } else if (held == Modifiers{Modifier::Shift}) {
      shift_key(*this, key, clipboard);
    } else if (held == Modifiers{Modifier::Ctrl}) {
      ctrl_key(*this, key, clipboard);
    } else if (held == Modifiers{Modifier::Ctrl, Modifier::Shift}) {
      ctrl_shift_key(*this, key);
    }
    // Any combination with Alt binds nothing here: those keys belong to the game's shortcuts.
  });
}

bool TextEntry::deliver_paste() {
  if (!waiting_paste_.has_value()) return false;
  const std::optional<compute::common::ClipboardText> text = waiting_paste_->read.take();
  if (!text) return false;
  const std::size_t count = waiting_paste_->count;
  if (selection != waiting_paste_->selection) selection.reset();
  waiting_paste_ = {};
  for (std::size_t paste = 0; paste < count; ++paste) as_key([&] { insert_pasted(*text); });
  return true;
}

void TextEntry::char_typed(char32_t c, Autocomplete autocomplete) {
  // Tab arrives as a key as well; as a character it would put a tab into the text.
  if (c == U'\t') return;
  const BeforeEdit before = before_edit();
  last_action = clock_();
  type_character(*this, c, autocomplete);
  keep_within_source_limit(before);
}

}  // namespace tessarine::compute::codeinput
