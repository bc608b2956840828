// Line-break opportunities through ICU's line break iterator, or at every character. Any thread.
#include "line_breaks.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

#include "platform/fatal.hpp"
#include "platform/unicode_text.hpp"

namespace tessarine::compute::font {

namespace {

// Whether the line must end after `c` (followed by `next`, or 0 at the end): the Unicode
// mandatory breaks, with a carriage return before a line feed breaking after the pair.
bool is_mandatory_break(char32_t c, char32_t next) {
  switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK)) {
    case U_LB_MANDATORY_BREAK:
    case U_LB_LINE_FEED:
    case U_LB_NEXT_LINE:
      return true;
    case U_LB_CARRIAGE_RETURN:
      return next != U'\n';
    default:
      return false;
  }
}

// The calling thread's line break iterator; creating one per layout would cost more than the
// layout.
icu::BreakIterator& thread_line_iterator() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !made) {
      platform::fatal(std::string("ICU line break iterator: ") + u_errorName(status));
    }
    return made;
  }();
  return *iterator;
}

void unicode_breaks(std::string_view text, const std::vector<std::uint32_t>& offsets,
                    std::vector<BreakKind>& breaks) {
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  icu::BreakIterator& iterator = thread_line_iterator();
  iterator.setText(utext, status);
  if (U_FAILURE(status)) {
    utext_close(utext);
    platform::fatal(std::string("ICU line breaking: ") + u_errorName(status));
  }
  // Boundaries are byte offsets into the text; the character before a boundary is the last one
  // that begins before it.
  for (std::int32_t at = iterator.next(); at != icu::BreakIterator::DONE; at = iterator.next()) {
    const auto after = std::ranges::lower_bound(offsets, static_cast<std::uint32_t>(at));
    if (after == offsets.begin()) continue;
    const auto index = static_cast<std::size_t>(after - offsets.begin()) - 1;
    const std::int32_t status_value = iterator.getRuleStatus();
    const bool hard = status_value >= UBRK_LINE_HARD && status_value < UBRK_LINE_HARD_LIMIT;
    breaks[index] = hard ? BreakKind::Hard : BreakKind::Soft;
  }
  // The iterator keeps a pointer to the text; point it at an empty one before closing ours.
  iterator.setText(icu::UnicodeString());
  utext_close(utext);
}

// Whether a phrase ends with `c`: a comma, semicolon or full stop, Latin or CJK.
bool ends_phrase(char32_t c) {
  switch (c) {
    case U',':
    case U';':
    case U'.':
    case U'\u3001':  // ideographic comma
    case U'\u3002':  // ideographic full stop
    case U'\uFF0C':  // fullwidth comma
    case U'\uFF1B':  // fullwidth semicolon
      return true;
    default:
      return false;
  }
}

// Marks as phrase ends the soft breaks whose last character that is not white space ends a
// phrase; in any other mode, every soft break.
void mark_phrase_ends(const std::vector<char32_t>& chars, LineBreaks mode,
                      std::vector<BreakKind>& breaks) {
  char32_t last_word_char = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!platform::is_white_space(chars[i])) last_word_char = chars[i];
    if (breaks[i] != BreakKind::Soft) continue;
    if (mode != LineBreaks::Phrases || ends_phrase(last_word_char)) breaks[i] = BreakKind::Phrase;
  }
}

}  // namespace

std::vector<BreakKind> line_breaks(std::string_view text, const std::vector<char32_t>& chars,
                                   const std::vector<std::uint32_t>& offsets, LineBreaks mode) {
  std::vector<BreakKind> breaks(chars.size(), BreakKind::None);
  if (chars.empty()) return breaks;
  if (mode != LineBreaks::AnyChar) {
    unicode_breaks(text, offsets, breaks);
  } else {
    for (std::size_t i = 0; i < chars.size(); ++i) {
      const char32_t next = i + 1 < chars.size() ? chars[i + 1] : 0;
      breaks[i] = is_mandatory_break(chars[i], next) ? BreakKind::Hard : BreakKind::Soft;
    }
  }
  if (breaks.back() == BreakKind::None || breaks.back() == BreakKind::Soft) {
    breaks.back() = BreakKind::Phrase;
  }
  mark_phrase_ends(chars, mode, breaks);
  return breaks;
}

}  // namespace tessarine::compute::font
