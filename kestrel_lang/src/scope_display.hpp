// How the interpreter's error messages show the entries of a scope. Runtime thread.
#pragma once

#include <string>

#include "kestrel_lang/scope.hpp"
#include "kestrel_lang/token.hpp"

namespace kestrel {

// How error messages show an entry under `key`: "var x", "f(vv)(ab)", "size(s)", "_",
// "ref->s[]", "s[]", "_".
std::string display_entry(const ScopeEntry& entry, const Token& key);

}  // namespace kestrel
