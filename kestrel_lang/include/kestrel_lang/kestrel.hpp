// The kestrel language for its users: reading program text into a tree (or the first error),
// running a tree on its own thread through a run controller, and the values, positions, scope
// snapshots and errors that come back. Include this one header; the others in this folder are
// the parts it gathers. Each part says which threads may use it.
#pragma once

#include "kestrel_lang/ast.hpp"
#include "kestrel_lang/controller.hpp"
#include "kestrel_lang/lang_error.hpp"
#include "kestrel_lang/parse.hpp"
#include "kestrel_lang/run_protocol.hpp"
#include "kestrel_lang/scope.hpp"
#include "kestrel_lang/source_span.hpp"
#include "kestrel_lang/token.hpp"
#include "kestrel_lang/value.hpp"
