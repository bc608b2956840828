// Positions in program text: 1-based lines and columns counted in characters.
// Plain values, used on every thread.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrel {

// One position in program text; the column counts characters, a tab counting as one.
struct SourcePos {
  std::uint64_t line = 0;
  std::uint64_t column = 0;

  friend bool operator==(const SourcePos&, const SourcePos&) = default;
};

// The half-open extent of a token or node; the all-zero span stands for a missing position.
struct SourceSpan {
  std::uint64_t start_line = 0;
  std::uint64_t start_column = 0;
  std::uint64_t end_line = 0;
  std::uint64_t end_column = 0;

  // The span from `start` up to, not including, `end`.
  static constexpr SourceSpan between(SourcePos start, SourcePos end) {
    return {start.line, start.column, end.line, end.column};
  }
  constexpr SourcePos start() const { return {start_line, start_column}; }
  constexpr SourcePos end() const { return {end_line, end_column}; }
  constexpr bool is_missing() const { return *this == SourceSpan{}; }

  friend bool operator==(const SourceSpan&, const SourceSpan&) = default;
};

// "3:5" for one character, "3:[5,8)" within a line, "[1:4,3:2)" across lines.
std::string to_string(const SourceSpan& span);

}  // namespace kestrel

template <>
struct std::hash<kestrel::SourceSpan> {
  std::size_t operator()(const kestrel::SourceSpan& span) const noexcept;
};

template <>
struct fmt::formatter<kestrel::SourceSpan> : fmt::formatter<std::string_view> {
  auto format(const kestrel::SourceSpan& span, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(kestrel::to_string(span), ctx);
  }
};
