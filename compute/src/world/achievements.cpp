// Earned achievements and optimized levels. Compute thread.
#include "tessarine_compute/world/achievements.hpp"

#include <algorithm>
#include <optional>

#include "platform/fatal.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/code_map.hpp"

namespace tessarine::compute::world {
namespace {

// Optimizer needs one optimized level and SerialOptimizer this many.
constexpr std::size_t k_serial_optimized_levels = 3;

// The level tests of one earned-list computation.
class LevelTests {
 public:
  LevelTests(std::span<const Level> levels, std::size_t current_level, bool scan_running)
      : levels_(levels) {
    if (levels.empty()) platform::fatal("World has no levels");
    const Level& current = current_level < levels.size() ? levels[current_level] : levels.front();
    if (scan_running) guarded_id_ = current.id.view();
  }

  // The world's level `id`, if it holds one.
  [[nodiscard]] const Level* find(std::string_view id) const {
    const auto found =
        std::ranges::find_if(levels_, [id](const Level& level) { return level.id == id; });
    return found != levels_.end() ? &*found : nullptr;
  }

  // Whether level `id` is held and finished, and not the level whose scan is running.
  [[nodiscard]] bool passes(std::string_view id) const {
    if (guarded_id_ && *guarded_id_ == id) return false;
    const Level* level = find(id);
    return level != nullptr && is_finished(*level);
  }

 private:
  std::span<const Level> levels_;
  std::optional<std::string_view> guarded_id_;
};

}  // namespace

std::string_view achievement_id(Achievement achievement) {
  // Every enumerator is a row of the one table, so its value indexes the ids.
  return k_achievement_ids[static_cast<std::size_t>(achievement)];
}

bool is_finished(const Level& level) {
  return level.succeeded && !level.requirement.has_value();
}

bool is_optimized(const Level& level) {
  if (!level.best_scores) return false;
  const BestScores& best = *level.best_scores;
  if (same_code(best.tu.code, best.solution.code) || same_code(best.tu.code, best.run.code) ||
      same_code(best.solution.code, best.run.code)) {
    return false;
  }
  if (!(tu_score(best.tu.info) < std::min(tu_score(best.solution.info), tu_score(best.run.info)))) {
    return false;
  }
  if (!(run_score(best.run.info) <
        std::min(run_score(best.tu.info), run_score(best.solution.info)))) {
    return false;
  }
  return solution_score(best.solution.info) <
         std::min(solution_score(best.run.info), solution_score(best.tu.info));
}

std::vector<Achievement> earned_achievements(std::span<const Level> levels,
                                             std::size_t current_level, bool unlock_scan_running) {
  const LevelTests tests(levels, current_level, unlock_scan_running);
  std::vector<Achievement> earned;
  if (tests.passes(k_level_testing_grounds)) earned.push_back(Achievement::DoTestingGrounds);

  if (tests.passes(k_level_gatehouse)) {
    earned.push_back(Achievement::DoArc1);
    // Leap Of Faith itself need not be solved, only every level it requires.
    if (const Level* leap = tests.find(k_level_leap_of_faith)) {
      const bool ready = !leap->required_ids ||
                         std::ranges::all_of(*leap->required_ids, [&](const std::string& id) {
                           return tests.passes(id);
                         });
      if (ready) earned.push_back(Achievement::DoArc2);
    }
    if (tests.passes(k_level_melting_pot)) earned.push_back(Achievement::DoMeltingPot);
    if (tests.passes(k_level_launch_safety)) earned.push_back(Achievement::DoArc3);
    if (tests.passes(k_level_the_maze)) earned.push_back(Achievement::DoTheMaze);
    if (tests.passes(k_level_way_to_the_vault)) earned.push_back(Achievement::Fin);
    if (tests.passes(k_level_pinball)) earned.push_back(Achievement::DoRoboPinball);
  }

  std::size_t optimized = 0;
  for (const Level& level : levels) {
    if (optimized == k_serial_optimized_levels) break;
    if (is_optimized(level)) ++optimized;
  }
  if (optimized >= 1) earned.push_back(Achievement::Optimizer);
  if (optimized == k_serial_optimized_levels) earned.push_back(Achievement::SerialOptimizer);
  return earned;
}

}  // namespace tessarine::compute::world
