// Fuzz target for the parser: parses arbitrary bytes as a program and checks what must hold for
// every text: a failure is one error of stage Lexer or Parser with an ordered span; a tree keeps
// the layout the line parser promises (top-level lines at depth 0, a block's lines one level
// below their header, else branches at their if's depth, LinePair chains leaning right), copies
// equal to itself, and parsing is deterministic. Deep nesting must fail cleanly, not overflow.
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "kestrel_lang/kestrel.hpp"
#include "platform/fatal.hpp"

namespace {

using namespace kestrel;

void check(bool holds, std::string_view what, const SourceSpan& span) {
  if (!holds)
    tessarine::platform::fatal(fmt::format("parser invariant broken at {}: {}", span, what));
}

bool not_after(SourcePos a, SourcePos b) {
  return a.line < b.line || (a.line == b.line && a.column <= b.column);
}

void check_lines(const AstNode& lines, std::uint64_t depth);

// The blocks of a statement on a line at `depth`.
void check_statement(const AstNode& statement, std::uint64_t depth) {
  const SourceSpan& span = statement.span();
  check(!statement.is<ast::Line>() && !statement.is<ast::LinePair>() && !statement.is<ast::Empty>(),
        "a line's statement is a layout node", span);
  if (const auto* if_node = statement.get_if<ast::If>()) {
    check(if_node->block.has_value(), "if without block", span);
    check_lines(*if_node->block, depth + 1);
    if (if_node->else_node) {
      const auto* line = if_node->else_node->get_if<ast::Line>();
      check(line != nullptr && line->depth == depth, "else branch not a line at the if's depth",
            span);
      const auto* branch = line->statement->get_if<ast::If>();
      check(branch != nullptr && branch->else_if, "else branch is no else line", span);
      check_statement(*line->statement, depth);
    }
  } else if (const auto* while_node = statement.get_if<ast::While>()) {
    check(while_node->block.has_value(), "loop without block", span);
    check_lines(*while_node->block, depth + 1);
  } else if (const auto* for_node = statement.get_if<ast::ForIn>()) {
    check(for_node->block.has_value(), "for without block", span);
    check_lines(*for_node->block, depth + 1);
  } else if (const auto* fun = statement.get_if<ast::AssignFun>()) {
    check(fun->body.has_value(), "function without body", span);
    check_lines(*fun->body, depth + 1);
  }
}

// A Line or a right-leaning LinePair chain of lines, all at `depth`.
void check_lines(const AstNode& lines, std::uint64_t depth) {
  const AstNode* node = &lines;
  while (const auto* pair = node->get_if<ast::LinePair>()) {
    check(pair->first->is<ast::Line>(), "LinePair whose first child is no Line", pair->span);
    check_lines(*pair->first, depth);
    node = pair->second.get();
  }
  const auto* line = node->get_if<ast::Line>();
  check(line != nullptr, "block holds something other than lines", node->span());
  check(line->depth == depth, "line at another depth than its block's", line->span);
  check(not_after(line->span.start(), line->span.end()), "line span reversed", line->span);
  check_statement(*line->statement, depth);
}

void check_program(std::string_view text) {
  const LangResult<SyntaxTree> tree = parse_program(text);
  if (!tree) {
    const LangError& error = tree.error();
    check(error.stage == ErrorStage::Lexer || error.stage == ErrorStage::Parser,
          "error of another stage", error.span);
    check(!error.message.empty(), "empty error message", error.span);
    check(not_after(error.span.start(), error.span.end()), "error span reversed", error.span);
    const LangResult<SyntaxTree> again = parse_program(text);
    check(!again && again.error() == error, "second parse fails differently", error.span);
    return;
  }
  const AstNode& root = tree->root();
  if (!root.is<ast::Empty>()) check_lines(root, 0);
  const SyntaxTree copy = *tree;  // NOLINT(performance-unnecessary-copy-initialization)
  check(copy == *tree && &copy.root() == &root, "copy differs from the tree", root.span());
  check(!to_debug_string(root).empty(), "empty debug form", root.span());
  const LangResult<SyntaxTree> again = parse_program(text);
  check(again && *again == *tree, "second parse differs", root.span());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    check_program(text);
  } catch (const tessarine::platform::FatalError& error) {
    // The fuzzer records the input of any abnormal end; say which invariant broke first.
    tessarine::platform::call_failure_hook(error.failure());
    std::terminate();
  }
  return 0;
}
