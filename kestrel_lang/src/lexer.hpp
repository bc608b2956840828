// The kestrel lexer: turns program text into tokens with their spans, one token at a time, as
// the parser pulls them (lex_all, the editor's scan for declared names, is in
// "kestrel_lang/parse.hpp"). Runs on whichever thread parses (the compute thread, or the code
// editor for completion).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "kestrel_lang/lang_error.hpp"
#include "kestrel_lang/source_span.hpp"
#include "kestrel_lang/token.hpp"

namespace kestrel {

// Marks the end of the text where a character is expected; past the last Unicode scalar value
// so no character can be mistaken for it.
inline constexpr char32_t k_end_of_text = 0x110000;

// Marks an empty look-ahead slot; likewise outside the Unicode range.
inline constexpr char32_t k_nothing_peeked = 0x110001;

// Where the lexer stands in one text. A plain record: copy it to look ahead without disturbing
// the original. It points into the text, which must outlive it.
struct LexerState {
  // A state over `text` (UTF-8) holding its first character; bytes that are not valid UTF-8
  // read as U+FFFD.
  explicit LexerState(std::string_view text = {});

  const char* cursor = nullptr;        // first byte not yet decoded
  const char* end = nullptr;           // one past the last byte of the text
  char32_t peeked = k_nothing_peeked;  // the character after `current`, once decoded
  std::uint64_t line = 1;              // 1-based line of `current`
  std::uint64_t column = 1;            // 1-based column of `current`, counted in characters
  char32_t current = k_end_of_text;    // the character under the cursor, or k_end_of_text
  bool at_line_start = true;           // the character before `current` was a line feed
  IdentTable* idents = nullptr;        // shares the texts of names read again; none: each alone

  // The position of the current character.
  SourcePos position() const { return {line, column}; }

  friend bool operator==(const LexerState&, const LexerState&) = default;
};

// A token with the extent of the characters it was read from.
struct SpannedToken {
  Token token;
  SourceSpan span;

  friend bool operator==(const SpannedToken&, const SpannedToken&) = default;
};

// The error of a text longer than the language reads (k_max_source_bytes), spanning the first
// character that does not fit; nothing for a text within the limit.
std::optional<LangError> source_too_long(std::string_view text);

// Reads one token and moves `state` past it; at the end of the text it keeps returning Eof.
LangResult<SpannedToken> next_token(LexerState& state);

// next_token writing the token and its span straight into `token` and `span`, for a reader that
// keeps them in places of its own (the parser's current token): no token is built elsewhere and
// copied over. On a failure they are left as they were.
LangResult<void> next_token_into(LexerState& state, Token& token, SourceSpan& span);

// Skips blanks and comments and tells which token starts at the current character without
// consuming it: a number gives Num holding the character code of its first digit, a name or
// keyword gives Id holding its first character, spaces at a line start give Indent of level 0.
LangResult<Token> scan_one_token(LexerState& state);

// The kind of the token scan_one_token tells, without building it: what the parser looks ahead
// for after a name.
LangResult<TokenKind> scan_kind(LexerState& state);

// For n below 2, scan_one_token on `state` itself (consuming the blanks and comments before the
// token); otherwise the n-th token read by next_token on a copy, leaving `state` as it was.
LangResult<Token> peek_token(LexerState& state, std::size_t n);

}  // namespace kestrel
