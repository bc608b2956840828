// Building syntax trees: the helpers that give compound nodes their spans, for the parser (and
// the tests that build trees by hand). The children are already placed in the tree's storage.
// Any thread.
#pragma once

#include "kestrel_lang/ast.hpp"
#include "kestrel_lang/source_span.hpp"
#include "kestrel_lang/token.hpp"

namespace kestrel {

// `BinOp` spanning from the start of `left` to the end of `right`.
AstNode make_bin_op(Token op, NodeRef left, NodeRef right);

// `LinePair` spanning from the start of `first` to the end of `second`; a LinePair as `first`
// is a programming error.
AstNode make_line_pair(NodeRef first, NodeRef second);

// `If` without an else branch, spanning from `start` (the statement's first token) to the end
// of the condition.
AstNode make_if(NodeRef condition, NodeRef block, bool else_if, SourcePos start);

}  // namespace kestrel
