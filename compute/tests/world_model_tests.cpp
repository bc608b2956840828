// The world record: construction, the levels of a document, level selection, the speed switch,
// the stage buttons and the aggregate and current outcomes. Test thread.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tessarine_compute/world/world.hpp"
#include "world_step_test_support.hpp"

namespace tessarine::compute::world {
namespace {

// Starts from the default stage and sets its outcome before sharing it. A shared stage is const,
// so the tests change an outcome by putting a new stage in the old one's place.
SharedStage stage_with(std::optional<StageOutcome> outcome) {
  LevelStage stage = LevelStage::default_stage();
  stage.outcome = outcome;
  return std::make_shared<const LevelStage>(std::move(stage));
}

// Before a document is loaded there is still one level, so `current()` has something to return.
TEST(WorldModel, ANewWorldHoldsOnlyThePlaceholder) {
  const World world = World::create(0.6F);
  ASSERT_EQ(world.levels.size(), 1U);
  EXPECT_EQ(world.current().id, "0000");
  EXPECT_EQ(world.current().name, "No Name");
  EXPECT_EQ(world.speed, 1);
  EXPECT_EQ(world.current_level, 0U);
  EXPECT_TRUE(world.stopped_reset_button.hidden);
  EXPECT_FALSE(world.exit_level_button.hidden);
  EXPECT_FLOAT_EQ(world.code_panel_complement, 0.6F);
}

// The third level repeats the first one's id. It takes over place 0 instead of being appended, so
// the list ends with two levels.
TEST(WorldModel, RepeatedIdsKeepTheFirstPlaceAndTheLastLevel) {
  World world = World::create(1.0F);
  std::vector<Level> levels;
  levels.push_back(test_level("aaaa", {"s"}, {}, {"robo_left()"}));
  levels.push_back(test_level("bbbb", {"s"}, {}, {"robo_left()"}));
  levels.push_back(test_level("aaaa", {"s n"}, {}, {"robo_left()"}));
  levels[1].optional = true;
  // Set to a level other than the first, so that the return to 0 below is the work of
  // `set_levels`.
  world.current_level = 1;
  world.set_levels(std::move(levels), 1200, 800);
  ASSERT_EQ(world.levels.size(), 2U);
  EXPECT_EQ(world.levels[0].id, "aaaa");
  // Two tiles show that the level kept is the later "s n" one, as the first had a single tile.
  EXPECT_EQ(world.levels[0].stages.front()->tiles->size(), 2U);
  EXPECT_EQ(world.levels[1].id, "bbbb");
  EXPECT_EQ(world.current_level, 0U);
  EXPECT_EQ(world.optional_levels, (std::set<std::string, std::less<>>{"bbbb"}));

  // An empty list leaves the world as it was.
  world.current_level = 1;
  world.set_levels({}, 1200, 800);
  EXPECT_EQ(world.levels.size(), 2U);
  EXPECT_EQ(world.current_level, 1U);
}

TEST(WorldModel, AnIndexOutsideTheLevelsReadsAsTheFirstLevel) {
  World world = World::create(1.0F);
  world.current_level = 7;
  EXPECT_EQ(world.current().id, "0000");
  // The fallback to the first level needs a first level; with none left, the call is a fatal
  // error.
  world.levels.clear();
  try {
    (void)world.current();
    ADD_FAILURE() << "no failure";
  } catch (const platform::FatalError& error) {
    EXPECT_EQ(error.failure().message, "World has no levels");
  }
}

TEST(WorldModel, SavedSpeedsAreClamped) {
  World world = World::create(1.0F);
  // The range is 0 to 5 with both ends allowed: -3 becomes 0 and 9 becomes 5.
  for (const auto& [saved, expected] : {std::pair{-3, 0}, {2, 2}, {9, 5}, {0, 0}, {5, 5}}) {
    world.set_preferred_speed(saved);
    EXPECT_EQ(world.speed, expected) << saved;
  }
}

// Stepping down stops at 1, so it cannot reach 0, but a world already at 0 stays there until
// `faster` takes it to 1. A step that changes nothing must leave the click time at 0.
TEST(WorldModel, TheSpeedStepsStopAtTheirEndsWithoutAnimating) {
  World world = World::create(1.0F);
  world.speed = 5;
  world.faster();
  EXPECT_EQ(world.speed, 5);
  EXPECT_EQ(world.speed_switch.faster.click_time, 0.0);
  world.speed = 1;
  world.slower();
  EXPECT_EQ(world.speed, 1);
  EXPECT_EQ(world.speed_switch.slower.click_time, 0.0);
  world.speed = 0;
  world.slower();
  EXPECT_EQ(world.speed, 0);
  world.faster();
  EXPECT_EQ(world.speed, 1);
  EXPECT_GT(world.speed_switch.slower.click_time, 0.0);
}

TEST(WorldModel, TheSpeedButtonsNeverPauseTheWorld) {
  World world = World::create(1.0F);
  // The style has to be set before the layout, which turns it into the rectangles read below.
  world.speed_switch.style = {0.05F, 0.1F, 0.0F, 1.0F};
  world.layout_buttons(1200, 800);
  const common::GlRect slower = world.speed_switch.slower.rect;
  // The middle of the button, so that the release lands on it whatever its exact size.
  const float x = (slower.left + slower.right) / 2;
  const float y = (slower.top + slower.bottom) / 2;
  world.speed = 1;
  world.handle_release(x, y, 0);
  EXPECT_EQ(world.speed, 1);
  EXPECT_FALSE(world.speed_switch.slower.clicked);
  // The same point at speed 3 does slow the world down to 2, which proves that the release at
  // speed 1 hit the button and was ignored.
  world.speed = 3;
  world.handle_release(x, y, 0);
  EXPECT_EQ(world.speed, 2);
  const common::GlRect faster = world.speed_switch.faster.rect;
  world.speed = 5;
  world.handle_release((faster.left + faster.right) / 2, (faster.top + faster.bottom) / 2, 0);
  EXPECT_EQ(world.speed, 5);
}

TEST(WorldModel, DarkStagesShareOneStageButton) {
  // Three normal stages get a button each and the two dark ones share one, which makes four.
  World world =
      world_with(test_level("aaaa", {"s x", "s x", "s x"}, {"s x", "s x"}, {"robo_forward()"}));
  ASSERT_EQ(world.variant_select.buttons.size(), 4U);
  // The row is centred on the world area and the buttons do not overlap.
  const auto& buttons = world.variant_select.buttons;
  // The left edge of the first button and the right edge of the last cancel out when the row is
  // centred on 0.
  EXPECT_NEAR(buttons.front().rect.left + buttons.back().rect.right, 0.0F, 1e-5F);
  for (std::size_t i = 1; i < buttons.size(); ++i) {
    EXPECT_LE(buttons[i - 1].rect.right, buttons[i].rect.left);
  }
}

// A failure outweighs both undecided and success, and among failures the later one wins. Without a
// failure, one undecided stage makes the whole undecided.
TEST(WorldModel, AggregateOutcomesFoldToTheLastFailure) {
  using enum StageOutcome;
  struct Case {
    std::vector<std::optional<StageOutcome>> stages;
    AggregateOutcome expected;
  };
  // No stages at all count as a success. In the case with Stopped between two undecided stages,
  // the undecided one after it does not replace the failure.
  const std::vector<Case> cases = {
      {{}, AggregateOutcome::Success},
      {{Success, Fell, std::nullopt}, AggregateOutcome::Fell},
      {{std::nullopt, Success}, AggregateOutcome::Undecided},
      {{Stopped, Fell}, AggregateOutcome::Fell},
      {{Fell, Stopped}, AggregateOutcome::Stopped},
      {{std::nullopt, Stopped, std::nullopt}, AggregateOutcome::Stopped},
      {{Success, Success}, AggregateOutcome::Success},
  };
  for (const Case& c : cases) {
    std::vector<SharedStage> stages;
    for (const auto& outcome : c.stages) stages.push_back(stage_with(outcome));
    EXPECT_EQ(aggregate_outcome(stages), c.expected) << c.stages.size();
  }
}

TEST(WorldModel, TheCurrentOutcomeLooksAtNormalThenDarkStagesThenTheRequirement) {
  // This level comes with a requirement, as asserted further down, and the last step of the test
  // needs one to remove.
  World world = world_with(test_level("24ee", {"s x"}, {"s x"}, {"robo_forward()"}));
  Level& level = world.current();
  EXPECT_EQ(world.current_outcome(), AggregateOutcome::Undecided);
  // The normal stages have now succeeded, but the dark one is still open, so the outcome stays
  // undecided.
  level.stages[0] = stage_with(StageOutcome::Success);
  EXPECT_EQ(world.current_outcome(), AggregateOutcome::Undecided);
  level.dark_stages[0] = stage_with(StageOutcome::Fell);
  EXPECT_EQ(world.current_outcome(), AggregateOutcome::Fell);
  level.dark_stages[0] = stage_with(StageOutcome::Success);
  ASSERT_TRUE(level.requirement.has_value());
  EXPECT_EQ(world.current_outcome(), AggregateOutcome::Success);
  // With the normal and dark stages succeeded, the answer rests on the requirement: Success while
  // there is one, and no outcome at all without it.
  level.requirement.reset();
  EXPECT_EQ(world.current_outcome(), std::nullopt);
}

TEST(WorldModel, SelectingTheFailedCurrentLevelResetsItWithoutAnArrival) {
  std::vector<Level> levels;
  levels.push_back(test_level("aaaa", {"s x", "s x"}, {}, {"robo_forward()"}));
  levels.push_back(test_level("bbbb", {"s x"}, {}, {"robo_forward()"}));
  World world = world_with(test_level("zzzz", {"s"}, {}, {"robo_left()"}));
  world.set_levels(std::move(levels), 1200, 800);
  Level& level = world.current();
  // Cleared first, so that a teleport seen after the selection could only come from the selection
  // itself.
  level.bot.teleport.reset();
  level.set_stage_outcome(StageOutcome::Fell);
  // A waiting message and a visible button are put in place as leftovers of the failed run, which
  // the reset must clear.
  world.robot_inbox[3].push_back({7, 0});
  world.stopped_reset_button.hidden = false;

  // Selecting the level that is already current and has failed works as a reset. The level is read
  // through `current()` again afterwards and not through the earlier reference.
  world.select_level("aaaa", 1200, 800);
  EXPECT_FALSE(world.current().stages[0]->outcome.has_value());
  EXPECT_FALSE(world.current().bot.teleport.has_value());
  EXPECT_TRUE(world.robot_inbox[3].empty());
  EXPECT_TRUE(world.stopped_reset_button.hidden);

  // Moving to another level does start an arrival, with the full teleport time, and the stage
  // buttons are rebuilt for its single stage.
  world.select_level("bbbb", 1200, 800);
  EXPECT_EQ(world.current_level, 1U);
  EXPECT_EQ(world.current().bot.teleport, TELEPORT_SECONDS);
  EXPECT_EQ(world.variant_select.buttons.size(), 1U);

  // An id that no level has leaves the selection where it was.
  world.select_level("cccc", 1200, 800);
  EXPECT_EQ(world.current_level, 1U);
}

// The solved level bbbb comes first although it is second in the list. aaaa follows because its
// one requirement is solved, and cccc is left out because it waits for aaaa.
TEST(WorldModel, ReferenceLevelsAreTheSolvedThenTheOpenOnes) {
  std::vector<Level> levels;
  levels.push_back(test_level("aaaa", {"s"}, {}, {"robo_left()"}));
  levels.push_back(test_level("bbbb", {"s"}, {}, {"robo_left()"}));
  levels.push_back(test_level("cccc", {"s"}, {}, {"robo_left()"}));
  levels[1].succeeded = true;
  levels[0].required_ids = std::make_shared<const LevelIdSet>(LevelIdSet{"bbbb"});
  levels[2].required_ids = std::make_shared<const LevelIdSet>(LevelIdSet{"aaaa"});
  World world = World::create(1.0F);
  world.set_levels(std::move(levels), 1200, 800);
  // These are views into the world's own levels, so they hold as long as `world` is neither
  // changed nor destroyed.
  std::vector<std::string_view> ids;
  for (const Level* level : world.reference_levels()) ids.push_back(level->id.view());
  EXPECT_EQ(ids, (std::vector<std::string_view>{"bbbb", "aaaa"}));
}

TEST(WorldModel, ADarkFailReportCarriesTheCurrentLevel) {
  World world = world_with(test_level("aaaa", {"s"}, {}, {"robo_left()"}));
  std::vector<DarkFailReport> reports;
  // The callback stores the report in the local list. The size is checked right after the call, so
  // the report has to be delivered before the call returns.
  world.spawn_dark_fail_report("p1", nullptr,
                               [&](DarkFailReport report) { reports.push_back(report); });
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports[0].level_id, "aaaa");
  EXPECT_EQ(reports[0].design_hash, world.current().design_hash.view());
}

}  // namespace
}  // namespace tessarine::compute::world
