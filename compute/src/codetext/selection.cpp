// Selection arithmetic: extending a selection by a cursor move, reading the selected text and
// cutting it out, with character columns turned into byte offsets only where a line is cut.
// Compute thread.
#include <algorithm>
#include <iterator>

#include "codetext/text_columns.hpp"
#include "tessarine_compute/codetext/text_position.hpp"

namespace tessarine::compute::codetext {
namespace {

// `p` inside the text: a position past the last line stands for the end of the text.
Position clamp_to_text(Position p, std::span<const std::string> lines) {
  if (p.line < lines.size()) return p;
  const auto last = lines.size() - 1;
  return {char_count(lines[last]), last};
}

// The selection with both ends inside the text; `lines` is never empty.
Selection clamped(const Selection& selection, std::span<const std::string> lines) {
  return {clamp_to_text(selection.start, lines), clamp_to_text(selection.end, lines)};
}

// The characters of `line` from column `from` up to column `to`; columns past the end stand for it.
std::string_view columns_of(std::string_view line, std::uint64_t from, std::uint64_t to) {
  const auto a = char_to_byte(line, from);
  const auto b = char_to_byte(line, to);
  return a < b ? line.substr(a, b - a) : std::string_view();
}

}  // namespace

std::optional<Selection> Selection::span(Position a, Position b) {
  if (a == b) return std::nullopt;
  return Selection{std::min(a, b), std::max(a, b)};
}

std::optional<Selection> Selection::extend(Position from, Position to) const {
  if (from == start) return to == end ? std::nullopt : span(to, end);
  if (to != end) {
    if (from == end) return to == start ? std::nullopt : span(start, to);
    return to == start ? span(from, end) : std::nullopt;
  }
  return span(from, start);
}

std::vector<std::string> Selection::text(std::span<const std::string> lines) const {
  const auto [s, e] = clamped(*this, lines);
  if (s.line == e.line) return {std::string(columns_of(lines[s.line], s.col, e.col))};
  std::vector<std::string> pieces;
  pieces.reserve(e.line - s.line + 1);
  const std::string_view first = lines[s.line];
  pieces.emplace_back(first.substr(char_to_byte(first, s.col)));
  for (auto line = s.line + 1; line < e.line; ++line) pieces.push_back(lines[line]);
  const std::string_view last = lines[e.line];
  pieces.emplace_back(last.substr(0, char_to_byte(last, e.col)));
  return pieces;
}

std::vector<std::string> Selection::remove(std::vector<std::string>& lines) const {
  const auto [s, e] = clamped(*this, lines);
  auto& first = lines[s.line];
  if (s.line == e.line) {
    const auto a = char_to_byte(first, s.col);
    const auto b = char_to_byte(first, e.col);
    if (a >= b) return {std::string()};
    std::string piece = first.substr(a, b - a);
    first.erase(a, b - a);
    return {std::move(piece)};
  }
  std::vector<std::string> pieces;
  pieces.reserve(e.line - s.line + 1);
  const auto cut = char_to_byte(first, s.col);
  pieces.push_back(first.substr(cut));
  first.erase(cut);
  const auto between_begin = lines.begin() + static_cast<std::ptrdiff_t>(s.line + 1);
  const auto between_end = lines.begin() + static_cast<std::ptrdiff_t>(e.line);
  std::move(between_begin, between_end, std::back_inserter(pieces));
  lines.erase(between_begin, between_end);
  // The end line now follows the start line directly.
  auto end_line = std::move(lines[s.line + 1]);
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(s.line + 1));
  if (e.col < char_count(end_line)) {
    const auto split = char_to_byte(end_line, e.col);
    pieces.push_back(end_line.substr(0, split));
    lines[s.line] += std::string_view(end_line).substr(split);
  } else {
    pieces.push_back(std::move(end_line));
  }
  return pieces;
}

}  // namespace tessarine::compute::codetext
