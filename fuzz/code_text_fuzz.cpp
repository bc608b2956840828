// Fuzz target for the code editor's text routines over player text: colours the text, wraps it
// to a width, then drives a text entry through edit and navigation operations, key presses with
// any modifiers, typed characters (control, surrogate and out-of-range ones included) and the
// completion list, all chosen by the input, checking what must hold for any text: sections and
// rows cover the text exactly, the caret line exists, a selection is never empty, the list has
// at most six rows anchored in the text. Invalid UTF-8 is fed on purpose.
//
//   input := width:u8 operation_bytes:u8 operations text
//   operations := operation_bytes bytes: an operation byte, then its argument bytes
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codeinput/entry/text_entry.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/codetext/constrain.hpp"
#include "tessarine_compute/codetext/syntax_color.hpp"

namespace {

using namespace tessarine::compute::codeinput;
namespace codetext = tessarine::compute::codetext;
using tessarine::compute::common::Modifier;
using tessarine::compute::common::Modifiers;
using tessarine::compute::common::VirtualKey;

void check(bool holds, std::string_view what) {
  if (!holds) tessarine::platform::fatal(fmt::format("code text invariant broken: {}", what));
}

void check_colors(std::string_view text) {
  std::size_t covered = 0;
  for (const auto& section : codetext::syntax_color(text)) {
    check(section.text.data() == text.data() + covered, "sections not consecutive");
    check(!section.text.empty(), "empty section");
    covered += section.text.size();
  }
  check(covered == text.size(), "sections do not cover the text");
}

void check_rows(const std::vector<std::string>& lines, const codetext::LineAnnotations& annotations,
                std::uint64_t max) {
  const auto layout = codetext::constrain_lines(lines, annotations, max);
  std::size_t row = 0;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    check(row < layout.rows.size() && !layout.rows[row].continued, "line without a first row");
    std::string rebuilt(layout.rows[row].text);
    for (++row; row < layout.rows.size() && layout.rows[row].continued; ++row)
      rebuilt += layout.rows[row].text;
    check(rebuilt == lines[line], "rows do not rebuild their line");
  }
  check(row == layout.rows.size(), "rows beyond the lines");
  for (const auto& wrap : layout.wraps)
    check(wrap.row < layout.rows.size(), "wrap point past the rows");
}

void check_entry(const TextEntry& entry) {
  check(entry.lines.size() > 0, "no lines");
  check(entry.cursor.line < entry.lines.size(), "caret line outside the text");
  if (entry.selection)
    check(entry.selection->start < entry.selection->end, "empty or reversed selection");
  check(entry.suggestions.size() <= 6, "more than six suggestions");
  if (!entry.suggestions.empty())
    check(entry.suggestion_anchor.line < entry.lines.size(), "completion anchor outside the text");
}

// The operation bytes, read one at a time; operations that need arguments read them from the
// following bytes, and a missing byte reads as 0.
class OperationReader {
 public:
  explicit OperationReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  [[nodiscard]] bool done() const { return at_ >= bytes_.size(); }
  std::uint8_t next() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

void press(TextEntry& entry, VirtualKey key, Modifiers modifiers) {
  static tessarine::compute::common::MemoryClipboard unused;
  entry.key_pressed(key, modifiers, unused);
}

void apply(TextEntry& entry, OperationReader& reader,
           tessarine::compute::common::Clipboard& clipboard) {
  using Op = void (*)(TextEntry&);
  // Undo and redo go through their keys, which close a completion list whose anchor they move.
  static constexpr Op k_operations[] = {
      [](TextEntry& e) { e.cursor_left(); },
      [](TextEntry& e) { e.cursor_right(); },
      [](TextEntry& e) { e.home(); },
      [](TextEntry& e) { e.line_end(); },
      [](TextEntry& e) { e.word_left(); },
      [](TextEntry& e) { e.word_right(); },
      [](TextEntry& e) { e.select_word_left(); },
      [](TextEntry& e) { e.select_word_right(); },
      [](TextEntry& e) { e.cursor_up(); },
      [](TextEntry& e) { e.cursor_down(); },
      [](TextEntry& e) { e.page_up(); },
      [](TextEntry& e) { e.page_down(); },
      [](TextEntry& e) { e.text_start(); },
      [](TextEntry& e) { e.text_end(); },
      [](TextEntry& e) { e.select_all(); },
      [](TextEntry& e) { press(e, VirtualKey::Z, {Modifier::Ctrl}); },
      [](TextEntry& e) { press(e, VirtualKey::Y, {Modifier::Ctrl}); },
      [](TextEntry& e) { e.split_line(); },
      [](TextEntry& e) { e.backspace(); },
      [](TextEntry& e) { e.delete_forward(); },
      [](TextEntry& e) { e.delete_word_left(); },
      [](TextEntry& e) { e.delete_word_right(); },
      [](TextEntry& e) { e.indent(); },
      [](TextEntry& e) { e.unindent(); },
      [](TextEntry& e) { e.toggle_comment(); },
      [](TextEntry& e) { e.duplicate_lines(); },
      [](TextEntry& e) { e.move_lines_up(); },
      [](TextEntry& e) { e.move_lines_down(); },
      [](TextEntry& e) { e.refresh_suggestions(); },
  };
  constexpr std::size_t k_count = std::size(k_operations);
  const auto operation = reader.next();
  if (operation < k_count) {
    k_operations[operation](entry);
  } else if (operation == k_count) {
    entry.cut(clipboard);
  } else if (operation == k_count + 1) {
    entry.copy(clipboard);
  } else if (operation == k_count + 2) {
    entry.paste(clipboard);
  } else if (operation == k_count + 3) {
    entry.cursor.col += 7;  // as a vertical move or the pointer may leave it past the line end
  } else if (operation == k_count + 4) {
    // key:u8 modifiers:u8 (the low four bits)
    const auto key =
        static_cast<VirtualKey>(reader.next() % tessarine::compute::common::k_virtual_key_count);
    entry.key_pressed(key, Modifiers(reader.next() & 0x0FU), clipboard);
  } else if (operation == k_count + 5) {
    // flags:u8 (bit 7: complete while typing; bits 0-4: the top of the code point) u8 u8; code
    // points above the last character come through too.
    const auto flags = reader.next();
    const auto high = static_cast<char32_t>(flags & 0x1FU) << 16U;
    const auto middle = static_cast<char32_t>(reader.next()) << 8U;
    entry.char_typed(high | middle | reader.next(),
                     (flags & 0x80U) != 0 ? Autocomplete::yes : Autocomplete::no);
  } else if (operation == k_count + 6) {
    // row:u8, then a press on that list row (which may not exist)
    entry.suggestion_index = reader.next();
    entry.apply_suggestion();
  } else if (operation == k_count + 7) {
    // x:u8 y:u8 across the window
    const auto x = static_cast<float>(reader.next()) / 127.5F - 1.0F;
    const auto y = static_cast<float>(reader.next()) / 127.5F - 1.0F;
    const auto row = entry.suggestion_at(x, y, 800, 600);
    check(!row || *row < entry.suggestions.size(), "pointer on a list row that does not exist");
  } else {
    // Typed text, with completion while typing on every other character.
    entry.char_typed(static_cast<char32_t>(operation) * 31,
                     operation % 2 == 0 ? Autocomplete::yes : Autocomplete::no);
  }
}

// Duplicating every line or pasting the whole text doubles it, so a few hundred operations
// could ask for more memory than exists; the routines are exercised up to a text far larger than
// anyone writes by hand.
constexpr std::size_t k_largest_text = std::size_t{1} << 16;

std::size_t text_size(const TextEntry& entry) {
  std::size_t bytes = 0;
  for (const std::string& line : *entry.lines) bytes += line.size() + 1;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint64_t width = data[0];
  const std::size_t count = std::min<std::size_t>(data[1], size - 2);
  const std::uint8_t* operations = data + 2;
  const std::string_view text(reinterpret_cast<const char*>(data + 2 + count), size - 2 - count);
  try {
    check_colors(text);
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
      const auto feed = text.find('\n', start);
      lines.emplace_back(text.substr(start, feed == std::string_view::npos ? feed : feed - start));
      if (feed == std::string_view::npos) break;
      start = feed + 1;
    }
    codetext::LineAnnotations annotations;
    for (std::size_t line = 0; line < lines.size(); line += 2)
      annotations[line] = lines[lines.size() - 1 - line];
    check_rows(lines, annotations, width);

    tessarine::compute::common::MemoryClipboard clipboard(
        std::string(text.substr(0, text.size() / 3)));
    TextEntry entry;
    entry.columns = width;
    entry.rows = width / 4;
    entry.annotations = std::make_shared<const codetext::LineAnnotations>(annotations);
    entry.set_lines(codetext::SharedLines(lines));
    OperationReader reader({operations, count});
    while (!reader.done() && text_size(entry) <= k_largest_text) {
      apply(entry, reader, clipboard);
      check_entry(entry);
    }
  } catch (const tessarine::platform::FatalError& error) {
    tessarine::platform::call_failure_hook(error.failure());
    std::terminate();
  }
  return 0;
}
