// The screens' part of a turn and the rules over it. Compute thread.
#include "loop/screen_facts.hpp"

#include <algorithm>

#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::loop {

bool play_time_counts(const ScreensInFront& front, bool at_exit, std::string_view level_id) {
  const bool hint_level = world::starting_requirement(level_id).has_value();
  return front.beneath_menu() == FrontScreen::World && !front.credits && (!at_exit || hint_level);
}

bool robot_at_exit(const world::Level& level) {
  return level.bot.level && level.bot.level->outcome == world::StageOutcome::Success;
}

std::size_t offered_entries(const world::Level& level, const world::UnlockList& list,
                            std::size_t stored_total) {
  if (level.requirement || !list) return stored_total;
  return list->size();
}

std::size_t earned_completion_entries(const world::Level& level) {
  if (!level.succeeded && !(level.cheesed && !level.requirement)) return 0;
  return offered_entries(level, level.unlocks, level.total_scans);
}

std::size_t owed_completion_entries(const world::Level& level) {
  if (level.succeeded) return earned_completion_entries(level);
  // Every normal stage succeeded once, so the later levels are open, and then a stage failed in
  // this run, or no stage has been played since the level was loaded (the run that earned them
  // ended with a quit) or reset: a run still going may yet score.
  const world::AggregateOutcome outcome = world::level_outcome(level);
  const auto unplayed = [](const world::SharedStage& stage) { return !stage->outcome; };
  const bool at_rest = std::ranges::all_of(level.stages, unplayed) &&
                       std::ranges::all_of(level.dark_stages, unplayed);
  if (outcome != world::AggregateOutcome::Fell && outcome != world::AggregateOutcome::Stopped &&
      !at_rest) {
    return 0;
  }
  return earned_completion_entries(level);
}

bool completion_notices_owed(const world::Level& level) {
  return level.scans_read < owed_completion_entries(level);
}

bool completion_notices_unread(const world::Level& level) {
  return level.scans_read < earned_completion_entries(level);
}

}  // namespace tessarine::compute::loop
