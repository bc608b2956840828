// The programs some levels start with, and the saved completions and branches turned back into
// the live forms the code editor's branch list holds. Compute thread; the table is built once.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tessarine_compute/progress/savable.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/code_map.hpp"

namespace tessarine::compute::progress {

// Whether the level `id` starts with a program of its own.
[[nodiscard]] bool has_default_code(std::string_view id);

// The robot program a new record of level `id` starts with: a map with the one kind Robot,
// holding no lines for a level without a starting program.
[[nodiscard]] world::SharedCodeMap default_solutions(std::string_view id);

// A saved completion as the live one: its time moved onto the process clock (to the
// millisecond) and its statistics priced again. Fails with "Unknown Api signature `…`" when a
// saved call names no game function.
[[nodiscard]] std::expected<world::CompletedInfo, std::string> restore_completed_info(
    const SavableCompletedInfo& saved);

// A saved branch in its live parts: the same name and code, and its completion when that
// restores (one that does not is dropped without a word).
struct RestoredUserBranch {
  world::SharedText name;
  world::SharedCodeMap code;
  std::optional<world::CompletedInfo> info;
};

// The live parts of a saved branch.
[[nodiscard]] RestoredUserBranch restore_user_branch(const SavableUserBranch& saved);

}  // namespace tessarine::compute::progress
