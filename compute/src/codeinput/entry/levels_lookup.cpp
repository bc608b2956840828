// The language features a player's completed levels unlock. Compute thread.
#include "codeinput/entry/levels_lookup.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace tessarine::compute::codeinput {
namespace {

// Completed levels from which a player has every feature.
constexpr std::size_t k_all_features_from = 7;

// Each keyword with its threshold t: offered once t - 1 levels are completed.
constexpr auto k_keyword_thresholds = std::to_array<std::pair<std::string_view, std::size_t>>({
    {"loop", 2},
    {"if", 3},
    {"is", 3},
    {"var", 4},
    {"else", 4},
    {"not", 4},
    {"break", 7},
    {"continue", 7},
    {"while", 8},
    {"for", 8},
});

}  // namespace

LanguageFeatures language_features(const LevelsLookup& levels) {
  const std::size_t completed = levels.completed.size();
  if (completed >= k_all_features_from) return {};
  LimitedFeatures limited;
  limited.comparisons = completed > 2;
  limited.pause = completed > 3;
  for (const auto& [keyword, threshold] : k_keyword_thresholds) {
    if (completed + 1 >= threshold) limited.keywords.emplace(keyword);
  }
  return {std::move(limited)};
}

}  // namespace tessarine::compute::codeinput
