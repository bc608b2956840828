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
// The text is read once; no token list is built. ASCII text is read straight from its bytes,
// anything else decoding UTF-8 on the way. Runs on whichever thread parses.
#include "lexer.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>

#include "kestrel_lang/limits.hpp"
#include "kestrel_lang/parse.hpp"
#include "platform/utf8.hpp"

namespace kestrel {
namespace {

using tessarine::platform::append_utf8;

constexpr std::uint64_t k_indent_width = 4;  // spaces per indentation level

// The character at `cursor`, or k_end_of_text at `end`; moves past it.
[[gnu::always_inline]] inline char32_t decode_next(const char*& cursor, const char* end) {
  if (cursor == end) return k_end_of_text;
  if (static_cast<unsigned char>(*cursor) < 0x80) return static_cast<char32_t>(*cursor++);
  return tessarine::platform::decode_utf8_next(cursor, end);
}

constexpr bool is_ascii_digit(char32_t c) {
  return c >= '0' && c <= '9';
}

constexpr bool is_ascii_letter(char32_t c) {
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

// What an ASCII byte starts, so that both reading paths choose by one table look-up. Bytes of
// non-ASCII characters are Decoded: only the decoding path reads them.
enum class LexByteClass : std::uint8_t {
  Decoded,    // a non-ASCII byte, or an ASCII character no token starts with (an error)
  Blank,      // tab, VT, FF, CR and space; a space at a line start starts an indent
  LineFeed,   // eol
  Hash,       // a comment
  Digit,      // a number
  NameStart,  // a name or keyword
  Single,     // an operator of one character whatever follows
  Pair,       // an operator of one character, or of two when `second` follows
};

struct LexByte {
  LexByteClass kind = LexByteClass::Decoded;
  TokenKind single = TokenKind::Eof;  // Single and Pair: the token of this character alone
  TokenKind pair = TokenKind::Eof;    // Pair: the token of both characters
  char second = 0;                    // Pair: the character that makes it two
  bool name_char = false;             // may continue a name (ASCII letters, digits and "_")
};

constexpr std::array<LexByte, 256> k_lex_bytes = [] {
  using enum LexByteClass;
  std::array<LexByte, 256> bytes{};
  for (const char blank : {' ', '\t', '\v', '\f', '\r'}) {
    bytes[static_cast<unsigned char>(blank)].kind = Blank;
  }
  bytes['\n'].kind = LineFeed;
  bytes['#'].kind = Hash;
  for (int c = 0; c < 0x80; ++c) {
    LexByte& byte = bytes[static_cast<std::size_t>(c)];
    if (is_ascii_digit(static_cast<char32_t>(c))) {
      byte.kind = Digit;
      byte.name_char = true;
    } else if (is_ascii_letter(static_cast<char32_t>(c)) || c == '_') {
      byte.kind = NameStart;
      byte.name_char = true;
    }
  }
  const struct {
    char c;
    TokenKind kind;
  } singles[] = {{'%', TokenKind::Mod},        {'(', TokenKind::OpenParen},
                 {')', TokenKind::CloseParen}, {',', TokenKind::Comma},
                 {'.', TokenKind::Dot},        {'=', TokenKind::Assign},
                 {']', TokenKind::CloseSquare}};
  for (const auto& [c, kind] : singles) {
    bytes[static_cast<unsigned char>(c)] = LexByte{Single, kind};
  }
  const struct {
    char c;
    TokenKind single;
    TokenKind pair;
    char second;
  } pairs[] = {{'<', TokenKind::Lt, TokenKind::LtEq, '='},
               {'>', TokenKind::Gt, TokenKind::GtEq, '='},
               {'[', TokenKind::OpenSquare, TokenKind::Square, ']'},
               {'+', TokenKind::Add, TokenKind::OpAssign, '='},
               {'-', TokenKind::Sub, TokenKind::OpAssign, '='},
               {'*', TokenKind::Mul, TokenKind::OpAssign, '='},
               {'/', TokenKind::Div, TokenKind::OpAssign, '='}};
  for (const auto& [c, single, pair, second] : pairs) {
    bytes[static_cast<unsigned char>(c)] = LexByte{Pair, single, pair, second};
  }
  return bytes;
}();

const LexByte& lex_byte(char c) {
  return k_lex_bytes[static_cast<unsigned char>(c)];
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

// Whether the character after the current one is the ASCII `c`. Decodes nothing, so that the
// state stays on the byte path: when nothing is peeked that character starts at the cursor, and
// no byte of a longer one is ASCII.
bool next_char_is(const LexerState& state, char c) {
  if (state.peeked != k_nothing_peeked) return state.peeked == static_cast<char32_t>(c);
  return state.cursor != state.end && *state.cursor == c;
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

LangError unexpected_char(const LexerState& state) {
  std::string shown;
  append_utf8(shown, state.current);
  const SourcePos at = state.position();
  return lexer_error(fmt::format("Unexpected char: `{}`", shown), at, {at.line, at.column + 1});
}

// scan_one_token without building the token, so next_token pays for no payload it discards.
LangResult<Scanned> scan(LexerState& state) {
  for (;;) {
    const char32_t c = state.current;
    if (c < 0x80) {
      const LexByte& byte = k_lex_bytes[c];
      switch (byte.kind) {
        case LexByteClass::Blank:
          if (c == ' ' && state.at_line_start) return Scanned{TokenKind::Indent};
          advance(state);
          continue;
        case LexByteClass::Hash:
          skip_comment(state);
          continue;
        case LexByteClass::LineFeed:
          return Scanned{TokenKind::Eol};
        case LexByteClass::Digit:
          return Scanned{TokenKind::Num};
        case LexByteClass::NameStart:
          return Scanned{TokenKind::Id};
        case LexByteClass::Single:
          return Scanned{byte.single};
        case LexByteClass::Pair:
          if (!next_char_is(state, byte.second)) return Scanned{byte.single};
          return Scanned{byte.pair, byte.single};
        case LexByteClass::Decoded:
          return std::unexpected(unexpected_char(state));
      }
    }
    if (c == k_end_of_text) return Scanned{TokenKind::Eof};
    if (is_blank(c)) {
      advance(state);
      continue;
    }
    if (is_name_start(c)) return Scanned{TokenKind::Id};
    return std::unexpected(unexpected_char(state));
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

// Keywords are found by one look-up in a table placed by first and last letter and length, a
// hash without collisions for this set of words (checked below).
constexpr std::size_t k_keyword_places = 32;

constexpr std::size_t keyword_place(std::string_view text) {
  return (static_cast<unsigned char>(text.front()) + static_cast<unsigned char>(text.back()) +
          text.size()) %
         k_keyword_places;
}

constexpr std::array<Spelling, k_keyword_places> k_keyword_table = [] {
  std::array<Spelling, k_keyword_places> table{};
  for (const Spelling& keyword : k_keywords) table[keyword_place(keyword.text)] = keyword;
  return table;
}();

static_assert(std::ranges::all_of(k_keywords,
                                  [](const Spelling& keyword) {
                                    return k_keyword_table[keyword_place(keyword.text)].kind ==
                                           keyword.kind;
                                  }),
              "two keywords share a place: change keyword_place");

std::optional<TokenKind> keyword_kind(std::string_view text) {
  if (text.empty() || text.size() > k_longest_keyword) return std::nullopt;
  const Spelling& candidate = k_keyword_table[keyword_place(text)];
  if (candidate.text.size() != text.size()) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (candidate.text[i] != text[i]) return std::nullopt;
  }
  return candidate.kind;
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

// The keyword or identifier spelled `text`.
Token name_token(const LexerState& state, std::string_view text) {
  if (const auto keyword = keyword_kind(text)) return Token(*keyword);
  if (state.idents != nullptr) return Token::id(state.idents->get(text));
  return Token::id(text);
}

Token read_name(LexerState& state) {
  if (const std::optional<std::string_view> ascii = read_ascii_name(state)) {
    return name_token(state, *ascii);
  }
  std::string text;
  while (is_name_char(state.current)) {
    append_utf8(text, state.current);
    advance(state);
  }
  return name_token(state, text);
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

// next_token by way of scan, decoding characters one by one: for what the byte path leaves,
// non-ASCII text, failures and indents that are not whole levels.
[[gnu::noinline]] LangResult<SpannedToken> read_token_decoding(LexerState& state) {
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

// read_token_decoding into the places of next_token_into.
[[gnu::noinline]] LangResult<void> read_decoding_into(LexerState& state, Token& token,
                                                      SourceSpan& span) {
  auto read = read_token_decoding(state);
  if (!read) return std::unexpected(std::move(read.error()));
  token = std::move(read->token);
  span = read->span;
  return {};
}

}  // namespace

LexerState::LexerState(std::string_view text)
    : cursor(text.data()), end(text.data() + text.size()) {
  current = decode_next(cursor, end);
}

namespace {

// ASCII text is read straight from its bytes: the current character is then the byte before the
// cursor, every character is one column, and the state is written once per token. Whatever the
// bytes alone cannot settle (non-ASCII characters, failures, indents that are not whole levels)
// is left, from the start of its token, to the decoding path.
[[gnu::always_inline]] inline LangResult<void> read_token_into(LexerState& state, Token& token,
                                                               SourceSpan& span) {
  if (state.peeked != k_nothing_peeked || state.current >= 0x80) {
    return read_decoding_into(state, token, span);
  }
  const char* at = state.cursor - 1;
  const char* const end = state.end;
  const std::uint64_t line = state.line;
  std::uint64_t column = state.column;
  bool line_start = state.at_line_start;
  // Places the state on the character at `next`, `columns` after `at`, past a token on this line.
  const auto stand_after = [&](const char* next, std::uint64_t columns)
      __attribute__((always_inline)) {
    state.cursor = next;
    state.current = decode_next(state.cursor, end);
    state.column = column + columns;
    state.at_line_start = false;
  };
  const auto span_of = [&](std::uint64_t columns) {
    return SourceSpan{line, column, line, column + columns};
  };
  // Gives `read`, spanning `columns` from the token's start.
  const auto give = [&](Token && read, std::uint64_t columns) __attribute__((always_inline)) {
    token = std::move(read);
    span = span_of(columns);
    return LangResult<void>();
  };
  for (;;) {
    if (at == end) {
      state.cursor = end;
      state.current = k_end_of_text;
      state.column = column;
      state.at_line_start = line_start;
      return give(Token::Eof, 1);
    }
    const LexByte& byte = lex_byte(*at);
    switch (byte.kind) {
      case LexByteClass::Blank:
        if (*at == ' ' && line_start) {
          const char* stop = at + 1;
          while (stop != end && *stop == ' ') ++stop;
          const auto spaces = static_cast<std::uint64_t>(stop - at);
          if (spaces % k_indent_width != 0) break;
          stand_after(stop, spaces);
          return give(Token::indent(spaces / k_indent_width), spaces);
        }
        ++at;
        ++column;
        line_start = false;
        continue;
      case LexByteClass::Hash: {
        const char* const stop = ascii_line_end(at, end);
        if (stop != end && *stop != '\n') break;
        column += static_cast<std::uint64_t>(stop - at);
        at = stop;
        line_start = false;
        continue;
      }
      case LexByteClass::LineFeed:
        state.cursor = at + 1;
        state.current = decode_next(state.cursor, end);
        state.line = line + 1;
        state.column = 1;
        state.at_line_start = true;
        return give(Token::Eol, 1);
      case LexByteClass::Digit: {
        constexpr std::uint64_t k_max = std::numeric_limits<std::int32_t>::max();
        std::uint64_t value = 0;
        const char* stop = at;
        while (stop != end && lex_byte(*stop).kind == LexByteClass::Digit) {
          value = value * 10 + static_cast<std::uint64_t>(*stop - '0');
          if (value > k_max) break;
          ++stop;
        }
        if (value > k_max) break;
        const auto length = static_cast<std::uint64_t>(stop - at);
        stand_after(stop, length);
        return give(Token::num(static_cast<std::int32_t>(value)), length);
      }
      case LexByteClass::NameStart: {
        const char* stop = at + 1;
        while (stop != end && lex_byte(*stop).name_char) ++stop;
        if (stop != end && static_cast<unsigned char>(*stop) >= 0x80) break;
        const auto length = static_cast<std::size_t>(stop - at);
        Token name = name_token(state, std::string_view(at, length));
        stand_after(stop, length);
        return give(std::move(name), length);
      }
      case LexByteClass::Single:
        stand_after(at + 1, 1);
        return give(Token(byte.single), 1);
      case LexByteClass::Pair: {
        if (at + 1 == end || at[1] != byte.second) {
          stand_after(at + 1, 1);
          return give(Token(byte.single), 1);
        }
        stand_after(at + 2, 2);
        if (byte.pair == TokenKind::OpAssign) return give(Token::op_assign(byte.single), 2);
        return give(Token(byte.pair), 2);
      }
      case LexByteClass::Decoded:
        break;
    }
    // The token at `at` is the decoding path's.
    state.cursor = at;
    state.current = decode_next(state.cursor, end);
    state.column = column;
    state.at_line_start = line_start;
    return read_decoding_into(state, token, span);
  }
}

}  // namespace

LangResult<SpannedToken> next_token(LexerState& state) {
  LangResult<SpannedToken> next(std::in_place, Token::Eof);
  if (auto read = read_token_into(state, next->token, next->span); !read) {
    next = std::unexpected(std::move(read.error()));
  }
  return next;
}

LangResult<void> next_token_into(LexerState& state, Token& token, SourceSpan& span) {
  return read_token_into(state, token, span);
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

LangResult<TokenKind> scan_kind(LexerState& state) {
  const auto scanned = scan(state);
  if (!scanned) return std::unexpected(scanned.error());
  return scanned->kind;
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

std::optional<LangError> source_too_long(std::string_view text) {
  if (text.size() <= k_max_source_bytes) [[likely]]
    return std::nullopt;
  // Lines and columns as the lexer counts them, up to the first character not wholly within
  // the limit.
  const char* cursor = text.data();
  const char* const end = text.data() + text.size();
  const char* const limit = text.data() + k_max_source_bytes;
  SourcePos at{1, 1};
  while (true) {
    const char* next = cursor;
    const char32_t c = decode_next(next, end);
    if (next > limit) break;
    cursor = next;
    if (c == '\n') {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
  }
  return lexer_error(
      fmt::format("Program too long, at most {} bytes are allowed", k_max_source_bytes), at,
      {at.line, at.column + 1});
}

LangResult<Declarations> lex_all(std::string_view text) {
  if (auto too_long = source_too_long(text)) return std::unexpected(std::move(*too_long));
  IdentTable idents;  // a name read again costs no allocation
  LexerState state(text);
  state.idents = &idents;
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
