// The programs some levels start with, and the saved completions and branches turned back into
// the live forms the code editor's branch list holds. Any thread: the table is built once, on
// first use, and never changed.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "tessarine_compute/progress/savable.hpp"
#include "tessarine_compute/world/code_map.hpp"

namespace tessarine::compute::progress {

// Whether the level `id` starts with a program of its own.
[[nodiscard]] bool has_default_code(std::string_view id);

// The robot program a new record of level `id` starts with: a map with the one kind Robot,
// holding no lines for a level without a starting program.
[[nodiscard]] world::SharedCodeMap default_solutions(std::string_view id);

// The live parts of a saved branch (SavableUserBranch::restore at the current instant).
[[nodiscard]] RestoredUserBranch restore_user_branch(const SavableUserBranch& saved);

}  // namespace tessarine::compute::progress
