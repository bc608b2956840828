// Helpers shared by the expression, statement and line parsers only: error propagation, the
// expected-token lists and the nesting guard. Same threads as the parser.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <utility>

#include "parser.hpp"

// Appends the line number so that several results in one function get distinct names.
#define KESTREL_PARSER_CONCAT_INNER(a, b) a##b
#define KESTREL_PARSER_CONCAT(a, b) KESTREL_PARSER_CONCAT_INNER(a, b)

// Evaluates `expression`, a LangResult; a failure is returned from the calling function.
#define KESTREL_TRY(expression)                                      \
  do {                                                               \
    auto kestrel_try_result = (expression);                          \
    if (!kestrel_try_result) {                                       \
      return std::unexpected(std::move(kestrel_try_result.error())); \
    }                                                                \
  } while (false)

// Declares `name` (a reference type, e.g. `AstNode& node`) bound to the value of `expression`,
// a LangResult; a failure is returned from the calling function. Binding a reference keeps one
// object per value in the frame: the parser recurses once per nesting level, so its frames are
// kept small. Expands to several statements: use it only inside braces.
#define KESTREL_TRY_DECLARE(name, expression)                                                 \
  auto KESTREL_PARSER_CONCAT(kestrel_try_, __LINE__) = (expression);                          \
  if (!KESTREL_PARSER_CONCAT(kestrel_try_, __LINE__)) {                                       \
    return std::unexpected(std::move(KESTREL_PARSER_CONCAT(kestrel_try_, __LINE__).error())); \
  }                                                                                           \
  name = *KESTREL_PARSER_CONCAT(kestrel_try_, __LINE__)

// Assigns the value of `expression`, a LangResult, to the existing `target`; a failure is
// returned from the calling function. Use it only inside braces.
#define KESTREL_TRY_ASSIGN(target, expression)                                                \
  auto KESTREL_PARSER_CONCAT(kestrel_try_, __LINE__) = (expression);                          \
  if (!KESTREL_PARSER_CONCAT(kestrel_try_, __LINE__)) {                                       \
    return std::unexpected(std::move(KESTREL_PARSER_CONCAT(kestrel_try_, __LINE__).error())); \
  }                                                                                           \
  target = std::move(*KESTREL_PARSER_CONCAT(kestrel_try_, __LINE__))

namespace kestrel::parser_detail {

// A failure of the parser stage.
inline LangError parser_error(std::string message, SourceSpan span) {
  return LangError{std::move(message), span, ErrorStage::Parser};
}

// A list of payload-free expected tokens, built once: the parser asks for them at every token.
template <TokenKind... kinds>
std::span<const Token> tokens_of() {
  static const std::array<Token, sizeof...(kinds)> tokens{Token(kinds)...};
  return tokens;
}

// An identifier, shown as "identifier" when it was expected and missing.
std::span<const Token> identifier_expected();

// A number, shown as "0-9".
std::span<const Token> number_expected();

// The start of a primary that is neither bracket nor sequence reference.
std::span<const Token> identifier_or_number_expected();

// What may end a simple statement: a line end or the end of the text.
inline std::span<const Token> statement_end() {
  return tokens_of<TokenKind::Eol, TokenKind::Eof>();
}

// What may open a line: a line end (a blank line) or its indentation.
std::span<const Token> line_start_tokens();

// The error of a program nested deeper than k_max_nesting_depth or k_max_block_depth, at `span`.
LangError too_deeply_nested(SourceSpan span);

// Counts one level of `depth` (one of the parser state's depths) for as long as it lives; the
// owner checks too_deep() at once and gives up the parse when it is set.
class NestingGuard {
 public:
  NestingGuard(std::size_t& depth, std::size_t limit) : depth_(depth), limit_(limit) { ++depth_; }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

  bool too_deep() const { return depth_ > limit_; }

 private:
  std::size_t& depth_;
  std::size_t limit_;
};

}  // namespace kestrel::parser_detail
