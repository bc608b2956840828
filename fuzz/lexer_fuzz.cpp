// Fuzz target for the lexer: lexes arbitrary bytes through next_token, scan_one_token, peek_token
// and lex_all, and checks what must hold for every text: spans ordered and in text order, each
// token moving the lexer forward, look-ahead agreeing with reading, failures of stage Lexer.
// Invalid UTF-8 is fed on purpose: the lexer must read it safely as U+FFFD.
#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "kestrel_lang/parse.hpp"
#include "lexer.hpp"
#include "platform/fatal.hpp"

namespace {

using namespace kestrel;

// Orders by line first and by column only within one line, so 2:9 comes before 3:1. The order is
// strict: a position does not precede itself.
bool precedes(SourcePos a, SourcePos b) {
  return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// The negation lets equal positions pass, so adjacent tokens that share a boundary are in order.
bool not_after(SourcePos a, SourcePos b) {
  return !precedes(b, a);
}

void check(bool holds, std::string_view what, const SourceSpan& span) {
  if (!holds)
    tessarine::platform::fatal(fmt::format("lexer invariant broken at {}: {}", span, what));
}

// `earliest` is the end of the last token read, or 1:1 before the first. The error may start
// exactly there but not before it.
void check_error(const LangError& error, SourcePos earliest) {
  check(error.stage == ErrorStage::Lexer, "error stage is not Lexer", error.span);
  check(!error.message.empty(), "empty error message", error.span);
  check(not_after(error.span.start(), error.span.end()), "error span reversed", error.span);
  check(not_after(earliest, error.span.start()), "error before the previous token", error.span);
}

// Kinds that scanning reports as Id, since it looks only at the first character.
bool is_keyword(TokenKind kind) {
  switch (kind) {
    case TokenKind::Var:
    case TokenKind::If:
    case TokenKind::Else:
    case TokenKind::And:
    case TokenKind::Or:
    case TokenKind::Not:
    case TokenKind::Is:
    case TokenKind::Loop:
    case TokenKind::While:
    case TokenKind::For:
    case TokenKind::In:
    case TokenKind::Break:
    case TokenKind::Continue:
    case TokenKind::Fun:
    case TokenKind::Return:
    case TokenKind::Seq:
      return true;
    default:
      return false;
  }
}

// Both results must hold the same alternative before either is opened, since error() may only be
// called on a result without a value.
bool same_result(const LangResult<Token>& a, const LangResult<Token>& b) {
  if (a.has_value() != b.has_value()) return false;
  return a ? *a == *b : a.error() == b.error();
}

void check_token(const SpannedToken& spanned) {
  const Token& token = spanned.token;
  const SourceSpan& span = spanned.span;
  check(!to_string(token).empty(), "empty display form", span);
  check(!describe_token(token).empty(), "empty description", span);
  check(tokens_match(token, token), "token does not match itself", span);
  const Token copy = token;
  // Equal tokens must hash equally, or lookups in hashed containers would miss them.
  check(copy == token && std::hash<Token>{}(copy) == std::hash<Token>{}(token),
        "copy differs from its token", span);
  switch (token.kind()) {
    case TokenKind::Num:
      check(token.num_value() >= 0, "negative number read", span);
      break;
    case TokenKind::Id:
      check(!token.id_text().view().empty(), "empty identifier", span);
      break;
    case TokenKind::Indent:
      // Level 2 must cover 8 columns of a single line, for example from column 1 to column 9.
      check(span.start_line == span.end_line &&
                span.end_column - span.start_column == 4 * token.indent_level(),
            "indent span is not four columns a level", span);
      break;
    default:
      break;
  }
}

// Reads `text` to the end or the first failure, cross-checking every step. Returns the failure.
std::optional<LangError> check_token_stream(std::string_view text) {
  // This state alone moves through the text. Scanning works on a copy, and the peek is checked to
  // leave it unchanged.
  LexerState state(text);
  SourcePos previous_end{1, 1};
  std::optional<LangResult<Token>> peeked_second;  // peek_token(2) of the previous step
  std::size_t tokens = 0;
  for (;;) {
    const LexerState before = state;

    LexerState scanning = state;
    const LangResult<Token> scanned = scan_one_token(scanning);

    const LangResult<Token> second = peek_token(state, 2);
    check(state == before, "peek_token(2) moved the state", {});

    auto next = next_token(state);
    if (peeked_second) {
      // The span is dropped here because a peeked result carries only the token or the error.
      const LangResult<Token> read =
          next ? LangResult<Token>(next->token) : std::unexpected(next.error());
      // For tokens A, B, C, the peek made before reading A must give B, which is compared one pass
      // later when B is read. The first pass has nothing to compare.
      check(same_result(*peeked_second, read), "peek_token(2) disagrees with reading",
            next ? next->span : next.error().span);
    }
    if (!next) {
      check_error(next.error(), previous_end);
      // Looking two tokens ahead has to pass the first one, so a failure in the first must come
      // back as the peek's own error.
      check(!second && second.error() == next.error(), "peek_token(2) missed the failure",
            next.error().span);
      // Scanning may succeed where full reading fails, so the errors are compared only when both
      // fail.
      if (!scanned) {
        check(scanned.error() == next.error(), "scan and read fail differently", next.error().span);
      }
      return next.error();
    }

    const SourceSpan span = next->span;
    check(not_after(span.start(), span.end()), "span reversed", span);
    check(precedes(span.start(), span.end()), "empty span", span);
    check(not_after(previous_end, span.start()), "token before the previous one", span);
    check(scanned.has_value(), "scan failed where reading succeeded", span);
    // Two differences are allowed: an Id that reading turns into a keyword, and an Indent that
    // reading reports as Eol.
    check(scanned->kind() == next->token.kind() ||
              (scanned->is(TokenKind::Id) && is_keyword(next->token.kind())) ||
              (scanned->is(TokenKind::Indent) && next->token.is(TokenKind::Eol)),
          "scan classified the token differently", span);
    check_token(*next);

    if (next->token.is(TokenKind::Eof)) {
      // The state stays at the start of Eof's span, although the span itself passed the non-empty
      // check above.
      check(state.position() == span.start() && state.current == k_end_of_text,
            "Eof is not where the text ends", span);
      const auto lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
      check(span.start_line == lines + 1, "Eof on the wrong line", span);
      check(second && second->is(TokenKind::Eof), "peek_token(2) past Eof is not Eof", span);
      auto again = next_token(state);
      check(again && *again == *next, "Eof does not repeat", span);
      return std::nullopt;
    }
    // Eof has already returned, so each token that gets here must move the position strictly
    // forward.
    check(precedes(before.position(), state.position()), "no progress", span);
    ++tokens;
    // Eof is not counted, so an empty text allows no tokens at all. The bound also ends a loop
    // that would otherwise run on.
    check(tokens <= text.size(), "more tokens than bytes", span);
    previous_end = span.end();
    peeked_second = second;
  }
}

// The outcome of the token-by-token reading is the reference: lex_all must fail with the identical
// error, or succeed when there was none.
void check_lex_all(std::string_view text, const std::optional<LangError>& failure) {
  const auto names = lex_all(text);
  if (failure) {
    check(!names && names.error() == *failure, "lex_all disagrees on the failure", failure->span);
    return;
  }
  check(names.has_value(), "lex_all failed where reading succeeded", {});
  for (const auto& [name, kind] : *names) {
    check(!name.empty(), "empty declared name", {});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto failure = check_token_stream(text);
    check_lex_all(text, failure);
  } catch (const tessarine::platform::FatalError& error) {
    // The fuzzer records the input of any abnormal end; say which invariant broke first.
    tessarine::platform::call_failure_hook(error.failure());
    // Returning normally after the catch would make the input count as passed.
    std::terminate();
  }
  return 0;
}
