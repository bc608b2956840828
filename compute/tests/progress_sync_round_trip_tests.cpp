// A profile after play, through the whole save path: the world and the branch selector are
// copied into the profile, the save writer writes it, the loader reads it back, and a fresh
// world and selector restored from it hold the same levels, branches, best scores and play time.
// Starts the save writer thread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "progress/io.hpp"
#include "progress/restore.hpp"
#include "progress/saver.hpp"
#include "tessarine_compute/codeinput/branch_select.hpp"
#include "tessarine_compute/progress/sync.hpp"
#include "test_support.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::progress {
namespace {

namespace fs = std::filesystem;
using robo_api::CodeableKind;

// Builds new levels on every call, so the played list and the restored one agree in ids and
// definitions but share no progress. The test plays index 1, "c434"; "ab12" stays untouched.
std::vector<world::Level> campaign() {
  std::vector<world::Level> levels;
  for (const std::string_view id : {"ab12", "c434"}) {
    world::LevelDefinition definition;
    definition.id = id;
    definition.stages = {world::stage_from_text("s n x"), world::stage_from_text("s x")};
    definition.unlocks = world::message_unlocks(3);
    levels.push_back(world::Level::create(std::move(definition)));
  }
  return levels;
}

std::unique_ptr<font::TextMeasurer> measurer() {
  return std::make_unique<font::FixedPitchMeasurer>(3);
}

// Makes the scoped data home the working directory while a test runs, so the save writer and the
// loader both resolve relative paths there. TearDown switches back before data_home_ is destroyed,
// because the fixture's members outlive TearDown.
class SyncRoundTripTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_directory_ = fs::current_path();
    fs::current_path(data_home_.path());
  }
  void TearDown() override { fs::current_path(previous_directory_); }

  platform::test_support::ScopedDataHome data_home_;
  fs::path previous_directory_;
};

TEST_F(SyncRoundTripTest, APlayedProfileComesBackFromDisk) {
  Profiles profiles = load_all_profiles();
  profiles.current_profile = 1;
  std::vector<world::Level> levels = campaign();
  world::Level& played = levels[1];

  // Two solutions through the world model: the second is faster and smaller, the first shorter
  // to run, so the best scores hold both programs.
  const world::SharedCodeMap first =
      world::make_code_map({{CodeableKind::Robot, {"robo_forward()", "robo_forward()"}}});
  const world::SharedCodeMap second =
      world::make_code_map({{CodeableKind::Robot, {"loop", "    robo_forward()"}}});
  const double now = platform::seconds_since_start();
  // The last argument is what run_score reports: 40 beats 50, so the run entry stays with the
  // first program while the second takes the other two entries. The completions lie 20 seconds
  // apart, so a mix-up of the two would exceed the tolerance used below.
  const world::CompletedInfo run1 = world::completion(now - 30.0, 1200, 5, 40);
  const world::CompletedInfo run2 = world::completion(now - 10.0, 100, 3, 50);
  // The extra 250 nanoseconds make the later exact comparison of solve fail if the save file drops
  // the part below a second.
  played.add_solve_time(std::chrono::seconds(95) + std::chrono::nanoseconds(250));
  (void)played.update_best_scores(run1, first);
  (void)played.update_best_scores(run2, second);
  played.completed_info = run2;
  played.mark_succeeded();
  played.scans_read = 2;

  // Two named branches through the editor's selector, the second one current.
  codeinput::BranchSelect select(measurer());
  // set_current_info takes no name and applies to the selected branch, so each call has to follow
  // the add_user_branch it belongs to. Swapping them would put run1 and run2 on the wrong
  // branches.
  select.add_user_branch("first", first);
  select.set_current_info(run1);
  select.add_user_branch("second", second);
  select.set_current_info(run2);
  // The game gets a pointer to this copy, so it has to outlive the update. It equals the second
  // branch's program, so saving the editor's code for the selected branch leaves that program
  // unchanged.
  const world::CodeMap live = *second;

  LiveGame game;
  game.settings.saved.volumes = {250, 750};
  game.levels = levels;
  game.current_level = 1;
  for (const codeinput::BranchEntry& entry : select.entries) {
    if (const auto* user = entry.branch.user()) {
      game.editor.branches.push_back({user->name, user->code, user->info});
    }
  }
  if (const auto* user = select.current->user()) {
    game.editor.current = LiveUserBranch{user->name, user->code, user->info};
  }
  game.editor.code = &live;
  // False means that no record was reset: the profile starts without records, so there is no
  // earlier design to differ from.
  EXPECT_FALSE(Progress::update_from_world(profiles, game));

  {
    // Shutdown comes before the load because the writer runs on its own thread; the load must find
    // the finished file.
    Saver saver;
    saver.save(profiles);
    saver.shutdown();
  }
  Profiles loaded = load_all_profiles();
  ASSERT_EQ(loaded.profiles.size(), 3u);
  const Progress& profile = loaded.profiles[1];
  // Both sides hold times in saved form, so the whole profile can be compared exactly. A field
  // lost by the writer or the loader shows up here.
  EXPECT_EQ(profile, profiles.profiles[1]);
  EXPECT_EQ(loaded.settings.volumes.sound, 250u);
  EXPECT_EQ(loaded.settings.volumes.music, 750u);
  EXPECT_EQ(loaded.current_profile, 1u);
  EXPECT_EQ(profile.current_level_id, "c434");
  // Just the current level gets a record; "ab12" was not current and leaves none.
  ASSERT_EQ(profile.levels.size(), 1u);
  const LevelProgress& record = profile.levels[0];

  // A fresh world and selector restored from what was read.
  std::vector<world::Level> fresh = campaign();
  world::Level& restored = fresh[1];
  restore_progress(restored, record);
  EXPECT_TRUE(restored.succeeded);
  EXPECT_EQ(restored.solve, played.solve);
  EXPECT_EQ(restored.scans_read, 2u);
  ASSERT_TRUE(restored.completed_info.has_value());
  // The time went from the process clock to UTC and back, so it is compared within about a
  // millisecond instead of exactly.
  EXPECT_NEAR(restored.completed_info->completed, run2.completed, 0.0011);
  ASSERT_TRUE(restored.best_scores.has_value());
  const world::BestScores& best = *restored.best_scores;
  // The loaded programs live in new maps, so the lines are compared, not the pointers.
  EXPECT_TRUE(world::code_maps_equal(*best.tu.code, *second));
  EXPECT_TRUE(world::code_maps_equal(*best.solution.code, *second));
  EXPECT_TRUE(world::code_maps_equal(*best.run.code, *first));
  EXPECT_EQ(world::tu_score(best.tu.info), world::tu_score(played.best_scores->tu.info));
  EXPECT_EQ(world::run_score(best.run.info), 40u);
  EXPECT_NEAR(best.run.info.completed, run1.completed, 0.0011);

  codeinput::BranchSelect reopened(measurer());
  // The selector gets no built-in help from the old one: the branch list, the selected name and
  // the completions have to come from the record.
  reopened.load_level(restored.best_scores, std::nullopt, record, live);
  std::vector<std::string> names;
  for (const codeinput::BranchEntry& entry : reopened.entries) {
    if (const auto* user = entry.branch.user()) {
      names.emplace_back(user->name.view());
      EXPECT_TRUE(world::code_maps_equal(*user->code, user->name == "first" ? *first : *second));
      ASSERT_TRUE(user->info.has_value());
      EXPECT_NEAR(user->info->completed, user->name == "first" ? run1.completed : run2.completed,
                  0.0011);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
  ASSERT_TRUE(reopened.current.has_value());
  ASSERT_NE(reopened.current->user(), nullptr);
  EXPECT_EQ(reopened.current->user()->name, "second");
}

}  // namespace
}  // namespace tessarine::compute::progress
