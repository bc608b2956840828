// Helpers shared by the expression, statement and line parsers only: error propagation, the
// expected-token lists and the nesting guard. Same threads as the parser.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "parser.hpp"

// Appends the line number so that several results in one function get distinct names.
#define KESTREL_PARSER_CONCAT_INNER(a, b) a##b
#define KESTREL_PARSER_CONCAT(a, b) KESTREL_PARSER_CONCAT_INNER(a, b)

// The one way the parser passes failures on: every function that can fail returns a LangResult,
// and its callers hand a failure up with one of these four. The expression may hold commas
// (template arguments), hence the variadic forms.

// Evaluates the expression, a LangResult; a failure is returned from the calling function.
#define KESTREL_TRY(...)                                             \
  do {                                                               \
    auto kestrel_try_result = (__VA_ARGS__);                         \
    if (!kestrel_try_result) {                                       \
      return std::unexpected(std::move(kestrel_try_result.error())); \
    }                                                                \
  } while (false)

// Declares `name` (a reference type, e.g. `AstNode& node`) bound to the value of the
// expression, a LangResult; a failure is returned from the calling function. Binding a reference
// keeps one object per value in the frame: the parser recurses once per nesting level, so its
// frames are kept small. Expands to several statements: use it only inside braces.
#define KESTREL_TRY_DECLARE(name, ...)                                                        \
  auto KESTREL_PARSER_CONCAT(kestrel_try_, __LINE__) = (__VA_ARGS__);                         \
  if (!KESTREL_PARSER_CONCAT(kestrel_try_, __LINE__)) {                                       \
    return std::unexpected(std::move(KESTREL_PARSER_CONCAT(kestrel_try_, __LINE__).error())); \
  }                                                                                           \
  name = *KESTREL_PARSER_CONCAT(kestrel_try_, __LINE__)

// Assigns the value of the expression, a LangResult, to the existing `target`; a failure is
// returned from the calling function.
#define KESTREL_TRY_ASSIGN(target, ...)                              \
  do {                                                               \
    auto kestrel_try_result = (__VA_ARGS__);                         \
    if (!kestrel_try_result) {                                       \
      return std::unexpected(std::move(kestrel_try_result.error())); \
    }                                                                \
    target = std::move(*kestrel_try_result);                         \
  } while (false)

// Evaluates the expression, a LangResult; a failure is put into `result`, the calling function's
// one returned object, and returned. The functions the parser recurses through return one named
// object on every path, so that it is built in the caller's frame instead of being copied out of
// their own, and the failure is built in place rather than assigned from a temporary: their
// frames, added once per nesting level, stay small.
#define KESTREL_TRY_INTO(result, ...)                                                     \
  do {                                                                                    \
    auto kestrel_try_result = (__VA_ARGS__);                                              \
    if (!kestrel_try_result) {                                                            \
      std::destroy_at(&(result));                                                         \
      std::construct_at(&(result), std::unexpect, std::move(kestrel_try_result.error())); \
      return (result);                                                                    \
    }                                                                                     \
  } while (false)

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
