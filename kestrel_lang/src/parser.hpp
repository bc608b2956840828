// The kestrel parser: program text to one syntax tree, in one pass over tokens pulled from the
// lexer, stopping at the first error. Three modules share the state declared here: the
// expression parser, the statement parser and the line parser (layout, blocks, the program).
// Pure functions of their input; runs on the compute thread at every edit, and on any thread
// that compiles code entries in parallel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ast_build.hpp"
#include "kestrel_lang/ast.hpp"
#include "kestrel_lang/lang_error.hpp"
#include "kestrel_lang/limits.hpp"
#include "kestrel_lang/parse.hpp"
#include "kestrel_lang/source_span.hpp"
#include "kestrel_lang/token.hpp"
#include "lexer.hpp"

namespace kestrel {

// Where the parser stands in the token stream: enough to read the same tokens again.
struct TokenCursor {
  LexerState lexer;               // positioned after the current token
  Token current;                  // the next token to be consumed
  std::optional<Token> previous;  // the token consumed last; none before the first
  SourceSpan current_span;        // where `current` was read from
};

// A call argument in brackets is first read as a sequence value; when it holds a single value
// it is read again as an expression. The expression inside the brackets, already read, waits
// here for that second reading, so that nested bracketed arguments are not read again at every
// level (which would take time exponential in their depth).
struct BracketReadAhead {
  SourcePos open;         // where the "(" starts
  std::size_t depth = 0;  // the nesting depth outside the brackets
  AstNode expression;     // what the brackets hold
  TokenCursor after;      // the state after that expression
};

// Written as the upper bound of an AllowedKeyword that holds at every deeper line.
inline constexpr std::uint64_t k_unbounded_depth = std::numeric_limits<std::uint64_t>::max();

// A keyword (break, continue, return or else) that may start a line whose depth lies in
// [from_depth, to_depth).
struct AllowedKeyword {
  Token token;
  std::uint64_t from_depth = 0;
  std::uint64_t to_depth = k_unbounded_depth;

  // Whether `candidate` is this keyword at a depth inside the range.
  bool matches(const Token& candidate, std::uint64_t depth) const {
    return depth >= from_depth && depth < to_depth && candidate == token;
  }

  friend bool operator==(const AllowedKeyword&, const AllowedKeyword&) = default;
};

// The keywords the enclosing compound statements allow, one of the parse's keyword lists (see
// ParserState), or null at the top level, which allows none of them. Never changed once made,
// so a block extends it by making a new list.
using AllowedKeywords = const std::vector<AllowedKeyword>*;

// What a block's list of allowed keywords is made from: the kind of compound statement that
// opens the block (0 if/else, 1 loop, 2 function), its depth and the enclosing list (as a number,
// so that keys order; none for a function body, whose list does not depend on it).
using KeywordListKey = std::tuple<int, std::uint64_t, std::uintptr_t>;

// A line whose indentation has been read but not its statement. The first line that is not
// deeper than a block ends it; it waits here, its statement unread, for the enclosing block
// (or for an if that takes it as its else branch), so that a run of sibling statements is read
// one after the other instead of each inside the block before it.
struct LineStart {
  std::uint64_t depth = 0;  // indentation level
  SourcePos start;          // where the line starts
  AllowedKeywords allowed;  // the keywords of the block that read it, which its statement keeps
};

// The state of one parse: where the lexer stands, the token being looked at and the one before,
// the line that ended the innermost block, and how deep the parse is nested.
struct ParserState {
  // A state whose current token is `first`, the first token read from `lexer_state`, building
  // into `tree_storage`.
  ParserState(AstStorage& tree_storage, LexerState lexer_state, SpannedToken first);

  AstStorage& tree;                       // where the nodes are placed and names interned
  LexerState lexer;                       // positioned after the current token
  Token current;                          // the next token to be consumed
  std::optional<Token> previous;          // the token consumed last; none before the first
  SourceSpan current_span;                // where `current` was read from
  std::optional<LineStart> pending_line;  // the line that ended the innermost block, if unread
  std::size_t nesting_depth = 0;          // open expressions and sequence values
  std::size_t block_depth = 0;            // open blocks and else branches
  std::size_t function_bodies = 0;        // open function bodies: return is allowed only inside
  std::optional<BracketReadAhead> bracket_read_ahead;  // see BracketReadAhead
  // Every list of allowed keywords made so far, kept until the parse ends: the line that ends a
  // block keeps the block's list while it waits for the enclosing block.
  std::deque<std::vector<AllowedKeyword>> keyword_lists;
  // The list made for each kind of block at each depth within each enclosing list, so that
  // sibling blocks share one list instead of each making an equal one.
  std::map<KeywordListKey, AllowedKeywords> keyword_list_for;
  // The items of the argument lists and sequence literals being read, the innermost list's
  // last: each list takes its own off the end once complete and places them in the tree.
  std::vector<AstNode> list_items;
};

// Consumes the current token, reading the next in its place; a lexer failure on the next token
// ends the parse (the current token is then left moved from).
LangResult<void> read_next(ParserState& state);

// Consumes the current token and returns it; a lexer failure on the next token ends the parse.
LangResult<Token> advance(ParserState& state);

// Consumes and returns the current token when it matches one of `expected` (kind only; see
// tokens_match); otherwise returns nothing and leaves the state as it was.
LangResult<std::optional<Token>> accept(ParserState& state, std::span<const Token> expected);
LangResult<std::optional<Token>> accept(ParserState& state, std::initializer_list<Token> expected);

// Like accept, but a mismatch is the "Unexpected ..." error, with a hint for common mistakes
// or else the list of what was expected, spanning the current token.
LangResult<Token> expect_error(ParserState& state, std::span<const Token> expected);
LangResult<Token> expect_error(ParserState& state, std::initializer_list<Token> expected);

// How messages list expected tokens: "0-9" for a number, the display form otherwise; line and
// text ends are left out.
std::vector<std::string> describe_expected(std::span<const Token> expected);

// One whole expression, `or` being the loosest operator.
LangResult<AstNode> parse_expression(ParserState& state);

// A bracketed expression, number, sequence reference, call, indexed sequence read or name.
LangResult<AstNode> parse_primary(ParserState& state);

// A sequence value and whether it really is a sequence (a reference, or more than one item).
struct SeqValue {
  AstNode node;
  bool is_sequence = false;
};

// A sequence reference such as nums[] or a literal such as 1, 2, 3 (a single expression is a
// one-item Seq that is not a sequence).
LangResult<SeqValue> parse_seq_value(ParserState& state);

// What parse_seq_ref found: a reference (or bracketed sequence), and whether a "." follows it.
struct SeqRef {
  bool followed_by_dot = false;
  std::optional<AstNode> node;
};

// Where a sequence reference is read: as a call argument or inside an expression.
enum class SeqRefPlace : bool { argument, expression };

// A sequence reference name[] or a bracketed sequence value, when one starts here. As a call
// argument a bracket that turns out to hold a plain value is unread again, and name[] followed
// by "." is left to the expression parser as a dot call.
LangResult<SeqRef> parse_seq_ref(ParserState& state, SeqRefPlace place);

// The call of `name` with the arguments in brackets that follow, `receiver` (the value before
// a ".") being the first; the callee token holds the signature, e.g. "add(sv)".
LangResult<AstNode> fun_call(ParserState& state, std::optional<AstNode> receiver, Token name);

// An identifier token spelled `text`, sharing its text with the names this parse read before.
Token interned_id(ParserState& state, std::string_view text);

// The sequence name of an identifier: its text followed by "[]".
Token id_to_seq_id(ParserState& state, const Token& token);

// The statement of one line at `depth`, with the block of a compound statement.
LangResult<AstNode> parse_statement(ParserState& state, std::uint64_t depth,
                                    AllowedKeywords allowed);

// The top-level lines of the program, up to the end of the text, placed in the tree.
LangResult<NodeRef> parse_lines(ParserState& state);

// parse_program without the limit on the text's length: the parser's own guards (nesting,
// long chains) hold for texts of any length, which the tests of those guards show on texts far
// beyond that limit.
LangResult<SyntaxTree> parse_text(std::string_view text);

// The indentation of the next line (the pending one first), recording `allowed` with it; the
// current token is then the line's first.
LangResult<LineStart> read_line_start(ParserState& state, AllowedKeywords allowed);

// The statement of the line `start` as a Line node, or Empty at the end of the text.
LangResult<AstNode> parse_line(ParserState& state, const LineStart& start);

// The lines deeper than `depth` that follow a compound statement's header, placed in the tree,
// or an empty reference when the next line is not deeper; the line that ends the block is left
// pending.
LangResult<NodeRef> parse_block(ParserState& state, std::uint64_t depth, AllowedKeywords allowed);

// Fails when the first line of a block (or of the program) is deeper than `expected`.
LangResult<void> check_indent(const AstNode& line, std::uint64_t expected);

// Fails when `line` is deeper than the simple statement on the line before it.
LangResult<void> check_indent_step(const AstNode& previous, const AstNode& line);

}  // namespace kestrel
