// Reading program text: the whole-program parse the code editor runs at every compile, and the
// scan for declared names its completion offers. Pure functions of the text, any thread; each
// call owns all of its state, so code entries may be read in parallel.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "kestrel_lang/ast.hpp"
#include "kestrel_lang/lang_error.hpp"

namespace kestrel {

// The tree of a whole program text, whose root is Empty when it holds no statement, else a Line
// or a right-leaning LinePair chain of its top-level lines; or the first error met (stage Lexer
// or Parser). A text longer than k_max_source_bytes is not read: it fails at once, at the first
// character past the limit.
LangResult<SyntaxTree> parse_program(std::string_view text);

// What kind of name a declaration keyword introduces.
enum class DeclKind : std::uint8_t { Var, Fun, Seq };

// The names a text declares, each with the keyword that declared it.
using Declarations = std::set<std::pair<std::string, DeclKind>>;

// Lexes all of `text` and collects every name that follows `var`, `fun` or `seq` (and the names
// directly after such a name), for the code editor's completion. A text longer than
// k_max_source_bytes fails as parse_program does.
LangResult<Declarations> lex_all(std::string_view text);

}  // namespace kestrel
