// Positions and selections in the text of a code entry, and the selection arithmetic every edit
// uses. Plain values: the compute thread changes them, drawing copies read them.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessarine::compute::codetext {

// A place in the text. The column counts characters (Unicode scalar values), never bytes, and
// may lie past the end of its line, where it stands for the line's end.
struct Position {
  std::uint64_t col = 0;
  std::uint64_t line = 0;

  friend bool operator==(const Position&, const Position&) = default;
  // Line first, then column.
  friend std::strong_ordering operator<=>(const Position& a, const Position& b) {
    if (const auto by_line = a.line <=> b.line; by_line != 0) return by_line;
    return a.col <=> b.col;
  }
};

// The selected text: from `start` up to, not including, `end`. `start` is always strictly
// before `end`; an empty selection is never stored (there is no selection instead).
struct Selection {
  Position start;
  Position end;

  // The selection from the earlier to the later of two positions; none when they are equal.
  [[nodiscard]] static std::optional<Selection> span(Position a, Position b);

  // What the selection becomes while a cursor move across `from`..`to` (`from` the earlier)
  // extends it: the move either grows it, shrinks it from one end, or empties it.
  [[nodiscard]] std::optional<Selection> extend(Position from, Position to) const;

  // The selected text, one string per touched line. Positions past the last line count as the
  // end of the text.
  [[nodiscard]] std::vector<std::string> text(std::span<const std::string> lines) const;

  // Cuts the selected text out of `lines` and returns it as `text` would. The cursor is the
  // caller's to move.
  std::vector<std::string> remove(std::vector<std::string>& lines) const;

  friend bool operator==(const Selection&, const Selection&) = default;
};

}  // namespace tessarine::compute::codetext
