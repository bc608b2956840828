// The expression parser, one function per precedence level, and the token primitives every
// parser module shares: consuming tokens, the "Unexpected ..." messages with their hints, calls
// resolved by signature and the check against mixing number literals into `and`/`or`.
// Runs on whichever thread parses (the compute thread at every edit).
//
// Precedence, loosest first; each level parses its operands with the next one:
//   or-chain > and-chain > [not] comparison > additive chain > multiplicative chain
//   > [-] dot-call chain > primary
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parser.hpp"
#include "parser_internal.hpp"
#include "platform/fatal.hpp"

namespace kestrel {

using parser_detail::NestingGuard;
using parser_detail::parser_error;
using parser_detail::tokens_of;
using parser_detail::too_deeply_nested;

namespace parser_detail {

std::span<const Token> identifier_expected() {
  static const std::array<Token, 1> tokens{Token::id("identifier")};
  return tokens;
}

std::span<const Token> identifier_or_number_expected() {
  static const std::array<Token, 2> tokens{Token::id("identifier"), Token::num(0)};
  return tokens;
}

std::span<const Token> line_start_tokens() {
  static const std::array<Token, 2> tokens{Token(TokenKind::Eol), Token::indent(0)};
  return tokens;
}

[[gnu::noinline]] LangError too_deeply_nested(SourceSpan span) {
  return parser_error(
      fmt::format("Too deeply nested, at most {} levels of brackets, blocks and operators are "
                  "allowed",
                  k_max_nesting_depth),
      span);
}

}  // namespace parser_detail

namespace {

bool is_one_of(const Token& token, std::initializer_list<TokenKind> kinds) {
  return std::ranges::find(kinds, token.kind()) != kinds.end();
}

// The hint that follows "Unexpected ...": a known mistake first, else what was expected.
std::string unexpected_hint(const ParserState& state, std::span<const Token> expected) {
  using enum TokenKind;
  const Token& current = state.current;
  const Token* previous = state.previous ? &*state.previous : nullptr;

  if (previous != nullptr && previous->is(Add) && current.is(Add)) {
    return ", `++` is not an operator, did you mean `+= 1`?";
  }
  if (previous != nullptr && previous->is(Is)) {
    if (current.is(Is)) return ", try using just `is`, without stammering.";
    if (is_one_of(current, {Add, Sub, Mul, Div, Assign, OpAssign, Gt, GtEq, Lt, LtEq, Mod, And, Or,
                            In, Dot})) {
      return fmt::format(", try using just `is` or `{}`.", current);
    }
  }
  if (current.is(Not) || current.is(Assign)) {
    LexerState lookahead = state.lexer;
    const auto next = next_token(lookahead);
    if (next) {
      const TokenKind after = next->token.kind();
      if (current.is(Not)) {
        switch (after) {
          case Gt:
            return ", `not >` is invalid, did you mean `<=`?";
          case GtEq:
            return ", `not >=` is invalid, did you mean `<`?";
          case Lt:
            return ", `not <` is invalid, did you mean `>=`?";
          case LtEq:
            return ", `not <=` is invalid, did you mean `>`?";
          default:
            break;
        }
      } else {
        switch (after) {
          case Assign:
            return ", `==` is not an operator, did you mean `is`?";
          case Gt:
            return ", `=>` is not an operator, did you mean `>=`?";
          case Lt:
            return ", `=<` is not an operator, did you mean `<=`?";
          default:
            if (previous != nullptr && (previous->is(Num) || previous->is(Id))) {
              return ", cannot assign here, did you mean `is`?";
            }
            break;
        }
      }
    }
  }

  const std::vector<std::string> described = describe_expected(expected);
  if (described.empty()) return {};
  const bool line_end_expected =
      std::ranges::any_of(expected, [](const Token& token) { return token.is(TokenKind::Eol); });
  if (line_end_expected) {
    return fmt::format(", something like `{}` or the end of the line was expected",
                       fmt::join(described, ","));
  }
  return fmt::format(", something like `{}` was expected", fmt::join(described, ","));
}

[[gnu::noinline]] std::string unexpected_message(const ParserState& state,
                                                 std::span<const Token> expected) {
  std::string message = "Unexpected " + describe_token(state.current);
  if (state.previous) message += fmt::format(" after `{}`", *state.previous);
  message += unexpected_hint(state, expected);
  return message;
}

// The height of an expression tree, a leaf counting 1. Only trees the parser has already
// bounded reach it, so the recursion stays shallow.
std::size_t tree_height(const AstNode& node) {
  std::size_t below = 0;
  auto deeper = [&below](const AstNode& child) { below = std::max(below, tree_height(child)); };
  if (const auto* bin_op = node.get_if<ast::BinOp>()) {
    deeper(*bin_op->left);
    deeper(*bin_op->right);
  } else if (const auto* unary = node.get_if<ast::LeftUnaryOp>()) {
    deeper(*unary->operand);
  } else if (const auto* call = node.get_if<ast::Call>()) {
    for (const AstNode& arg : call->args) deeper(arg);
  } else if (const auto* seq = node.get_if<ast::Seq>()) {
    for (const AstNode& item : seq->items) deeper(item);
  } else if (const auto* index = node.get_if<ast::ReferSeqIndex>()) {
    deeper(*index->index);
  }
  return below + 1;
}

// A number literal, a `not` over one, or an `and`/`or` of two such.
bool is_number_like(const AstNode& node) {
  if (node.is<ast::Num>()) return true;
  if (const auto* unary = node.get_if<ast::LeftUnaryOp>()) {
    return unary->op.is(TokenKind::Not) && is_number_like(*unary->operand);
  }
  if (const auto* bin_op = node.get_if<ast::BinOp>()) {
    return (bin_op->op.is(TokenKind::And) || bin_op->op.is(TokenKind::Or)) &&
           is_number_like(*bin_op->left) && is_number_like(*bin_op->right);
  }
  return false;
}

// For `x is 1 or 2` and `robo_scan() is 1 or 2`: the comparison the player most likely meant.
std::string misuse_suggestion(const AstNode& left, const AstNode& right, std::string_view op) {
  const auto* second = right.get_if<ast::Num>();
  const auto* comparison = left.get_if<ast::BinOp>();
  if (second == nullptr || comparison == nullptr || !comparison->op.is(TokenKind::Is)) return {};
  const auto* first = comparison->right->get_if<ast::Num>();
  if (first == nullptr) return {};
  if (const auto* refer = comparison->left->get_if<ast::Refer>()) {
    const std::string name = to_string(refer->name);
    return fmt::format("\n\nDid you mean `{} is {} {} {} is {}`?", name, first->token, op, name,
                       second->token);
  }
  if (const auto* call = comparison->left->get_if<ast::Call>()) {
    const std::string_view signature = call->callee.id_text().view();
    std::string_view variable = signature.substr(0, signature.find('('));
    constexpr std::string_view game_prefix = "robo_";
    if (variable.starts_with(game_prefix) && variable.size() > game_prefix.size()) {
      variable.remove_prefix(game_prefix.size());
    }
    const std::string_view value = call->args.empty() ? signature : std::string_view("...");
    return fmt::format("\n\nTry using a variable `var {} = {}`\nthen `{} is {} {} {} is {}`",
                       variable, value, variable, first->token, op, variable, second->token);
  }
  return {};
}

// Number literals mixed with other expressions under `and`/`or` are almost always a comparison
// written short (`x is 1 or 2`), which would silently test the wrong thing.
[[gnu::noinline]] LangResult<void> check_misuse(const AstNode& node) {
  const auto& bin_op = *node.get_if<ast::BinOp>();
  const bool left_number = is_number_like(*bin_op.left);
  const bool right_number = is_number_like(*bin_op.right);
  if (left_number == right_number) return {};
  const std::string op = to_string(bin_op.op);
  std::string message =
      fmt::format("`{} {} {}` misuse, cannot mix number literals & expressions.",
                  left_number ? "NUM" : "EXPR", op, right_number ? "NUM" : "EXPR");
  if (right_number) message += misuse_suggestion(*bin_op.left, *bin_op.right, op);
  return std::unexpected(parser_error(std::move(message), bin_op.span));
}

// The recursive levels below leave every step but the recursion to functions out of line: each
// nesting level of the program adds one frame of every level function to the stack, so those
// frames stay small.

// Consumes the current token without handing it back; a lexer failure on the next one ends the
// parse.
[[gnu::noinline]] LangResult<void> consume(ParserState& state) {
  return read_next(state);
}

// tokens_match over a list, with the kind compared first: the parser asks at every token.
bool matches_any(std::span<const Token> expected, const Token& token) {
  return std::ranges::any_of(expected, [&token](const Token& entry) {
    return entry.kind() == token.kind() &&
           (!token.is(TokenKind::OpAssign) || tokens_match(entry, token));
  });
}

// A chain grows its tree to the left, below what the nesting guard counts: its height is
// checked on top of the open nesting levels instead. `height` is that of the tree before it
// grew into `grown`, whose first child it is.
[[gnu::noinline]] LangResult<void> check_height(const ParserState& state, std::size_t& height,
                                                const AstNode& grown, SourceSpan where) {
  std::size_t below = height;
  if (const auto* bin_op = grown.get_if<ast::BinOp>()) {
    below = std::max(below, tree_height(*bin_op->right));
  } else {
    const auto& args = grown.get_if<ast::Call>()->args;
    for (std::size_t i = 1; i < args.size(); ++i) below = std::max(below, tree_height(args[i]));
  }
  height = below + 1;
  if (state.nesting_depth + height > k_max_nesting_depth) {
    return std::unexpected(too_deeply_nested(where));
  }
  return {};
}

// Whether a chain's operators refuse number literals as operands (`and`, `or`).
enum class MisuseCheck : bool { no, yes };

// One operator of a chain and its right operand, combined into `left`.
template <LangResult<AstNode> (*parse_operand)(ParserState&), MisuseCheck misuse_check>
[[gnu::noinline]] LangResult<void> chain_step(ParserState& state, AstNode& left,
                                              std::size_t& height) {
  const SourceSpan operator_span = state.current_span;
  Token op = state.current;
  if (height == 0) height = tree_height(left);
  KESTREL_TRY(consume(state));
  KESTREL_TRY_DECLARE(AstNode & right, parse_operand(state));
  const NodeRef placed_left = state.tree.add(std::move(left));
  left = make_bin_op(std::move(op), placed_left, state.tree.add(std::move(right)));
  KESTREL_TRY(check_height(state, height, left, operator_span));
  if constexpr (misuse_check == MisuseCheck::yes) KESTREL_TRY(check_misuse(left));
  return {};
}

// chain := operand (operator operand)*, left-associative.
template <LangResult<AstNode> (*parse_operand)(ParserState&), MisuseCheck misuse_check>
LangResult<AstNode> parse_chain(ParserState& state, std::span<const Token> operators) {
  LangResult<AstNode> left = parse_operand(state);
  std::size_t height = 0;
  while (left && matches_any(operators, state.current)) {
    KESTREL_TRY_INTO(left, chain_step<parse_operand, misuse_check>(state, *left, height));
  }
  return left;
}

TokenCursor cursor_of(const ParserState& state) {
  return TokenCursor{state.lexer, state.current, state.previous, state.current_span};
}

void move_to(ParserState& state, TokenCursor&& cursor) {
  state.lexer = cursor.lexer;
  state.current = std::move(cursor.current);
  state.previous = std::move(cursor.previous);
  state.current_span = cursor.current_span;
}

// seq-argument := seq-ref, when an argument starts with one: appended to the list items; false
// when the argument starts with none.
[[gnu::noinline]] LangResult<bool> parse_seq_argument(ParserState& state) {
  KESTREL_TRY_DECLARE(SeqRef & seq_ref, parse_seq_ref(state, SeqRefPlace::argument));
  if (seq_ref.followed_by_dot) {
    tessarine::platform::fatal("Internal error: Unexpected DotCall edge case");
  }
  if (!seq_ref.node) return false;
  state.list_items.push_back(std::move(*seq_ref.node));
  return true;
}

// argument := seq-ref | expression; appended to the list items.
[[gnu::noinline]] LangResult<void> parse_argument(ParserState& state) {
  KESTREL_TRY_DECLARE(const bool seq_argument, parse_seq_argument(state));
  if (seq_argument) return {};
  KESTREL_TRY_DECLARE(AstNode & arg, parse_expression(state));
  state.list_items.push_back(std::move(arg));
  return {};
}

// The list items from `first` on, placed in the tree as one list and taken off the items.
NodeList take_list_items(ParserState& state, std::size_t first) {
  const auto from = state.list_items.begin() + static_cast<std::ptrdiff_t>(first);
  const NodeList list = state.tree.add_list(std::span<AstNode>(from, state.list_items.end()));
  state.list_items.erase(from, state.list_items.end());
  return list;
}

// The Call node of the arguments that are the list items from `first` on: the callee token holds
// the name and one letter per argument, "s" for a sequence and "v" for a value, the form
// functions are declared and looked up by.
[[gnu::noinline]] AstNode make_call(ParserState& state, const Token& name, std::size_t first,
                                    SourcePos start, SourcePos end) {
  std::string signature(name.id_text().view());
  signature += '(';
  for (std::size_t i = first; i < state.list_items.size(); ++i) {
    const AstNode& arg = state.list_items[i];
    signature += (arg.is<ast::Seq>() || arg.is<ast::ReferSeq>()) ? 's' : 'v';
  }
  signature += ')';
  Token callee = interned_id(state, signature);
  return ast::Call{std::move(callee), take_list_items(state, first),
                   SourceSpan::between(start, end)};
}

// call-args := "(" [argument ("," argument)* [","]] ")" after `name`: the list items from
// `first` on hold the arguments so far (the receiver of a dot call), `start` is where the call's
// span starts. A comma may also end the list: f(1, 2,) has two arguments.
[[gnu::noinline]] LangResult<AstNode> parse_call(ParserState& state, std::size_t first,
                                                 const Token& name, SourcePos start) {
  using enum TokenKind;
  if (!name.is(Id)) tessarine::platform::fatal("fun_call passed in non-Id id");
  KESTREL_TRY(expect_error(state, tokens_of<OpenParen>()));
  while (!state.current.is(CloseParen)) {
    KESTREL_TRY(parse_argument(state));
    if (!state.current.is(Comma)) break;
    KESTREL_TRY(consume(state));
  }
  const SourcePos end = state.current_span.end();
  KESTREL_TRY(expect_error(state, tokens_of<CloseParen>()));
  return make_call(state, name, first, start, end);
}

// "." name call-args on `node`, which becomes the call's first argument.
[[gnu::noinline]] LangResult<void> dot_step(ParserState& state, AstNode& node,
                                            std::size_t& height) {
  const SourceSpan dot_span = state.current_span;
  if (height == 0) height = tree_height(node);
  KESTREL_TRY(consume(state));
  KESTREL_TRY_DECLARE(Token & name, expect_error(state, parser_detail::identifier_expected()));
  const SourcePos start = node.span().start();
  const std::size_t first = state.list_items.size();
  state.list_items.push_back(std::move(node));
  KESTREL_TRY_ASSIGN(node, parse_call(state, first, name, start));
  KESTREL_TRY(check_height(state, height, node, dot_span));
  return {};
}

// bracketed := "(" expression ")", the brackets left out of the span.
[[gnu::noinline]] LangResult<AstNode> parse_bracketed(ParserState& state) {
  LangResult<AstNode> inner{std::unexpect};
  auto read_ahead = std::exchange(state.bracket_read_ahead, std::nullopt);
  if (read_ahead && read_ahead->open == state.current_span.start() &&
      read_ahead->depth == state.nesting_depth) {
    inner = std::move(read_ahead->expression);
    move_to(state, std::move(read_ahead->after));
  } else {
    KESTREL_TRY_INTO(inner, consume(state));
    inner = parse_expression(state);
    if (!inner) return inner;
  }
  KESTREL_TRY_INTO(inner, expect_error(state, tokens_of<TokenKind::CloseParen>()));
  return inner;
}

// index := "[" expression "]" after the name `refer`, spanning from the name to the "]".
[[gnu::noinline]] LangResult<AstNode> parse_index(ParserState& state, const ast::Refer& refer) {
  KESTREL_TRY(consume(state));
  KESTREL_TRY_DECLARE(AstNode & index, parse_expression(state));
  const SourcePos end = state.current_span.end();
  KESTREL_TRY(expect_error(state, tokens_of<TokenKind::CloseSquare>()));
  return AstNode(ast::ReferSeqIndex{id_to_seq_id(state, refer.name),
                                    state.tree.add(std::move(index)),
                                    SourceSpan::between(refer.span.start(), end)});
}

[[gnu::noinline]] LangError not_a_sequence_value(const ParserState& state) {
  return parser_error(
      fmt::format("Expected sequence reference/literal got `{}`", describe_token(state.current)),
      state.current_span);
}

// What a leading sequence reference starts: an expression, or a sequence value.
enum class LeadingPlace : bool { expression, seq_value };

// The sequence reference (or bracketed sequence) that starts an expression or a sequence value
// here, if any. A "." after it makes a dot call, which a sequence value cannot start with.
[[gnu::noinline]] LangResult<std::optional<AstNode>> leading_seq_ref(ParserState& state,
                                                                     LeadingPlace place) {
  KESTREL_TRY_DECLARE(SeqRef & seq_ref, parse_seq_ref(state, SeqRefPlace::expression));
  if (place == LeadingPlace::seq_value && seq_ref.followed_by_dot) {
    return std::unexpected(not_a_sequence_value(state));
  }
  return std::move(seq_ref.node);
}

// name-or-number := number | seq-ref | name [call-args | index]
[[gnu::noinline]] LangResult<AstNode> parse_name_or_number(ParserState& state) {
  const SourceSpan span = state.current_span;
  if (state.current.is(TokenKind::Num)) {
    AstNode number = ast::Num{state.current, span};
    KESTREL_TRY(consume(state));
    return number;
  }
  {
    KESTREL_TRY_DECLARE(std::optional<AstNode> & seq_ref,
                        leading_seq_ref(state, LeadingPlace::expression));
    if (seq_ref) return std::move(*seq_ref);
  }
  KESTREL_TRY_DECLARE(Token & name,
                      expect_error(state, parser_detail::identifier_or_number_expected()));
  ast::Refer refer{std::move(name), span};
  if (state.current.is(TokenKind::OpenParen)) {
    // The span of name(args) starts at the "(", like the call's position in the editor.
    return parse_call(state, state.list_items.size(), refer.name, state.current_span.start());
  }
  if (state.current.is(TokenKind::OpenSquare)) return parse_index(state, refer);
  return AstNode(std::move(refer));
}

// dot-call := primary ("." name call-args)*
LangResult<AstNode> parse_dot_call(ParserState& state) {
  LangResult<AstNode> node = parse_primary(state);
  std::size_t height = 0;
  while (node && state.current.is(TokenKind::Dot)) {
    KESTREL_TRY_INTO(node, dot_step(state, *node, height));
  }
  return node;
}

[[gnu::noinline]] AstNode make_unary(AstStorage& tree, Token&& op, AstNode&& operand,
                                     SourcePos start, SourcePos end) {
  const SourceSpan span = SourceSpan::between(start, end);
  if (const auto* number = operand.get_if<ast::Num>(); number != nullptr && op.is(TokenKind::Sub)) {
    // Literals never hold the smallest int32, so the negation cannot overflow.
    const auto negated = static_cast<std::int32_t>(-std::int64_t{number->token.num_value()});
    return ast::Num{Token::num(negated), span};
  }
  return ast::LeftUnaryOp{std::move(op), tree.add(std::move(operand)), span};
}

// prefixed := operator operand, for `not c` and `- t`: the operator over one operand (a second
// one is not taken), spanning up to the end of the token after the operand; a negated number
// literal is the negative number.
template <LangResult<AstNode> (*parse_operand)(ParserState&)>
[[gnu::noinline]] LangResult<AstNode> parse_prefixed(ParserState& state) {
  const SourcePos start = state.current_span.start();
  Token op = state.current;
  LangResult<AstNode> node{std::unexpect};
  KESTREL_TRY_INTO(node, consume(state));
  node = parse_operand(state);
  if (node) {
    *node =
        make_unary(state.tree, std::move(op), std::move(*node), start, state.current_span.end());
  }
  return node;
}

// negation := "-" dot-call | dot-call
LangResult<AstNode> parse_negation(ParserState& state) {
  if (!state.current.is(TokenKind::Sub)) return parse_dot_call(state);
  return parse_prefixed<parse_dot_call>(state);
}

// multiplicative := negation (("*" | "%" | "/") negation)*
LangResult<AstNode> parse_multiplicative(ParserState& state) {
  using enum TokenKind;
  return parse_chain<parse_negation, MisuseCheck::no>(state, tokens_of<Mul, Mod, Div>());
}

// additive := multiplicative (("+" | "-") multiplicative)*
LangResult<AstNode> parse_additive(ParserState& state) {
  using enum TokenKind;
  return parse_chain<parse_multiplicative, MisuseCheck::no>(state, tokens_of<Add, Sub>());
}

// The comparison operator after `left` and its right operand, combined into `left`; "is not"
// wraps the comparison in not, spanning from `start` up to the end of the token after the right
// operand.
[[gnu::noinline]] LangResult<void> comparison_step(ParserState& state, AstNode& left,
                                                   SourcePos start) {
  Token op = state.current;
  KESTREL_TRY(consume(state));
  std::optional<Token> negated;
  if (op.is(TokenKind::Is) && state.current.is(TokenKind::Not)) {
    negated = state.current;
    KESTREL_TRY(consume(state));
  }
  KESTREL_TRY_DECLARE(AstNode & right, parse_additive(state));
  const NodeRef placed_left = state.tree.add(std::move(left));
  left = make_bin_op(std::move(op), placed_left, state.tree.add(std::move(right)));
  if (negated) {
    left = make_unary(state.tree, std::move(*negated), std::move(left), start,
                      state.current_span.end());
  }
  return {};
}

// comparison := additive [("is" ["not"] | ">" | ">=" | "<" | "<=") additive]; at most one, so
// a < b < c stops after a < b.
LangResult<AstNode> parse_comparison(ParserState& state) {
  using enum TokenKind;
  const SourcePos start = state.current_span.start();
  LangResult<AstNode> left = parse_additive(state);
  if (left && matches_any(tokens_of<Is, Gt, Lt, GtEq, LtEq>(), state.current)) {
    KESTREL_TRY_INTO(left, comparison_step(state, *left, start));
  }
  return left;
}

// not := "not" comparison | comparison
LangResult<AstNode> parse_not(ParserState& state) {
  if (!state.current.is(TokenKind::Not)) return parse_comparison(state);
  return parse_prefixed<parse_comparison>(state);
}

// and-chain := not ("and" not)*
LangResult<AstNode> parse_and(ParserState& state) {
  return parse_chain<parse_not, MisuseCheck::yes>(state, tokens_of<TokenKind::And>());
}

// bracketed-seq := "(" seq-value ")" at the start of a sequence value or an argument; see
// parse_seq_ref.
[[gnu::noinline]] LangResult<SeqRef> parse_bracketed_seq(ParserState& state, SeqRefPlace place) {
  std::optional<TokenCursor> snapshot;
  if (place == SeqRefPlace::argument) snapshot = cursor_of(state);
  KESTREL_TRY(consume(state));
  KESTREL_TRY_DECLARE(SeqValue & value, parse_seq_value(state));
  if (snapshot && !value.is_sequence) {
    // The brackets hold one expression: the argument is read again as an expression from the
    // "(", which starts by reading this same expression at this same depth.
    if (auto* seq = value.node.get_if<ast::Seq>(); seq != nullptr && seq->items.size() == 1) {
      state.bracket_read_ahead =
          BracketReadAhead{snapshot->current_span.start(), state.nesting_depth + 1,
                           seq->items.front(), cursor_of(state)};
    }
    move_to(state, std::move(*snapshot));
    return SeqRef{};
  }
  KESTREL_TRY(expect_error(state, tokens_of<TokenKind::CloseParen>()));
  return SeqRef{false, std::move(value.node)};
}

// The Seq node of the list items from `first` on.
[[gnu::noinline]] AstNode make_seq(ParserState& state, std::size_t first, SourcePos start,
                                   SourcePos end) {
  return ast::Seq{take_list_items(state, first), SourceSpan::between(start, end)};
}

}  // namespace

LangResult<void> read_next(ParserState& state) {
  state.previous = std::move(state.current);
  return next_token_into(state.lexer, state.current, state.current_span);
}

LangResult<Token> advance(ParserState& state) {
  KESTREL_TRY(read_next(state));
  return *state.previous;
}

LangResult<std::optional<Token>> accept(ParserState& state, std::span<const Token> expected) {
  if (!matches_any(expected, state.current)) return std::optional<Token>();
  KESTREL_TRY(read_next(state));
  return std::optional<Token>(*state.previous);
}

LangResult<std::optional<Token>> accept(ParserState& state, std::initializer_list<Token> expected) {
  return accept(state, std::span<const Token>(expected.begin(), expected.size()));
}

LangResult<Token> expect_error(ParserState& state, std::span<const Token> expected) {
  if (!matches_any(expected, state.current)) {
    return std::unexpected(parser_error(unexpected_message(state, expected), state.current_span));
  }
  return advance(state);
}

LangResult<Token> expect_error(ParserState& state, std::initializer_list<Token> expected) {
  return expect_error(state, std::span<const Token>(expected.begin(), expected.size()));
}

std::vector<std::string> describe_expected(std::span<const Token> expected) {
  std::vector<std::string> described;
  for (const Token& token : expected) {
    if (token.is(TokenKind::Eol) || token.is(TokenKind::Eof)) continue;
    described.push_back(token.is(TokenKind::Num) ? std::string("0-9") : to_string(token));
  }
  return described;
}

// expression := and-chain ("or" and-chain)*
LangResult<AstNode> parse_expression(ParserState& state) {
  NestingGuard guard(state.nesting_depth, k_max_nesting_depth);
  if (guard.too_deep()) return std::unexpected(too_deeply_nested(state.current_span));
  return parse_chain<parse_and, MisuseCheck::yes>(state, tokens_of<TokenKind::Or>());
}

// primary := bracketed | name-or-number
LangResult<AstNode> parse_primary(ParserState& state) {
  if (state.current.is(TokenKind::OpenParen)) return parse_bracketed(state);
  return parse_name_or_number(state);
}

// seq-value := seq-ref | expression ("," expression)*
LangResult<SeqValue> parse_seq_value(ParserState& state) {
  NestingGuard guard(state.nesting_depth, k_max_nesting_depth);
  if (guard.too_deep()) return std::unexpected(too_deeply_nested(state.current_span));
  const SourcePos start = state.current_span.start();
  {
    KESTREL_TRY_DECLARE(std::optional<AstNode> & seq_ref,
                        leading_seq_ref(state, LeadingPlace::seq_value));
    if (seq_ref) return SeqValue{std::move(*seq_ref), true};
  }
  // 1, 2, 3 is a sequence literal; a single expression is a one-item Seq but no sequence.
  const std::size_t first = state.list_items.size();
  while (true) {
    KESTREL_TRY_DECLARE(AstNode & item, parse_expression(state));
    state.list_items.push_back(std::move(item));
    if (!state.current.is(TokenKind::Comma)) break;
    KESTREL_TRY(consume(state));
  }
  const bool is_sequence = state.list_items.size() - first > 1;
  return SeqValue{make_seq(state, first, start, state.current_span.end()), is_sequence};
}

// seq-ref := name "[]" | bracketed-seq
LangResult<SeqRef> parse_seq_ref(ParserState& state, SeqRefPlace place) {
  using enum TokenKind;
  if (state.current.is(OpenParen)) return parse_bracketed_seq(state, place);
  if (!state.current.is(Id)) return SeqRef{};
  KESTREL_TRY_DECLARE(const TokenKind next, scan_kind(state.lexer));
  if (next != Square) return SeqRef{};
  if (place == SeqRefPlace::argument) {
    // name[].f() as an argument is a dot call on the sequence: leave it to the expression.
    KESTREL_TRY_DECLARE(Token & after, peek_token(state.lexer, 2));
    if (after.is(Dot)) return SeqRef{};
  }
  const SourcePos start = state.current_span.start();
  KESTREL_TRY_DECLARE(Token & name, expect_error(state, parser_detail::identifier_expected()));
  KESTREL_TRY(expect_error(state, tokens_of<Square>()));
  // The reference spans up to the end of the token after the "[]".
  const SourceSpan span = SourceSpan::between(start, state.current_span.end());
  return SeqRef{state.current.is(Dot), AstNode(ast::ReferSeq{id_to_seq_id(state, name), span})};
}

LangResult<AstNode> fun_call(ParserState& state, std::optional<AstNode> receiver, Token name) {
  const SourcePos start = receiver ? receiver->span().start() : state.current_span.start();
  const std::size_t first = state.list_items.size();
  if (receiver) state.list_items.push_back(std::move(*receiver));
  return parse_call(state, first, name, start);
}

Token interned_id(ParserState& state, std::string_view text) {
  return state.tree.name(text);
}

Token id_to_seq_id(ParserState& state, const Token& token) {
  if (!token.is(TokenKind::Id)) tessarine::platform::fatal("id_to_seq_id() called on non-Id token");
  std::string name(token.id_text().view());
  name += "[]";
  return interned_id(state, name);
}

}  // namespace kestrel
