// Character columns of UTF-8 lines. Any thread.
#include "codetext/text_columns.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/utf8.hpp"

namespace tessarine::compute::codetext {

std::u32string decode_chars(std::string_view text) {
  std::u32string chars;
  decode_chars_into(text, chars);
  return chars;
}

void decode_chars_into(std::string_view text, std::u32string& chars) {
  chars.clear();
  chars.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size() && !starts_char(text[at])) ++at;
  while (at < text.size()) {
    auto next = at + 1;
    while (next < text.size() && !starts_char(text[next])) ++next;
    const char* cursor = text.data() + at;
    chars.push_back(platform::decode_utf8_next(cursor, text.data() + next));
    at = next;
  }
}

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

namespace {

// How far a scan for text goes: to the first character that is not white space, or on to the
// last one.
enum class Scan : bool { start_only, whole };

// The byte range of `text` from its first to past its last character that is not white space
// (past the end of `text` when only its start is scanned); `text.size()` twice when every
// character is white space. Malformed bytes count as text.
std::pair<std::size_t, std::size_t> non_white_range(std::string_view text, Scan scan) {
  const bool whole = scan == Scan::whole;
  std::size_t first = text.size();
  std::size_t last_end = text.size();
  std::size_t at = 0;
  while (at < text.size()) {
    auto next = at + 1;
    while (next < text.size() && !starts_char(text[next])) ++next;
    const char* cursor = text.data() + at;
    const auto c = platform::decode_utf8_next(cursor, text.data() + next);
    if (!is_white_space(c)) {
      if (first == text.size()) first = at;
      last_end = next;
      if (!whole) break;
    }
    at = next;
  }
  return {first, whole ? last_end : text.size()};
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  const auto [from, to] = non_white_range(text, Scan::whole);
  return from < to ? text.substr(from, to - from) : std::string_view();
}

std::string_view trim_white_space_start(std::string_view text) {
  return text.substr(non_white_range(text, Scan::start_only).first);
}

CharClass char_class(char32_t c) {
  if (c == U' ') return CharClass::Space;
  if (c < 0x80) {
    const bool alnum =
        (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    return alnum || c == U'_' ? CharClass::Word : CharClass::Other;
  }
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) || is_numeric_char(c)) {
    return CharClass::Word;
  }
  return CharClass::Other;
}

bool is_numeric_char(char32_t c) {
  if (c >= U'0' && c <= U'9') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

kestrel::SourceSpan clamp_span(std::span<const std::string> lines, kestrel::SourceSpan span) {
  const auto count = static_cast<std::uint64_t>(lines.size());
  const auto clamp_line = [count](std::uint64_t line) {
    return std::clamp<std::uint64_t>(line, 1, std::max<std::uint64_t>(count, 1));
  };
  const auto clamp_column = [lines](std::uint64_t line, std::uint64_t column) {
    if (line > lines.size()) return std::min<std::uint64_t>(column, 1);
    return std::min(column, char_count(lines[line - 1]) + 1);
  };
  span.start_line = clamp_line(span.start_line);
  span.end_line = clamp_line(span.end_line);
  span.start_column = clamp_column(span.start_line, span.start_column);
  span.end_column = clamp_column(span.end_line, span.end_column);
  return span;
}

std::string join_lines(std::span<const std::string> lines) {
  std::string joined;
  for (const auto& line : lines) {
    if (&line != &lines.front()) joined += '\n';
    joined += line;
  }
  return joined;
}

}  // namespace tessarine::compute::codetext
