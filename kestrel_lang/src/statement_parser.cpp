// The statement parser: the statement of one line, chosen by its first token (and, after a
// name, the kind of the token that follows), with the headers and blocks of compound
// statements. Which of break, continue, return and else may start a line is decided by the
// AllowedKeywords the enclosing blocks pass down, and return besides only inside a function
// body. Runs on whichever thread parses.
//
// Blocks nest by recursion (statement, block, line, statement), so every function on that path
// adds its frame once per level: the statement parsers stay out of line ([[gnu::noinline]]) so
// that the dispatcher and the compound statements keep small frames.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "parser.hpp"
#include "parser_internal.hpp"
#include "platform/fatal.hpp"

namespace kestrel {
namespace {

using enum TokenKind;
using parser_detail::identifier_expected;
using parser_detail::parser_error;
using parser_detail::statement_end;
using parser_detail::tokens_of;

bool allows(AllowedKeywords allowed, const Token& token, std::uint64_t depth) {
  if (!allowed) return false;
  for (const AllowedKeyword& entry : *allowed) {
    if (entry.matches(token, depth)) return true;
  }
  return false;
}

bool holds(AllowedKeywords allowed, const AllowedKeyword& entry) {
  return allowed && std::ranges::find(*allowed, entry) != allowed->end();
}

// The list with `extra` entries before or after the enclosing ones. An entry the list already
// holds is not added again: the line after a block keeps the block's list, so a long run of
// sibling blocks would otherwise grow it by one copy per block.
AllowedKeywords extended(ParserState& state, AllowedKeywords allowed,
                         std::vector<AllowedKeyword> before, std::vector<AllowedKeyword> after) {
  std::erase_if(before, [&](const AllowedKeyword& entry) { return holds(allowed, entry); });
  std::erase_if(after, [&](const AllowedKeyword& entry) { return holds(allowed, entry); });
  if (before.empty() && after.empty()) return allowed;
  std::vector<AllowedKeyword> entries = std::move(before);
  if (allowed) entries.insert(entries.end(), allowed->begin(), allowed->end());
  entries.insert(entries.end(), after.begin(), after.end());
  return &state.keyword_lists.emplace_back(std::move(entries));
}

// The failure of a header with no deeper line after it, spanning from the statement's first
// token to the next line.
[[gnu::noinline, gnu::cold]] LangResult<void> empty_block(const char* message, SourcePos start) {
  return std::unexpected(
      parser_error(message, SourceSpan{start.line, start.column, start.line + 1, 1}));
}

// loop-nav := "break" | "continue"
[[gnu::noinline]] LangResult<AstNode> parse_loop_nav(ParserState& state) {
  const SourceSpan span = state.current_span;
  KESTREL_TRY_DECLARE(Token & keyword, advance(state));
  return AstNode(ast::LoopNav{std::move(keyword), span});
}

// return := "return" [expression] eol; a bare return gives 0.
[[gnu::noinline]] LangResult<AstNode> parse_return(ParserState& state) {
  const SourceSpan keyword_span = state.current_span;
  KESTREL_TRY(read_next(state));
  KESTREL_TRY_DECLARE(std::optional<Token> & line_end, accept(state, tokens_of<Eol>()));
  if (line_end) {
    const SourceSpan span = SourceSpan::between(keyword_span.start(), state.current_span.end());
    return AstNode(ast::Return{state.tree.add(ast::Num{Token::num(0), keyword_span}), span});
  }
  KESTREL_TRY_DECLARE(AstNode & value, parse_expression(state));
  const SourceSpan span = SourceSpan::between(keyword_span.start(), value.span().end());
  KESTREL_TRY(expect_error(state, tokens_of<Eol>()));
  return AstNode(ast::Return{state.tree.add(std::move(value)), span});
}

// declaration := "var" name ["=" expression] (eol | eof); without a value it is 0.
[[gnu::noinline]] LangResult<AstNode> parse_declaration(ParserState& state) {
  const SourcePos start = state.current_span.start();
  KESTREL_TRY(read_next(state));
  const SourceSpan name_span = state.current_span;
  KESTREL_TRY_DECLARE(Token & name, expect_error(state, identifier_expected()));
  KESTREL_TRY_DECLARE(std::optional<Token> & assign, accept(state, tokens_of<Assign>()));
  if (assign) {
    KESTREL_TRY_DECLARE(AstNode & value, parse_expression(state));
    const SourceSpan span = SourceSpan::between(start, value.span().end());
    KESTREL_TRY(expect_error(state, statement_end()));
    return AstNode(ast::Assign{std::move(name), state.tree.add(std::move(value)), span});
  }
  const SourceSpan span = SourceSpan::between(start, state.current_span.start());
  KESTREL_TRY(expect_error(state, tokens_of<Assign, Eol, Eof>()));
  return AstNode(
      ast::Assign{std::move(name), state.tree.add(ast::Num{Token::num(0), name_span}), span});
}

// assignment := name "=" expression (eol | eof)
[[gnu::noinline]] LangResult<AstNode> parse_assignment(ParserState& state) {
  const SourcePos start = state.current_span.start();
  KESTREL_TRY_DECLARE(Token & name, expect_error(state, identifier_expected()));
  KESTREL_TRY(expect_error(state, tokens_of<Assign>()));
  KESTREL_TRY_DECLARE(AstNode & value, parse_expression(state));
  const SourceSpan span = SourceSpan::between(start, value.span().end());
  KESTREL_TRY(expect_error(state, statement_end()));
  return AstNode(ast::Reassign{std::move(name), state.tree.add(std::move(value)), span});
}

// compound-assignment := name ("+=" | "-=" | "*=" | "/=") expression (eol | eof); x += e is
// read as x = x + e.
[[gnu::noinline]] LangResult<AstNode> parse_compound_assignment(ParserState& state) {
  const SourceSpan name_span = state.current_span;
  KESTREL_TRY_DECLARE(Token & name, expect_error(state, identifier_expected()));
  KESTREL_TRY_DECLARE(Token & op_assign, advance(state));
  if (!op_assign.is(OpAssign)) {
    tessarine::platform::fatal("compound assignment dispatched without its operator");
  }
  KESTREL_TRY_DECLARE(AstNode & operand, parse_expression(state));
  const SourceSpan span = SourceSpan::between(name_span.start(), operand.span().end());
  KESTREL_TRY(expect_error(state, statement_end()));
  const NodeRef read = state.tree.add(ast::Refer{name, name_span});
  const NodeRef value = state.tree.add(
      make_bin_op(Token(op_assign.op_assign_operator()), read, state.tree.add(std::move(operand))));
  return AstNode(ast::Reassign{std::move(name), value, span});
}

// seq-index-statement := name "[" expression "]" ["=" expression]; alone it reads the value.
[[gnu::noinline]] LangResult<AstNode> parse_seq_index_statement(ParserState& state) {
  KESTREL_TRY_DECLARE(AstNode & target, parse_primary(state));
  auto* read = target.get_if<ast::ReferSeqIndex>();
  if (read == nullptr) tessarine::platform::fatal("sequence-index statement without an index");
  KESTREL_TRY_DECLARE(std::optional<Token> & assign, accept(state, tokens_of<Assign>()));
  if (!assign) return std::move(target);
  KESTREL_TRY_DECLARE(AstNode & value, parse_expression(state));
  const SourceSpan span = SourceSpan::between(read->span.start(), value.span().end());
  return AstNode(ast::ReassignSeqIndex{std::move(read->name), read->index,
                                       state.tree.add(std::move(value)), span});
}

// Compound statements read their header into the node, with an empty block, before the block:
// the header's temporaries then stay out of the frames that every level of blocks adds.

// conditional-header := ("if" expression | "else" ["if" expression]) eol: an If node without
// its block.
[[gnu::noinline]] LangResult<AstNode> parse_conditional_header(ParserState& state,
                                                               SourcePos start) {
  KESTREL_TRY_DECLARE(std::optional<Token> & if_token, accept(state, tokens_of<If>()));
  const bool else_if = !if_token;
  std::optional<AstNode> condition;
  if (if_token) {
    KESTREL_TRY_ASSIGN(condition, parse_expression(state));
  } else {
    const SourceSpan else_span = state.current_span;
    KESTREL_TRY(expect_error(state, tokens_of<Else>()));
    KESTREL_TRY_DECLARE(std::optional<Token> & inner_if, accept(state, tokens_of<If>()));
    if (inner_if) {
      KESTREL_TRY_ASSIGN(condition, parse_expression(state));
    } else {
      condition = AstNode(ast::Num{Token::num(1), else_span});
    }
  }
  KESTREL_TRY(expect_error(state, tokens_of<Eol>()));
  return make_if(state.tree.add(std::move(*condition)), NodeRef(), else_if, start);
}

// loop-header := ("while" expression | "loop" | "for" [name ","] name "in" seq-value) eol: a
// While or ForIn node without its block.
[[gnu::noinline]] LangResult<AstNode> parse_loop_header(ParserState& state, SourcePos start) {
  std::optional<AstNode> node;
  if (state.current.is(While)) {
    KESTREL_TRY(read_next(state));
    KESTREL_TRY_DECLARE(AstNode & condition, parse_expression(state));
    const SourceSpan span = SourceSpan::between(start, condition.span().end());
    node = AstNode(ast::While{state.tree.add(std::move(condition)), NodeRef(), span});
  } else if (state.current.is(For)) {
    KESTREL_TRY(read_next(state));
    KESTREL_TRY_DECLARE(Token & first_name, expect_error(state, identifier_expected()));
    KESTREL_TRY_DECLARE(std::optional<Token> & comma, accept(state, tokens_of<Comma>()));
    std::optional<Token> position_name;
    if (comma) {
      position_name = std::move(first_name);
      KESTREL_TRY_ASSIGN(first_name, expect_error(state, identifier_expected()));
    }
    KESTREL_TRY(expect_error(state, tokens_of<In>()));
    KESTREL_TRY_DECLARE(SeqValue & value, parse_seq_value(state));
    const SourceSpan span = SourceSpan::between(start, value.node.span().end());
    node = AstNode(ast::ForIn{std::move(position_name), std::move(first_name),
                              state.tree.add(std::move(value.node)), NodeRef(), span});
  } else {
    KESTREL_TRY(expect_error(state, tokens_of<Loop>()));
    // An endless loop, left by break or return.
    const SourceSpan span = SourceSpan::between(start, state.current_span.end());
    node = AstNode(ast::While{state.tree.add(ast::Num{Token::num(1), span}), NodeRef(), span});
  }
  KESTREL_TRY(expect_error(state, tokens_of<Eol>()));
  return std::move(*node);
}

// function-header := "fun" name "(" [name ["[]"] ("," name ["[]"])* [","]] ")" eol: an
// AssignFun node without its body. The declared name holds the signature, one letter per
// parameter: fun move(n, path[]) is move(vs), the form calls are resolved by.
[[gnu::noinline]] LangResult<AstNode> parse_function_header(ParserState& state, SourcePos start) {
  KESTREL_TRY(read_next(state));
  KESTREL_TRY_DECLARE(Token & name, expect_error(state, identifier_expected()));
  KESTREL_TRY(expect_error(state, tokens_of<OpenParen>()));
  std::vector<Token> params;
  std::string letters;
  while (true) {
    KESTREL_TRY_DECLARE(std::optional<Token> & param, accept(state, identifier_expected()));
    if (!param) break;
    KESTREL_TRY_DECLARE(std::optional<Token> & square, accept(state, tokens_of<Square>()));
    params.push_back(square ? id_to_seq_id(state, *param) : std::move(*param));
    letters += square ? 's' : 'v';
    KESTREL_TRY_DECLARE(std::optional<Token> & comma, accept(state, tokens_of<Comma>()));
    if (!comma) break;
  }
  const SourcePos end = state.current_span.end();
  KESTREL_TRY(expect_error(state, tokens_of<CloseParen>()));
  KESTREL_TRY(expect_error(state, tokens_of<Eol>()));
  std::string spelled(name.id_text().view());
  spelled += '(';
  spelled += letters;
  spelled += ')';
  Token signature = interned_id(state, spelled);
  return AstNode(ast::AssignFun{std::move(signature), state.tree.add_tokens(params), NodeRef(),
                                SourceSpan::between(start, end)});
}

// Kinds of blocks in the keys of ParserState::keyword_list_for.
constexpr int k_conditional_block = 0;
constexpr int k_loop_block = 1;
constexpr int k_function_block = 2;

// The list `make` gives for `key`, made the first time it is asked for.
template <typename Make>
AllowedKeywords keywords_for(ParserState& state, const KeywordListKey& key, Make make) {
  const auto [place, made] = state.keyword_list_for.try_emplace(key, nullptr);
  if (made) place->second = make();
  return place->second;
}

std::uintptr_t list_number(AllowedKeywords allowed) {
  return reinterpret_cast<std::uintptr_t>(allowed);
}

// The keywords of an if or else block: the enclosing ones and else at the header's depth.
[[gnu::noinline]] AllowedKeywords conditional_keywords(ParserState& state, AllowedKeywords allowed,
                                                       std::uint64_t depth) {
  if (allows(allowed, Token(Else), depth)) return allowed;
  return keywords_for(state, {k_conditional_block, depth, list_number(allowed)}, [&] {
    return extended(state, allowed, {}, {{Token(Else), depth, depth + 1}});
  });
}

// The keywords of a loop body: break and continue at every deeper line, and the enclosing ones.
[[gnu::noinline]] AllowedKeywords loop_keywords(ParserState& state, AllowedKeywords allowed,
                                                std::uint64_t depth) {
  if (allows(allowed, Token(Break), depth) && allows(allowed, Token(Continue), depth)) {
    return allowed;
  }
  return keywords_for(state, {k_loop_block, depth, list_number(allowed)}, [&] {
    return extended(state, allowed,
                    {{Token(Break), depth + 1, k_unbounded_depth},
                     {Token(Continue), depth + 1, k_unbounded_depth}},
                    {});
  });
}

// The keywords of a function body: return only; the enclosing ones do not reach into it.
[[gnu::noinline]] AllowedKeywords function_keywords(ParserState& state, std::uint64_t depth) {
  return keywords_for(state, {k_function_block, depth, 0}, [&] {
    return &state.keyword_lists.emplace_back(
        std::vector<AllowedKeyword>{{Token(Return), depth + 1, k_unbounded_depth}});
  });
}

// Puts `block` into `node`, the compound statement it was read after.
[[gnu::noinline]] void attach_block(AstNode& node, NodeRef block) {
  if (auto* if_node = node.get_if<ast::If>()) {
    if_node->block = block;
  } else if (auto* while_node = node.get_if<ast::While>()) {
    while_node->block = block;
  } else if (auto* for_node = node.get_if<ast::ForIn>()) {
    for_node->block = block;
  } else {
    node.get_if<ast::AssignFun>()->body = block;
  }
}

// Reads the block after the header of `node` (which starts at `start`, at `depth`) into it;
// fails with `empty_message` when no line is deeper than the header.
[[gnu::noinline]] LangResult<void> read_block_into(ParserState& state, AstNode& node,
                                                   std::uint64_t depth, AllowedKeywords allowed,
                                                   SourcePos start, const char* empty_message) {
  KESTREL_TRY_DECLARE(const NodeRef block, parse_block(state, depth, allowed));
  if (!block) return empty_block(empty_message, start);
  attach_block(node, block);
  return {};
}

// The line that ended an if's block is its else branch when it is an else line at the if's own
// depth; otherwise it stays pending for the enclosing block. The branch nests in the if, as
// deep as a block: a chain of else ifs is as deep as it is long.
[[gnu::noinline]] LangResult<void> take_else_branch(ParserState& state, std::uint64_t depth,
                                                    AstNode& node) {
  if (!state.pending_line || state.pending_line->depth != depth || !state.current.is(Else)) {
    return {};
  }
  parser_detail::NestingGuard guard(state.block_depth, k_max_block_depth);
  const LineStart start = *std::exchange(state.pending_line, std::nullopt);
  KESTREL_TRY_DECLARE(AstNode & else_line, parse_line(state, start));
  node.get_if<ast::If>()->else_node = state.tree.add(std::move(else_line));
  return {};
}

// Each level of nested blocks adds one frame of each of these to the stack.

// conditional := conditional-header block [else-line at the header's depth]
[[gnu::noinline]] LangResult<AstNode> parse_conditional(ParserState& state, std::uint64_t depth,
                                                        AllowedKeywords allowed) {
  const SourcePos start = state.current_span.start();
  LangResult<AstNode> node = parse_conditional_header(state, start);
  if (!node) return node;
  KESTREL_TRY_INTO(
      node, read_block_into(state, *node, depth, conditional_keywords(state, allowed, depth), start,
                            "Expected line after `if,else` with exactly +1 indent"));
  KESTREL_TRY_INTO(node, take_else_branch(state, depth, *node));
  return node;
}

// loop := loop-header block
[[gnu::noinline]] LangResult<AstNode> parse_loop(ParserState& state, std::uint64_t depth,
                                                 AllowedKeywords allowed) {
  const SourcePos start = state.current_span.start();
  LangResult<AstNode> node = parse_loop_header(state, start);
  if (!node) return node;
  KESTREL_TRY_INTO(node,
                   read_block_into(state, *node, depth, loop_keywords(state, allowed, depth), start,
                                   "Expected line after `loop,while,for` with exactly +1 indent"));
  return node;
}

// function := function-header block, the body
[[gnu::noinline]] LangResult<AstNode> parse_function(ParserState& state, std::uint64_t depth) {
  const SourcePos start = state.current_span.start();
  LangResult<AstNode> node = parse_function_header(state, start);
  if (!node) return node;
  parser_detail::NestingGuard body(state.function_bodies, k_max_block_depth);
  KESTREL_TRY_INTO(node,
                   read_block_into(state, *node, depth, function_keywords(state, depth), start,
                                   "Expected line after `fun` declaration with exactly +1 indent"));
  return node;
}

// seq-declaration := "seq" name "[]" ["=" seq-value]; without a value it is empty.
[[gnu::noinline]] LangResult<AstNode> parse_seq_declaration(ParserState& state) {
  const SourcePos start = state.current_span.start();
  KESTREL_TRY(read_next(state));
  KESTREL_TRY_DECLARE(Token & name, expect_error(state, identifier_expected()));
  const SourceSpan square_span = state.current_span;
  KESTREL_TRY(expect_error(state, tokens_of<Square>()));
  KESTREL_TRY_DECLARE(std::optional<Token> & assign, accept(state, tokens_of<Assign>()));
  std::optional<AstNode> value;
  if (assign) {
    KESTREL_TRY_DECLARE(SeqValue & seq_value, parse_seq_value(state));
    value = std::move(seq_value.node);
  } else {
    value = AstNode(ast::Seq{{}, square_span});
  }
  const SourceSpan span = SourceSpan::between(start, state.current_span.start());
  return AstNode(
      ast::AssignSeq{id_to_seq_id(state, name), state.tree.add(std::move(*value)), span});
}

// expression-statement := expression (eol | eof)
[[gnu::noinline]] LangResult<AstNode> parse_expression_statement(ParserState& state) {
  KESTREL_TRY_DECLARE(AstNode & expression, parse_expression(state));
  KESTREL_TRY(expect_error(state, statement_end()));
  return std::move(expression);
}

// id-statement := assignment | compound-assignment | seq-index-statement | expression-statement,
// for a line that starts with a name: the token after it tells which.
[[gnu::noinline]] LangResult<AstNode> parse_id_statement(ParserState& state) {
  KESTREL_TRY_DECLARE(const TokenKind next, scan_kind(state.lexer));
  if (next == Assign) return parse_assignment(state);
  if (next == OpAssign) return parse_compound_assignment(state);
  if (next == OpenSquare) return parse_seq_index_statement(state);
  return parse_expression_statement(state);
}

// end-of-text := eof, as an Empty node.
[[gnu::noinline]] LangResult<AstNode> parse_end_of_text(ParserState& state) {
  const SourceSpan span = state.current_span;
  KESTREL_TRY(expect_error(state, tokens_of<Eof>()));
  return AstNode(ast::Empty{span});
}

}  // namespace

// statement := loop-nav | return | declaration | id-statement | conditional | loop
//            | end-of-text | seq-declaration | function | expression-statement,
// chosen by the first token in this order.
LangResult<AstNode> parse_statement(ParserState& state, std::uint64_t depth,
                                    AllowedKeywords allowed) {
  const Token& first = state.current;
  if (allows(allowed, first, depth)) {
    if (first.is(Break) || first.is(Continue)) return parse_loop_nav(state);
    // The line after a function body is read with the body's keywords, and so are the blocks
    // that start on it: only the count of open bodies tells that it is outside the function.
    if (first.is(Return) && state.function_bodies > 0) return parse_return(state);
  }
  if (first.is(Var)) return parse_declaration(state);
  if (first.is(Id)) return parse_id_statement(state);
  if (first.is(If) || (first.is(Else) && allows(allowed, first, depth))) {
    return parse_conditional(state, depth, allowed);
  }
  if (first.is(While) || first.is(Loop) || first.is(For)) return parse_loop(state, depth, allowed);
  if (first.is(Eof)) return parse_end_of_text(state);
  if (first.is(Seq)) return parse_seq_declaration(state);
  if (first.is(Fun)) return parse_function(state, depth);
  return parse_expression_statement(state);
}

}  // namespace kestrel
