// The world's derived views and hand-offs: taking saved progress over, the view bounds, the
// scores of the run in progress, the reference rebuild and the received-message reveal. Test
// thread.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tessarine_compute/world/vault_reveal.hpp"
#include "tessarine_compute/world/world.hpp"
#include "world_step_test_support.hpp"

namespace tessarine::compute::world {
namespace {

using robo_api::CodeableKind;

World three_levels() {
  std::vector<Level> levels;
  levels.push_back(test_level("aaaa", {"s x"}, {}, {"robo_forward()"}));
  levels.push_back(test_level("bbbb", {"s x", "s x"}, {}, {"robo_forward()"}));
  levels.push_back(test_level("cccc", {"s x"}, {"s x"}, {"robo_forward()"}));
  World world = World::create(1.0F);
  world.set_levels(std::move(levels), 1200, 800);
  return world;
}

TEST(WorldViews, SyncProgressRestoresEveryLevelAndTakesThePlaceAndSpeedOver) {
  World world = three_levels();
  SavedPlace saved{"bbbb", 9};
  std::vector<std::string> restored;
  const LevelRestore restore = [&](Level& level) { restored.emplace_back(level.id.view()); };
  world.sync_progress(restore, saved, 1200, 800);
  // Each level is offered its saved record, in document order.
  EXPECT_EQ(restored, (std::vector<std::string>{"aaaa", "bbbb", "cccc"}));
  EXPECT_EQ(world.current_level, 1U);
  EXPECT_EQ(world.speed, 5);
  EXPECT_EQ(world.variant_select.buttons.size(), 2U);

  struct Case {
    std::optional<std::string> current_id;
    std::int32_t speed;
    std::size_t expected_level;
    std::uint8_t expected_speed;
  };
  for (const Case& c : {Case{"cccc", -3, 2, 0}, Case{"nope", 2, 2, 2}, Case{std::nullopt, 0, 2, 0},
                        Case{"aaaa", 5, 0, 5}}) {
    saved.current_level_id = c.current_id;
    saved.preferred_speed = c.speed;
    world.sync_progress(restore, saved, 1200, 800);
    EXPECT_EQ(world.current_level, c.expected_level) << c.current_id.value_or("none");
    EXPECT_EQ(world.speed, c.expected_speed) << c.speed;
  }
}

TEST(WorldViews, ViewBoundsSpanEveryStageAroundTheWorldAreaCentre) {
  World world = world_with(test_level("aaaa", {"s x"}, {"s x x x x", "s\nx"}, {"robo_forward()"}));
  const Level& level = world.current();
  const StageBounds narrow = stage_bounds(*level.stages[0]);
  const StageBounds wide = stage_bounds(*level.dark_stages[0]);
  const StageBounds tall = stage_bounds(*level.dark_stages[1]);
  ASSERT_GT(wide.max.x - wide.min.x, narrow.max.x - narrow.min.x);
  ASSERT_GT(tall.max.y - tall.min.y, wide.max.y - wide.min.y);

  // A code panel over a quarter of a 2:1 window at zoom 3 centres the area at -1.5.
  const ViewBounds bounds = world.view_bounds(0.25F, 1600.0F, 800.0F, 3.0F);
  const float width = wide.max.x - wide.min.x;
  EXPECT_FLOAT_EQ(bounds.min_x, -1.5F - width / 2);
  EXPECT_FLOAT_EQ(bounds.max_x, -1.5F + width / 2);
  EXPECT_FLOAT_EQ(bounds.min_y, std::min({narrow.min.y, wide.min.y, tall.min.y}));
  EXPECT_FLOAT_EQ(bounds.max_y, std::max({narrow.max.y, wide.max.y, tall.max.y}));

  // Without a code panel the area is centred on the origin.
  const ViewBounds centred = world.view_bounds(0.0F, 1600.0F, 800.0F, 3.0F);
  EXPECT_FLOAT_EQ(centred.min_x, -centred.max_x);
}

TEST(WorldViews, RunScoresCountTheRobotsTimeUpToWhatItHasPlayed) {
  World world = world_with(test_level("aaaa", {"s x x"}, {}, {"robo_forward()", "robo_scan()"}));
  const robo_api::Api forward = game_function("robo_forward()");
  const std::uint64_t forward_price = robo_api::price_table(CodeableKind::Robot).at(forward);
  const std::vector<UnitRunStats> runs = {
      {CodeableKind::Robot, {{forward, 2}}, 3, 10, {}},
      {CodeableKind::Probe, {{game_function("probo_scan()"), 4}}, 2, 7, {}},
  };
  Bot& bot = world.current().bot;

  struct Case {
    const char* what;
    std::optional<double> moved;      // a move chain of one forward move, this far played
    std::optional<double> call_done;  // a call of 175 units, this far done
    std::uint64_t ahead;              // time units not yet played
  };
  for (const Case& c :
       {Case{"idle", std::nullopt, std::nullopt, 0},
        Case{"moving", 100.7, std::nullopt, forward_price - 100},
        Case{"fully moved", static_cast<double>(forward_price), std::nullopt, 0},
        Case{"in a call", std::nullopt, 20.9, 155}, Case{"both", 0.0, 0.0, forward_price + 175}}) {
    bot.moves.reset();
    bot.api_process.reset();
    if (c.moved) {
      MoveChain chain;
      chain.moves.push_back(Move{{}, forward_price});
      chain.moved = *c.moved;
      bot.moves = chain;
    }
    if (c.call_done) {
      ApiProcess call;
      call.api = forward;
      call.delay = 175;
      call.done = *c.call_done;
      bot.api_process = call;
    }
    const RunScores scores = world.run_scores(runs);
    EXPECT_EQ(scores.time_units, 2 * forward_price - c.ahead) << c.what;
    EXPECT_EQ(scores.solution_size, 5U) << c.what;
    EXPECT_EQ(scores.run_size, 17U) << c.what;
  }
  // A probe alone adds no time.
  EXPECT_EQ(world.run_scores(std::span(runs).subspan(1)).time_units, 0U);
}

TEST(WorldViews, TheReferenceIsRebuiltFromTheLevelsItCovers) {
  World world = three_levels();
  world.levels[2].succeeded = true;
  std::vector<std::string_view> ids;
  world.rebuild_reference(
      [&](std::span<const Level* const> levels, std::uint32_t width, std::uint32_t height,
          float ui_scale, translation::Language language) {
        for (const Level* level : levels) ids.push_back(level->id.view());
        EXPECT_EQ(width, 640U);
        EXPECT_EQ(height, 480U);
        EXPECT_FLOAT_EQ(ui_scale, 1.5F);
        EXPECT_EQ(language, translation::Language::De);
      },
      640, 480, 1.5F, translation::Language::De);
  EXPECT_EQ(ids, (std::vector<std::string_view>{"cccc", "aaaa", "bbbb"}));
}

// A reveal step that answers from a script and records which slot it was given.
struct ScriptedStep {
  std::vector<bool> answers;
  std::vector<int> slots;
  const VaultReveal* reveal = nullptr;
  RevealStep step() {
    return [this](RevealSlot& slot, double) {
      slots.push_back(&slot == &reveal->slots[0] ? 0 : 1);
      const bool answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    };
  }
};

TEST(WorldViews, TheVaultRevealPlaysTheFirstTextThenTheSecondAndSignalsTheEndOnce) {
  VaultReveal reveal;
  ScriptedStep script{{true, false, false, true, false}, {}, &reveal};
  const RevealStep step = script.step();
  EXPECT_FALSE(reveal.update(1.0, step));  // not started: no step at all
  reveal.start(1.0);
  EXPECT_FALSE(reveal.active);  // nothing to reveal

  reveal.slots[0].message = font::SectionLayout{};
  reveal.slots[1].message = font::SectionLayout{};
  reveal.slots[0].revealed_words = 4;
  reveal.start(2.0);
  EXPECT_TRUE(reveal.active);
  EXPECT_EQ(reveal.slots[0].start, 2.0);
  EXPECT_EQ(reveal.slots[0].revealed_words, 0U);

  EXPECT_FALSE(reveal.update(3.0, step));  // first still revealing
  EXPECT_EQ(reveal.slots[1].start, 0.0);
  EXPECT_FALSE(reveal.update(4.0, step));  // first complete: the second starts afresh
  EXPECT_EQ(reveal.slots[1].start, 4.0);
  EXPECT_FALSE(reveal.update(5.0, step));
  EXPECT_EQ(reveal.slots[1].start, 5.0);

  reveal.slots[0].message.reset();
  EXPECT_FALSE(reveal.update(6.0, step));  // second still revealing
  EXPECT_TRUE(reveal.update(7.0, step));   // second complete
  EXPECT_TRUE(reveal.finished);
  EXPECT_FALSE(reveal.active);
  EXPECT_FALSE(reveal.update(8.0, step));
  EXPECT_EQ(script.slots, (std::vector<int>{0, 0, 0, 1, 1}));

  // With both texts gone a running reveal simply ends.
  reveal.reset();
  EXPECT_FALSE(reveal.slots[1].message.has_value());
  reveal.active = true;
  EXPECT_FALSE(reveal.update(9.0, step));
  EXPECT_FALSE(reveal.active);
}

}  // namespace
}  // namespace tessarine::compute::world
