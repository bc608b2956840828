// The level model: building levels, the level design hash, stage events with copy on write,
// moving between stages and the visible unlock entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fatal.hpp"
#include "tessarine_compute/world/level.hpp"
#include "world/hashing.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::world {
namespace {

using robo_api::Api;
using robo_api::CodeableKind;

// Turns signatures into functions in the order given. Several tests compare whole lists, so that
// order matters.
std::vector<Api> apis(std::initializer_list<std::string_view> signatures) {
  std::vector<Api> out;
  for (std::string_view signature : signatures) {
    out.push_back(api(signature));
  }
  return out;
}

// Two normal stages and one dark stage, each a start and an open exit beside it.
Level three_stage_level(std::vector<Api> functions = apis({"robo_left()", "robo_forward()"}),
                        std::string id = "aa01") {
  LevelDefinition definition;
  definition.id = id;
  // The stages differ in length, so their hashes differ as well. Calls such as stage_run number
  // them through both lists: 0 and 1 are the normal stages and 2 is the dark one.
  definition.stages = {stage_from_text("s x"), stage_from_text("s n x")};
  definition.dark_stages = {stage_from_text("s n n x")};
  definition.apis = std::move(functions);
  return Level::create(std::move(definition));
}

// Puts the robot on the exit of its current stage, as the world step does before asking.
void stand_on_exit(Level& level) {
  // Changes the tile key alone, not the robot's drawn position. With several exits the last one
  // visited would win, and without an exit the robot stays where it is.
  for (const auto& [pos, tile] : *level.bot.level->tiles) {
    if (std::holds_alternative<tile_kind::Exit>(tile.variant)) {
      level.bot.tile_key = pos;
    }
  }
}

TEST(LevelModel, Placeholder) {
  const Level level = Level::placeholder();
  EXPECT_EQ(level.id, "0000");
  EXPECT_EQ(level.name, "No Name");
  EXPECT_EQ(level.stages.size(), 1U);
  EXPECT_TRUE(level.dark_stages.empty());
  EXPECT_TRUE(level.apis->empty());
  EXPECT_FALSE(level.probe.has_value());
  EXPECT_EQ(level.area, 1);
  EXPECT_FALSE(level.requirement.has_value());
  EXPECT_TRUE(level.required_ids->empty());
  // Compares pointers: the robot refers to the very record in the stage list, not to an equal
  // copy.
  EXPECT_EQ(level.bot.level, level.stages[0]);
  // The placeholder is hashed over its one stage's hash alone.
  EXPECT_EQ(level.design_hash, blake2s_hex(*LevelStage::default_stage().design_hash));
}

// The prefix robo_ goes to the robot and probo_ to the probe, while transmit and receive go to
// both. Each kind keeps the order of the input. A level gets a probe as soon as one function falls
// under that kind, so transmit and receive alone are enough.
TEST(LevelModel, FunctionsSortIntoKinds) {
  const ApiMap both = sort_apis_by_kind(apis({"transmit(vv)", "receive(v)"}));
  EXPECT_EQ(both.at(CodeableKind::Robot), apis({"transmit(vv)", "receive(v)"}));
  EXPECT_EQ(both.at(CodeableKind::Probe), apis({"transmit(vv)", "receive(v)"}));
  EXPECT_TRUE(three_stage_level(apis({"transmit(vv)", "receive(v)"})).probe.has_value());

  const ApiMap robot = sort_apis_by_kind(apis({"robo_scan()", "robo_left()"}));
  // A kind without functions gets no entry at all, so a lookup with at would throw for it.
  EXPECT_EQ(robot.size(), 1U);
  EXPECT_EQ(robot.at(CodeableKind::Robot), apis({"robo_scan()", "robo_left()"}));
  EXPECT_FALSE(three_stage_level(apis({"robo_left()"})).probe.has_value());

  const ApiMap mixed = sort_apis_by_kind(apis({"probo_left()", "robo_left()", "receive(v)"}));
  EXPECT_EQ(mixed.at(CodeableKind::Robot), apis({"robo_left()", "receive(v)"}));
  EXPECT_EQ(mixed.at(CodeableKind::Probe), apis({"probo_left()", "receive(v)"}));
}

// Stages and functions, and the pieces the level design hash is fed after the stage hashes.
struct HashCase {
  // Also used unchanged as the test's name, so it may hold only characters that GoogleTest accepts
  // there.
  std::string name;
  std::vector<std::string> stages;
  std::vector<std::string> dark_stages;
  std::vector<Api> functions;
  // Listed one by one for reading. The hash sees a single run of bytes, so where one piece ends
  // and the next begins does not affect the result.
  std::vector<std::string> pieces;
};

class LevelDesignHash : public ::testing::TestWithParam<HashCase> {};

// Builds the expected hash by hand and compares it with the one from Level::create. The order is
// fixed: hashes of the normal stages, hashes of the dark stages, then the pieces. Changing that
// order or a price changes the hash of existing levels.
TEST_P(LevelDesignHash, Feeds) {
  const HashCase& c = GetParam();
  LevelDefinition definition;
  definition.id = "aa01";
  Blake2s expected;
  // Goes through pointers so that the two lists are not copied into the initializer list.
  for (const auto* list : {&c.stages, &c.dark_stages}) {
    for (const std::string& text : *list) {
      expected.update(*stage_from_text(text).design_hash);
    }
  }
  for (const std::string& text : c.stages) {
    definition.stages.push_back(stage_from_text(text));
  }
  for (const std::string& text : c.dark_stages) {
    definition.dark_stages.push_back(stage_from_text(text));
  }
  for (const std::string& piece : c.pieces) {
    expected.update(piece);
  }
  definition.apis = c.functions;
  EXPECT_EQ(Level::create(std::move(definition)).design_hash, to_hex(expected.digest()));
}

// Signatures are sorted within their kind, so robo_forward() comes before robo_left() whichever
// was given first. A function of both kinds is fed twice, as transmit(vv) with 25 shows. The
// extras follow in the order launcher, labels, directions. In these cases the labels are those of
// the k tiles over both stage lists, sorted with repeats kept: kb and ka give "ab", and ka in two
// stages gives "aa".
INSTANTIATE_TEST_SUITE_P(
    Pieces, LevelDesignHash,
    ::testing::Values(HashCase{"SortedBySignatureWithPrices",
                               {"s n x"},
                               {},
                               apis({"robo_left()", "robo_forward()"}),
                               {"Robot", "robo_forward()", "450", "robo_left()", "275"}},
                      HashCase{"DocumentOrderDoesNotMatter",
                               {"s n x"},
                               {},
                               apis({"robo_forward()", "robo_left()"}),
                               {"Robot", "robo_forward()", "450", "robo_left()", "275"}},
                      HashCase{"ProbeAfterRobot",
                               {"s x"},
                               {},
                               apis({"probo_left()", "transmit(vv)", "robo_left()"}),
                               {"Robot", "robo_left()", "275", "transmit(vv)", "25", "Probe",
                                "probo_left()", "95", "transmit(vv)", "25"}},
                      HashCase{"NoFunctions", {"s x"}, {}, {}, {}},
                      HashCase{"LauncherInADarkStageOnly",
                               {"s x"},
                               {"n ^ x\nn s n"},
                               apis({"robo_left()"}),
                               {"Robot", "robo_left()", "275", "launcher-delay-cost:805-1000"}},
                      HashCase{"TileIdLabelsSortedWithRepeats",
                               {"s kb x na nb"},
                               {"s ka x na"},
                               {},
                               {"usable-tile-id-labels:ab,cost:450"}},
                      HashCase{"TileIdLabelsRepeatAcrossStages",
                               {"s ka x na"},
                               {"s ka x"},
                               {},
                               {"usable-tile-id-labels:aa,cost:450"}},
                      HashCase{"AllExtras",
                               {"s ⇠⇡ x kz\nn n ^ nz"},
                               {},
                               {},
                               {"launcher-delay-cost:805-1000", "usable-tile-id-labels:z,cost:450",
                                "usable-directions:50"}}),
    [](const auto& param_info) { return param_info.param.name; });

// Each stage lies 30 units below the one before it: index 1 gives -30, and the dark stage at index
// 2 gives -60.
TEST(LevelModel, StagesLieOneBelowAnother) {
  const Level level = three_stage_level();
  const LevelStage reference = stage_from_text("s n x");
  for (const auto& [pos, tile] : *level.stages[1]->tiles) {
    EXPECT_EQ(tile.level_offset.y, -30.0F);
  }
  for (const auto& [pos, tile] : *level.dark_stages[0]->tiles) {
    EXPECT_EQ(tile.level_offset.y, -60.0F);  // dark stages continue the numbering
  }
  EXPECT_EQ(level.stages[0]->tiles->begin()->second.level_offset.y, 0.0F);
  // The hash of the shifted stage equals that of the same text parsed alone, so a stage's place in
  // the level does not enter its hash.
  EXPECT_EQ(*level.stages[1]->design_hash, *reference.design_hash);
}

TEST(LevelModel, BuiltState) {
  LevelDefinition definition;
  definition.id = "24ee";
  definition.stages = {stage_from_text("s x")};
  // Three entries against a total of 1 below, so the test can tell a limited list from a full one.
  definition.unlocks = message_unlocks(3);
  definition.total_scans = 1;
  definition.pre_scan_unlocks = message_unlocks(2);
  definition.companies = {translation::CompanyId::Arrive, translation::CompanyId::Lower};
  Level level = Level::create(std::move(definition));
  // The requirement has three states, chosen here by the level id: false for 24ee, true for 8017,
  // and none for 8018. An optional holding false still counts as standing, so testing its value
  // instead of its presence would be wrong.
  EXPECT_EQ(level.requirement, std::optional<bool>(false));
  // Two companies were given and the first one is shown.
  EXPECT_EQ(level.company, (CompanyMessage{translation::CompanyId::Arrive, false}));
  EXPECT_EQ(level.total_scans, 1U);
  // Not set in the definition; it comes from the length of the pre-scan list.
  EXPECT_EQ(level.total_pre_scans, 2U);
  EXPECT_EQ(level.bot.teleport, TELEPORT_SECONDS);
  // The first stage has no offset, so the height is the bare 0.747; a later stage adds its own
  // drop.
  EXPECT_EQ(level.bot.pos, (Vec2{-k_tile_width, 0.747F}));

  // Visible while the requirement stands: the first totals; once met, every entry.
  EXPECT_EQ(level.visible_unlocks().size(), 1U);
  EXPECT_EQ(level.visible_pre_scan_unlocks().size(), 2U);
  // Clears the optional, which is what lifts the limit. Setting it to true would leave a
  // requirement standing.
  level.requirement.reset();
  EXPECT_EQ(level.visible_unlocks().size(), 3U);

  EXPECT_EQ(three_stage_level({}, "8017").requirement, std::optional<bool>(true));
  EXPECT_FALSE(three_stage_level({}, "8018").requirement.has_value());
}

// The functions are for the probe alone, and it starts on the first stage at the same tile key as
// the robot's start, but with its own height of 0.415 above the tile row.
TEST(LevelModel, ProbeStartsOverTheStartTile) {
  const Level level = three_stage_level(apis({"probo_left()"}));
  ASSERT_TRUE(level.probe.has_value());
  EXPECT_EQ(level.probe->level, level.stages[0]);
  EXPECT_EQ(level.probe->tile_key, level.stages[0]->bot_initial.pos);
  const TriangleTile& start = level.stages[0]->tiles->at(level.stages[0]->bot_initial.pos);
  // EXPECT_EQ compares floats exactly, so the expected value is calculated in float; other
  // arithmetic could differ in the last bit.
  EXPECT_EQ(level.probe->pos.y, static_cast<float>(start.pos.y) * k_tile_height + 0.415F);
}

TEST(LevelModel, RobotTeleportsOnlyWhenResetMovesIt) {
  Level level = three_stage_level();
  // A newly built level already has a teleport running, which would hide whether the reset below
  // starts one.
  level.bot.teleport.reset();
  level.reset_stage_runs();
  EXPECT_FALSE(level.bot.teleport.has_value());  // already on the start
  level.stage_run(1);
  EXPECT_EQ(level.bot.teleport, TELEPORT_SECONDS);  // another stage, 30 units below
  // The stage's drop is added to the robot's usual height: -30 + 0.747 is -29.253.
  EXPECT_EQ(level.bot.pos.y, -30.0F + 0.747F);
  level.bot.teleport.reset();
  // The robot is on the start of stage 1 already, so running that stage again must not teleport
  // it, yet it still has to clear the fall and the pending moves.
  level.bot.fallen = true;
  level.bot.moves = MoveChain{};
  level.stage_run(1);
  EXPECT_FALSE(level.bot.teleport.has_value());
  EXPECT_FALSE(level.bot.fallen);
  EXPECT_FALSE(level.bot.moves.has_value());
}

// Walks through the level from start to end. Each step records the outcome first and then asks for
// the exit, because the choice of the next stage depends on the outcomes so far. Normal stages
// come before the dark one.
TEST(LevelModel, CheckStageExitOrder) {
  Level level = three_stage_level();
  level.set_stage_outcome(StageOutcome::Success);
  stand_on_exit(level);
  EXPECT_EQ(level.check_stage_exit(), StageExit::NextStage);
  EXPECT_EQ(level.bot.level, level.stages[1]);
  EXPECT_FALSE(level.cheesed);

  level.set_stage_outcome(StageOutcome::Success);
  // Needed again after each move, since the robot has been placed on the start of the new stage.
  stand_on_exit(level);
  EXPECT_EQ(level.check_stage_exit(), StageExit::NextDarkStage);
  EXPECT_EQ(level.bot.level, level.dark_stages[0]);
  EXPECT_TRUE(level.cheesed);  // every normal stage succeeded
  // The dark stage is still open: success in the normal stages sets cheesed, while succeeded waits
  // for the dark stage too.
  EXPECT_FALSE(level.succeeded);

  level.set_stage_outcome(StageOutcome::Success);
  stand_on_exit(level);
  EXPECT_EQ(level.check_stage_exit(), StageExit::LevelDone);
  EXPECT_TRUE(level.succeeded);
}

// A stage counts as decided once it has any outcome, so a failed stage is not offered again.
// LevelDone can therefore be returned although stage 1 ended in a fall.
TEST(LevelModel, CheckStageExitTakesTheFirstUndecidedNormalStage) {
  Level level = three_stage_level();
  level.stage_run(1);
  level.set_stage_outcome(StageOutcome::Fell);
  level.stage_run(2);
  level.set_stage_outcome(StageOutcome::Success);
  level.stage_run(0);
  level.set_stage_outcome(StageOutcome::Success);
  stand_on_exit(level);
  // Stage 1 has an outcome (a fall) and the dark stage is done: nothing is left undecided.
  EXPECT_EQ(level.check_stage_exit(), StageExit::LevelDone);
  // Stays false because one normal stage has an outcome other than success.
  EXPECT_FALSE(level.cheesed);

  // The search starts from the first normal stage rather than from the robot's place: leaving the
  // dark stage leads back to stage 0 while that one is undecided.
  Level fresh = three_stage_level();
  fresh.stage_run(2);
  stand_on_exit(fresh);
  EXPECT_EQ(fresh.check_stage_exit(), StageExit::NextStage);
  EXPECT_EQ(fresh.bot.level, fresh.stages[0]);
}

TEST(LevelModel, BrokenInvariants) {
  Level level = three_stage_level();
  // A new level puts the robot on its start tile, so asking for the exit at once breaks the
  // precondition.
  EXPECT_THROW((void)level.check_stage_exit(), platform::FatalError);  // the start is no exit
  // Three stages give the valid indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_THROW(level.stage_run(3), platform::FatalError);
  // Without a normal stage there is nowhere to put the robot, and create refuses the definition.
  EXPECT_THROW((void)Level::create(LevelDefinition{.id = "aa01"}), platform::FatalError);
}

// A copy of a level shares its stage records, so an event on one level must not show through in
// the other. The test keeps a copy, sends events to the original and compares the two.
TEST(LevelModel, StageEventsCopyOnWrite) {
  Level level = three_stage_level(apis({"robo_left()", "probo_left()"}));
  const Level published = level;
  level.stage_run(1);
  level.set_stage_outcome(StageOutcome::Stopped);
  level.count_direction_use(2, -1);
  level.count_direction_use(2, -1);
  // Switch a is toggled twice and b once, which leaves just b in the set.
  level.toggle_power_switch(U'a');
  level.toggle_power_switch(U'b');
  level.toggle_power_switch(U'a');

  // Taken after the last event, because an event can put a new record in place of the old one and
  // a reference taken earlier would show outdated values.
  const LevelStage& changed = *level.stages[1];
  EXPECT_EQ(changed.outcome, StageOutcome::Stopped);
  EXPECT_EQ(changed.used_directions.at(GridPos{2, -1}), 2U);
  EXPECT_EQ(changed.power_toggles, (std::set<char32_t>{U'b'}));
  // The robot and the probe have to follow to the replaced record; otherwise later events would
  // not find their stage in the lists.
  EXPECT_EQ(level.bot.level, level.stages[1]);
  EXPECT_EQ(level.probe->level, level.stages[1]);
  // The published copy keeps the records it was given, and the parts that never change.
  EXPECT_FALSE(published.stages[1]->outcome.has_value());
  EXPECT_TRUE(published.stages[1]->power_toggles.empty());
  // Compares pointers, as do the next two checks: tiles, functions and unlock entries are still
  // shared, so the change copied just the stage record and not its large parts.
  EXPECT_EQ(published.stages[1]->tiles, changed.tiles);
  EXPECT_EQ(published.apis, level.apis);
  EXPECT_EQ(published.unlocks, level.unlocks);
}

TEST(LevelModel, StageEventsOutsideTheStagesDoNothing) {
  Level level = three_stage_level();
  // Has the same text as the first stage but is a separate record. The event has to look for the
  // stage by identity, since a search by content would change stages[0].
  level.bot.level = std::make_shared<const LevelStage>(stage_from_text("s x"));
  level.set_stage_outcome(StageOutcome::Success);
  EXPECT_FALSE(level.bot.level->outcome.has_value());
  EXPECT_FALSE(level.stages[0]->outcome.has_value());
}

// Starts from a disturbed state, with a fall in the dark stage, a pending delay and a completion
// record, so that each thing the reset has to clear was really set before.
TEST(LevelModel, ResetAndMarkSucceeded) {
  Level level = three_stage_level(apis({"robo_left()", "probo_left()"}));
  level.stage_run(2);
  level.set_stage_outcome(StageOutcome::Fell);
  level.bot.environmental_delays.push_back(delay::UseDirection{});
  level.completed_info = CompletedInfo{};
  level.reset_stage_runs();
  EXPECT_FALSE(level.dark_stages[0]->outcome.has_value());
  EXPECT_EQ(level.bot.level, level.stages[0]);
  EXPECT_EQ(level.probe->level, level.stages[0]);
  EXPECT_TRUE(level.bot.environmental_delays.empty());
  EXPECT_FALSE(level.completed_info.has_value());

  // Gives the normal and dark stages a success at once, without running them, and sets both flags
  // of the level with it.
  level.mark_succeeded();
  EXPECT_TRUE(level.succeeded);
  EXPECT_TRUE(level.cheesed);
  for (const auto* list : {&level.stages, &level.dark_stages}) {
    for (const SharedStage& shared : *list) {
      EXPECT_EQ(shared->outcome, StageOutcome::Success);
    }
  }
  // The outcomes were written to stage records that may have been replaced, so this also checks
  // that the robot points to the current record of the first stage.
  EXPECT_EQ(level.bot.level, level.stages[0]);
}

// The id 24ee gives the level a standing requirement, which the second half needs. Time stops
// counting only when the level has succeeded and no requirement is left.
TEST(LevelModel, SolveTimeGrowsWhileUnsolved) {
  Level level = three_stage_level({}, "24ee");
  level.add_solve_time(std::chrono::milliseconds(1500));
  level.add_solve_time(std::chrono::milliseconds(700));
  // 1500 ms and 700 ms make 2200 ms, stored as 2 whole seconds and 200,000,000 nanoseconds, so the
  // fractions have to carry over into the seconds.
  EXPECT_EQ(level.solve, (SolveDuration{2, 200'000'000}));
  level.succeeded = true;  // the requirement still stands
  level.add_solve_time(std::chrono::seconds(1));
  EXPECT_EQ(level.solve.secs, 3U);
  level.requirement.reset();
  level.add_solve_time(std::chrono::seconds(1));
  EXPECT_EQ(level.solve.secs, 3U);
}

}  // namespace
}  // namespace tessarine::compute::world
