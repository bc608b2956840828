// What the code editor knows of the levels when it sets up its entries for the current level:
// where each level stands in the level list, which ones the player has completed, and the
// language features those completions unlock. Compute thread.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "codeinput/entry/text_entry.hpp"
#include "tessarine_compute/robo_api.hpp"

namespace tessarine::compute::codeinput {

// The level whose completion lets programs call "pause()".
inline constexpr std::string_view k_pause_level_id = "8017";

// The levels as the editor's level load sees them.
struct LevelsLookup {
  std::string current_id;                        // the level being played
  robo_api::LevelPositions positions;            // every level id by its place in the list
  std::set<std::string, std::less<>> completed;  // the ids of the completed levels

  // The current level and the level positions, for the function summary.
  [[nodiscard]] robo_api::LevelOrder order() const { return {current_id, &positions}; }

  [[nodiscard]] bool is_completed(std::string_view id) const { return completed.contains(id); }
};

// What completion offers for the player's progress: everything once seven levels are
// completed; before that comparisons, "pause()" and the keywords come one by one.
[[nodiscard]] LanguageFeatures language_features(const LevelsLookup& levels);

}  // namespace tessarine::compute::codeinput
