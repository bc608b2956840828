// The profile player: the first levels solved by their kept programs through the turn update, and
// the profile it makes loaded as the game loads a slot, whose Code Reference lists what those
// levels unlocked. Test thread and runtime threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "progress/save_json.hpp"
#include "runner/profile_player.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::runner {
namespace {

TEST(ProfilePlayer,
     ASolvedProfileHasItsNoticesAndMailReadAndItsReferenceListsTheSolvedLevelsFunctions) {
  ProfilePlayer player;
  const std::vector<std::string> levels = player.first_levels(4);
  ASSERT_EQ(levels, (std::vector<std::string>{"9ea0", "24ee", "c434", "8017"}));
  for (const std::string& level : levels) {
    ASSERT_TRUE(player.solve(level, TESSARINE_SOLUTIONS_DIR)) << level;
  }

  // The profile as the slot holds it, taken up by a game as it starts on that slot.
  auto saved = progress::progress_from_json(progress::progress_to_json(player.profile()));
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  State game = State::create(1920, 1080, Fullscreen::no);
  auto document = world::parse_levels(world::embedded_level_document());
  ASSERT_TRUE(document.has_value());
  game.world->set_levels(std::move(*document), game.width, game.height);
  progress::Profiles settings;
  settings.profiles.push_back(std::move(*saved));
  game.profiles = compute::common::ComputeOnlyBoxed<progress::Profiles>(std::move(settings));
  game.switch_level(1.0);
  game.title->showing = false;

  std::size_t mails = 0;
  for (const std::string& id : levels) {
    SCOPED_TRACE(id);
    const auto found = std::ranges::find_if(
        game.world->levels, [&](const world::Level& each) { return each.id.view() == id; });
    ASSERT_NE(found, game.world->levels.end());
    const world::Level& level = *found;
    EXPECT_TRUE(level.succeeded);
    EXPECT_EQ(level.pre_scans_read, level.pre_scan_unlocks->size()) << "opening notices read";
    EXPECT_EQ(level.scans_read, level.unlocks->size()) << "completion notices read";
    if (level.company) {
      ++mails;
      EXPECT_TRUE(level.company->read) << "its mail read, before the level as a player reads it";
    }
  }
  EXPECT_GT(mails, 0U) << "the solved levels bring mail";
  // The moves the first level brings and the scan the second one brings on its completion.
  const auto& sections = game.reference->sections();
  for (const char* function : {"robo_forward", "robo_left", "robo_scan"}) {
    EXPECT_TRUE(sections.contains(function)) << function;
  }
}

}  // namespace
}  // namespace tessarine::compute::runner
