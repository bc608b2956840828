// The kestrel lexer. Character grammar, in the order scan_one_token tries it:
//
//   blank       White_Space except line feed (tab, VT, FF, CR, space, non-ASCII spaces)
//   indent      spaces right after a line feed or at the start of the text, 4 per level
//   comment     "#" up to, not including, the line feed
//   eol         line feed
//   number      ASCII digits, 0 to 2147483647
//   name        (letter | "_" | non-ASCII alphabetic or numeric) (that | ASCII digit)*,
//               some names being keywords
//   operator    % ( ) * + , - . / = ] [ [] < <= > >= += -= *= /=
//
// The text is read once, decoding UTF-8 on the way; no token list is built. Runs on whichever
// thread parses.
#include "lexer.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>

#include "kestrel_lang/parse.hpp"
#include "platform/utf8.hpp"

namespace kestrel {
namespace {

using tessarine::platform::append_utf8;

constexpr std::uint64_t k_indent_width = 4;  // spaces per indentation level

// The character at `cursor`, or k_end_of_text at `end`; moves past it.
char32_t decode_next(const char*& cursor, const char* end) {
  if (cursor == end) return k_end_of_text;
  if (static_cast<unsigned char>(*cursor) < 0x80) return static_cast<char32_t>(*cursor++);
  return tessarine::platform::decode_utf8_next(cursor, end);
}

bool is_ascii_digit(char32_t c) {
  return c >= '0' && c <= '9';
}

bool is_ascii_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only for characters, never k_end_of_text.
bool is_blank(char32_t c) {
  if (c < 0x80) return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

// Non-ASCII characters that may appear in names: alphabetic or numeric (Nd, Nl, No).
bool is_unicode_name_char(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) return true;
  const auto category = u_charType(code);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

bool is_name_start(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || c == '_';
  return c != k_end_of_text && is_unicode_name_char(c);
}

bool is_name_char(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || is_ascii_digit(c) || c == '_';
  return c != k_end_of_text && is_unicode_name_char(c);
}

// Moves to the next character, keeping line, column and the line-start flag in step.
void advance(LexerState& state) {
  if (state.current == k_end_of_text) return;
  const bool leaving_line_feed = state.current == '\n';
  state.at_line_start = leaving_line_feed;
  if (state.peeked != k_nothing_peeked) {
    state.current = state.peeked;
    state.peeked = k_nothing_peeked;
  } else {
    state.current = decode_next(state.cursor, state.end);
  }
  if (leaving_line_feed) {
    ++state.line;
    state.column = 1;
  } else {
    ++state.column;
  }
}

char32_t peek_char(LexerState& state) {
  if (state.peeked == k_nothing_peeked) state.peeked = decode_next(state.cursor, state.end);
  return state.peeked;
}

// The ASCII characters from `from` up to the first line feed, non-ASCII byte or the end.
const char* ascii_line_end(const char* from, const char* end) {
  while (from != end && *from != '\n' && static_cast<unsigned char>(*from) < 0x80) ++from;
  return from;
}

void skip_comment(LexerState& state) {
  if (state.current == '\n' || state.current == k_end_of_text) return;
  if (state.peeked == k_nothing_peeked && state.current < 0x80) {
    // The rest of an ASCII line is passed over at once: one column per byte.
    const char* const stop = ascii_line_end(state.cursor, state.end);
    if (stop == state.end || *stop == '\n') {
      state.column += static_cast<std::uint64_t>(stop - state.cursor) + 1;
      state.cursor = stop;
      state.current = decode_next(state.cursor, state.end);
      state.at_line_start = false;
      return;
    }
  }
  while (state.current != '\n' && state.current != k_end_of_text) advance(state);
}

LangError lexer_error(std::string message, SourcePos start, SourcePos end) {
  return LangError{std::move(message), SourceSpan::between(start, end), ErrorStage::Lexer};
}

// What scanning found: a token kind and, for OpAssign, the operator it combines.
struct Scanned {
  TokenKind kind;
  TokenKind op = TokenKind::Add;
};

// scan_one_token without building the token, so next_token pays for no payload it discards.
LangResult<Scanned> scan(LexerState& state) {
  for (;;) {
    const char32_t c = state.current;
    if (c == k_end_of_text) return Scanned{TokenKind::Eof};
    if (c == ' ' && state.at_line_start) return Scanned{TokenKind::Indent};
    if (is_blank(c)) {
      advance(state);
      continue;
    }
    if (c == '#') {
      skip_comment(state);
      continue;
    }
    if (c == '\n') return Scanned{TokenKind::Eol};
    if (is_ascii_digit(c)) return Scanned{TokenKind::Num};
    if (is_name_start(c)) return Scanned{TokenKind::Id};
    switch (c) {
      case '%':
        return Scanned{TokenKind::Mod};
      case '(':
        return Scanned{TokenKind::OpenParen};
      case ')':
        return Scanned{TokenKind::CloseParen};
      case ',':
        return Scanned{TokenKind::Comma};
      case '.':
        return Scanned{TokenKind::Dot};
      case '=':
        return Scanned{TokenKind::Assign};
      case ']':
        return Scanned{TokenKind::CloseSquare};
      case '<':
        return Scanned{peek_char(state) == '=' ? TokenKind::LtEq : TokenKind::Lt};
      case '>':
        return Scanned{peek_char(state) == '=' ? TokenKind::GtEq : TokenKind::Gt};
      case '[':
        return Scanned{peek_char(state) == ']' ? TokenKind::Square : TokenKind::OpenSquare};
      case '+':
      case '-':
      case '*':
      case '/': {
        const TokenKind op = c == '+'   ? TokenKind::Add
                             : c == '-' ? TokenKind::Sub
                             : c == '*' ? TokenKind::Mul
                                        : TokenKind::Div;
        if (peek_char(state) == '=') return Scanned{TokenKind::OpAssign, op};
        return Scanned{op};
      }
      default: {
        std::string shown;
        append_utf8(shown, c);
        const SourcePos at = state.position();
        return std::unexpected(
            lexer_error(fmt::format("Unexpected char: `{}`", shown), at, {at.line, at.column + 1}));
      }
    }
  }
}

// The keywords are the token kinds whose spelling is a word: names spelled exactly so (lower case
// only) are keywords rather than identifiers.
struct Spelling {
  std::string_view text;
  TokenKind kind = TokenKind::Id;
};

constexpr bool is_lower_case_word(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= 'a' && c <= 'z'; });
}

constexpr Spelling k_token_spellings[] = {
#define KESTREL_TOKEN_SPELLING(name, text, description) {text, TokenKind::name},
    KESTREL_TOKEN_KINDS(KESTREL_TOKEN_SPELLING)
#undef KESTREL_TOKEN_SPELLING
};

constexpr std::size_t k_keyword_count = static_cast<std::size_t>(std::ranges::count_if(
    k_token_spellings, [](const Spelling& spelling) { return is_lower_case_word(spelling.text); }));

constexpr std::array<Spelling, k_keyword_count> k_keywords = [] {
  std::array<Spelling, k_keyword_count> keywords{};
  std::size_t next = 0;
  for (const Spelling& spelling : k_token_spellings) {
    if (is_lower_case_word(spelling.text)) keywords[next++] = spelling;
  }
  return keywords;
}();

constexpr std::size_t k_longest_keyword =
    std::ranges::max(k_keywords, {}, [](const Spelling& keyword) {
      return keyword.text.size();
    }).text.size();

std::optional<TokenKind> keyword_kind(std::string_view text) {
  if (text.size() > k_longest_keyword || text.empty() || text[0] < 'a' || text[0] > 'z') {
    return std::nullopt;
  }
  for (const auto& [word, kind] : k_keywords) {
    if (word == text) return kind;
  }
  return std::nullopt;
}

LangResult<Token> read_number(LexerState& state, SourcePos start) {
  constexpr std::uint64_t k_max = std::numeric_limits<std::int32_t>::max();
  std::uint64_t value = 0;
  bool too_large = false;
  while (is_ascii_digit(state.current)) {
    if (!too_large) {
      value = value * 10 + (state.current - '0');
      too_large = value > k_max;
    }
    advance(state);
  }
  if (too_large) {
    return std::unexpected(lexer_error(
        "could not parse number: number too large to fit in target type", start, state.position()));
  }
  return Token::num(static_cast<std::int32_t>(value));
}

bool is_ascii_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The name under the cursor viewed in the text itself, when it is all ASCII and nothing has been
// peeked past it; the state then stands after it. Nothing, with the state untouched, otherwise.
std::optional<std::string_view> read_ascii_name(LexerState& state) {
  if (state.peeked != k_nothing_peeked || state.current >= 0x80) return std::nullopt;
  // The current character is ASCII and was decoded last, so it is the byte before the cursor.
  const char* start = state.cursor - 1;
  const char* stop = state.cursor;
  while (stop != state.end && is_ascii_name_byte(*stop)) ++stop;
  if (stop != state.end && static_cast<unsigned char>(*stop) >= 0x80) return std::nullopt;
  const auto length = static_cast<std::size_t>(stop - start);
  // What advancing over each character would do: none of them is a line feed.
  state.cursor = stop;
  state.current = decode_next(state.cursor, state.end);
  state.column += length;
  state.at_line_start = false;
  return std::string_view(start, length);
}

Token read_name(LexerState& state) {
  if (const std::optional<std::string_view> ascii = read_ascii_name(state)) {
    if (const auto keyword = keyword_kind(*ascii)) return Token(*keyword);
    if (state.idents != nullptr) return Token::id(state.idents->get(*ascii));
    return Token::id(*ascii);
  }
  std::string text;
  while (is_name_char(state.current)) {
    append_utf8(text, state.current);
    advance(state);
  }
  if (const auto keyword = keyword_kind(text)) return Token(*keyword);
  if (state.idents != nullptr) return Token::id(state.idents->get(text));
  return Token::id(text);
}

// Reads spaces at a line start. Bad indentation on a line holding nothing but blanks and a
// comment is forgiven: the result is then that line's Eol.
LangResult<SpannedToken> read_indent(LexerState& state, SourcePos start) {
  std::uint64_t spaces = 0;
  if (state.current == ' ' && state.peeked == k_nothing_peeked) {
    // A run of spaces is passed over at once: one column per byte.
    const char* stop = state.cursor;
    while (stop != state.end && *stop == ' ') ++stop;
    spaces = static_cast<std::uint64_t>(stop - state.cursor) + 1;
    state.column += spaces;
    state.cursor = stop;
    state.current = decode_next(state.cursor, state.end);
    state.at_line_start = false;
  }
  while (state.current == ' ') {
    ++spaces;
    advance(state);
  }
  if (spaces % k_indent_width == 0) {
    return SpannedToken{Token::indent(spaces / k_indent_width),
                        SourceSpan::between(start, state.position())};
  }
  while (state.current != k_end_of_text && is_blank(state.current)) advance(state);
  if (state.current == '#') skip_comment(state);
  if (state.current == '\n') {
    const SourcePos at = state.position();
    advance(state);
    return SpannedToken{Token::Eol, SourceSpan::between(at, {at.line, at.column + 1})};
  }
  const std::uint64_t extra = spaces % k_indent_width;
  return std::unexpected(lexer_error(
      fmt::format("Invalid indent must be multiple of 4 spaces, try removing {} space{}.", extra,
                  extra == 1 ? "" : "s"),
      start, state.position()));
}

}  // namespace

LexerState::LexerState(std::string_view text)
    : cursor(text.data()), end(text.data() + text.size()) {
  current = decode_next(cursor, end);
}

LangResult<SpannedToken> next_token(LexerState& state) {
  const auto scanned = scan(state);
  if (!scanned) return std::unexpected(scanned.error());
  const SourcePos start = state.position();
  const SourceSpan one_char = SourceSpan::between(start, {start.line, start.column + 1});
  switch (scanned->kind) {
    case TokenKind::Eol:
      advance(state);
      return SpannedToken{Token::Eol, one_char};
    case TokenKind::Eof:
      return SpannedToken{Token::Eof, one_char};
    case TokenKind::Indent:
      return read_indent(state, start);
    case TokenKind::Num: {
      auto number = read_number(state, start);
      if (!number) return std::unexpected(std::move(number.error()));
      return SpannedToken{std::move(*number), SourceSpan::between(start, state.position())};
    }
    case TokenKind::Id: {
      Token name = read_name(state);
      return SpannedToken{std::move(name), SourceSpan::between(start, state.position())};
    }
    case TokenKind::OpAssign:
    case TokenKind::GtEq:
    case TokenKind::LtEq:
    case TokenKind::Square: {
      advance(state);
      advance(state);
      Token token = scanned->kind == TokenKind::OpAssign ? Token::op_assign(scanned->op)
                                                         : Token(scanned->kind);
      return SpannedToken{std::move(token), SourceSpan::between(start, state.position())};
    }
    default:
      advance(state);
      return SpannedToken{Token(scanned->kind), one_char};
  }
}

LangResult<Token> scan_one_token(LexerState& state) {
  const auto scanned = scan(state);
  if (!scanned) return std::unexpected(scanned.error());
  switch (scanned->kind) {
    case TokenKind::Num:
      return Token::num(static_cast<std::int32_t>(state.current));
    case TokenKind::Id: {
      std::string first;
      append_utf8(first, state.current);
      return Token::id(first);
    }
    case TokenKind::Indent:
      return Token::indent(0);
    case TokenKind::OpAssign:
      return Token::op_assign(scanned->op);
    default:
      return Token(scanned->kind);
  }
}

LangResult<Token> peek_token(LexerState& state, std::size_t n) {
  if (n < 2) return scan_one_token(state);
  LexerState ahead = state;
  for (std::size_t i = 1; i < n; ++i) {
    if (auto skipped = next_token(ahead); !skipped) return std::unexpected(skipped.error());
  }
  auto last = next_token(ahead);
  if (!last) return std::unexpected(std::move(last.error()));
  return std::move(last->token);
}

LangResult<Declarations> lex_all(std::string_view text) {
  LexerState state(text);
  Declarations names;
  std::optional<DeclKind> declaring;
  for (;;) {
    auto next = next_token(state);
    if (!next) return std::unexpected(std::move(next.error()));
    const Token& token = next->token;
    if (token.is(TokenKind::Eof)) return names;
    if (token.is(TokenKind::Id) && declaring) {
      names.emplace(token.id_text().str(), *declaring);
      continue;
    }
    switch (token.kind()) {
      case TokenKind::Var:
        declaring = DeclKind::Var;
        break;
      case TokenKind::Fun:
        declaring = DeclKind::Fun;
        break;
      case TokenKind::Seq:
        declaring = DeclKind::Seq;
        break;
      default:
        declaring.reset();
        break;
    }
  }
}

}  // namespace kestrel
