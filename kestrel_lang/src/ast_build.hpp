// Building syntax trees: the helpers that give compound nodes their spans, for the parser (and
// the tests that build trees by hand). Any thread.
#pragma once

#include "kestrel_lang/ast.hpp"
#include "kestrel_lang/source_span.hpp"
#include "kestrel_lang/token.hpp"

namespace kestrel {

// A block holding `node`.
Block make_block(AstNode node);

// `BinOp` spanning from the start of `left` to the end of `right`.
AstNode make_bin_op(Token op, AstNode left, AstNode right);

// `LinePair` spanning from the start of `first` to the end of `second`; a LinePair as `first`
// is a programming error.
AstNode make_line_pair(AstNode first, AstNode second);

// `If` without an else branch, spanning from `start` (the statement's first token) to the end
// of the condition.
AstNode make_if(AstNode condition, Block block, bool else_if, SourcePos start);

// `If` with an else branch; spanned like make_if.
AstNode make_if_else(AstNode condition, Block block, bool else_if, SourcePos start,
                     AstNode else_node);

}  // namespace kestrel
