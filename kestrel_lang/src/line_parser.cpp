// The line parser: layout of a program into lines and blocks by indentation depth, and the
// program entry the code editor calls at every compile. A block takes every following line
// deeper than its header; the first line that is not deeper ends it and is left pending, its
// statement unread, for the enclosing block (or for an if that takes it as its else branch).
// Runs on whichever thread parses.
#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "parser.hpp"
#include "parser_internal.hpp"

namespace kestrel {
namespace {

using parser_detail::parser_error;

// Blocks and the whole program chain their lines to the right: LinePair(L1, LinePair(L2, L3)).
// Each line is appended at the tail as it is read, so no list of lines is grown and moved; every
// pair ends where the last line ends, which the spans are given once the block is complete.
class LineChain {
 public:
  explicit LineChain(AstStorage& tree) : tree_(tree) {}
  LineChain(const LineChain&) = delete;
  LineChain& operator=(const LineChain&) = delete;

  bool empty() const { return !root_; }

  // The line appended last; only when not empty.
  const AstNode& last() const { return **tail_; }

  // Places `line`; the place that held the last line then holds a pair of it and `line`, so
  // only references change and no line is moved once placed.
  void append(AstNode&& line) {
    const NodeRef placed = tree_.add(std::move(line));
    if (!root_) {
      root_ = placed;
      tail_ = &root_;
      return;
    }
    NodeRef pair = tree_.add(make_line_pair(*tail_, placed));
    *tail_ = pair;
    tail_ = &pair->get_if<ast::LinePair>()->second;
  }

  // The chain, or an empty reference when no line was appended.
  [[gnu::noinline]] NodeRef finish() && {
    if (!root_) return {};
    const SourcePos end = (*tail_)->span().end();
    for (AstNode* node = root_.get(); auto* pair = node->get_if<ast::LinePair>();
         node = pair->second.get()) {
      pair->span = SourceSpan::between(pair->span.start(), end);
    }
    return root_;
  }

 private:
  AstStorage& tree_;
  NodeRef root_;
  NodeRef* tail_ = nullptr;  // the place holding the last line: root_ or the last pair's second
};

// Whether the line `start` ends the block at `block_depth`: the end of the text ends every
// block and the top level (which has none); any other line ends the blocks it is not deeper
// than. The line that ends a block stays pending for the enclosing one.
bool ends_block(const ParserState& state, const LineStart& start,
                std::optional<std::uint64_t> block_depth) {
  return state.current.is(TokenKind::Eof) || (block_depth && start.depth <= *block_depth);
}

// The layout test of a block's line against its header (first line) or the line before.
[[gnu::noinline]] LangResult<void> check_layout(const LineChain& lines, const AstNode& line,
                                                std::optional<std::uint64_t> block_depth) {
  if (lines.empty()) return check_indent(line, block_depth ? *block_depth + 1 : 0);
  return check_indent_step(lines.last(), line);
}

// lines := line*, up to the line that ends the block, which is left pending; their chain, or
// nothing without lines. Every level of nested blocks adds this frame, so it holds one line at
// a time.
LangResult<NodeRef> read_lines(ParserState& state, std::optional<std::uint64_t> block_depth,
                               AllowedKeywords allowed) {
  LineChain lines(state.tree);
  while (true) {
    KESTREL_TRY_DECLARE(LineStart & start, read_line_start(state, allowed));
    if (ends_block(state, start, block_depth)) {
      state.pending_line = std::move(start);
      return std::move(lines).finish();
    }
    KESTREL_TRY_DECLARE(AstNode & line, parse_line(state, start));
    KESTREL_TRY(check_layout(lines, line, block_depth));
    lines.append(std::move(line));
  }
}

// The line that ended a block at once, before the block is found empty: it is read all the same,
// so that a mistake on it is the error shown, as for the line after a block that is not empty.
[[gnu::noinline]] LangResult<void> read_line_after_empty_block(ParserState& state) {
  if (state.current.is(TokenKind::Eof)) return {};
  KESTREL_TRY(parse_line(state, *std::exchange(state.pending_line, std::nullopt)));
  return {};
}

[[gnu::noinline]] void wrap_in_line(AstStorage& tree, AstNode& statement, std::uint64_t depth,
                                    SourcePos start) {
  const SourceSpan span = SourceSpan::between(start, statement.span().end());
  const NodeRef placed = tree.add(std::move(statement));
  statement = ast::Line{depth, placed, span};
}

}  // namespace

ParserState::ParserState(AstStorage& tree_storage, LexerState lexer_state, SpannedToken first)
    : tree(tree_storage),
      lexer(lexer_state),
      current(std::move(first.token)),
      current_span(first.span) {}

LangResult<SyntaxTree> parse_program(std::string_view text) {
  if (auto too_long = source_too_long(text)) return std::unexpected(std::move(*too_long));
  return parse_text(text);
}

// program := lines eof
LangResult<SyntaxTree> parse_text(std::string_view text) {
  auto storage = std::make_shared<AstStorage>();
  LexerState lexer(text);
  lexer.idents = &storage->idents();
  KESTREL_TRY_DECLARE(SpannedToken & first, next_token(lexer));
  ParserState state(*storage, lexer, std::move(first));
  KESTREL_TRY_DECLARE(const NodeRef root, parse_lines(state));
  return SyntaxTree(std::move(storage), *root);
}

// lines := line* eof, at the top level
LangResult<NodeRef> parse_lines(ParserState& state) {
  KESTREL_TRY_DECLARE(const NodeRef program, read_lines(state, std::nullopt, nullptr));
  if (program) return program;
  // Only the end of the text ends the top level: an Empty spanning its Eof token.
  KESTREL_TRY_DECLARE(AstNode & end,
                      parse_line(state, *std::exchange(state.pending_line, std::nullopt)));
  return state.tree.add(std::move(end));
}

// line-start := (eol | indent)*: skips blank and comment lines, which come as line ends (after
// an indent when they start with spaces), and the indentation of the line. Its depth is that of
// the last indent since the last line end.
LangResult<LineStart> read_line_start(ParserState& state, AllowedKeywords allowed) {
  if (state.pending_line) return *std::exchange(state.pending_line, std::nullopt);
  LineStart start{0, state.current_span.start(), allowed};
  while (true) {
    KESTREL_TRY_DECLARE(std::optional<Token> & token,
                        accept(state, parser_detail::line_start_tokens()));
    if (!token) return start;
    if (token->is(TokenKind::Eol)) {
      start.depth = 0;
      start.start = state.current_span.start();
    } else {
      start.depth = token->indent_level();
    }
  }
}

// line := line-start statement
LangResult<AstNode> parse_line(ParserState& state, const LineStart& start) {
  LangResult<AstNode> statement = parse_statement(state, start.depth, start.allowed);
  if (statement && !statement->is<ast::Empty>()) {
    wrap_in_line(state.tree, *statement, start.depth, start.start);
  }
  return statement;
}

// block := line+, every line deeper than the header at `depth`
LangResult<NodeRef> parse_block(ParserState& state, std::uint64_t depth, AllowedKeywords allowed) {
  parser_detail::NestingGuard guard(state.block_depth, k_max_block_depth);
  if (guard.too_deep())
    return std::unexpected(parser_detail::too_deeply_nested(state.current_span));
  KESTREL_TRY_DECLARE(const NodeRef lines, read_lines(state, depth, allowed));
  if (!lines) KESTREL_TRY(read_line_after_empty_block(state));
  return lines;
}

LangResult<void> check_indent(const AstNode& line, std::uint64_t expected) {
  const auto* as_line = line.get_if<ast::Line>();
  if (as_line == nullptr || as_line->depth <= expected) return {};
  const SourceSpan& span = as_line->span;
  return std::unexpected(parser_error(
      fmt::format("Incorrect indentation, expected {} indent(s) try removing {}", expected,
                  as_line->depth - expected),
      SourceSpan{span.start_line, span.start_column, span.start_line, as_line->depth * 4 + 1}));
}

LangResult<void> check_indent_step(const AstNode& previous, const AstNode& line) {
  const auto* before = previous.get_if<ast::Line>();
  const auto* as_line = line.get_if<ast::Line>();
  if (before == nullptr || as_line == nullptr || as_line->depth <= before->depth) return {};
  const SourceSpan& span = as_line->span;
  return std::unexpected(parser_error(
      "Incorrect indentation, +1 indent can only occur after a line starting with "
      "`if,loop,for,while,fun`",
      SourceSpan{span.start_line, span.start_column, span.start_line, as_line->depth * 4 + 1}));
}

}  // namespace kestrel
