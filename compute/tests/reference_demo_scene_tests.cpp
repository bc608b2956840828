// Demo scenes: which unit a scene shows, where its start steps leave it, and the call it is
// caught in, checked against the world's own placement of units on a stage.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/reference/demo_scene.hpp"

namespace tessarine::compute::reference {
namespace {

using Demo = markup::MarkupElement::Parts::Demo;
using world::Facing;

// Builds a demo from a stage written as text, with one start step per character of `steps`. `rows`
// must parse and `call` must be a known signature, since both results are unwrapped with value().
// `time` is the fraction of the call already spent and is dropped when there is no call.
Demo scene(std::string_view rows, std::string_view steps, std::optional<std::string_view> call,
           double time = 0.0) {
  Demo demo;
  demo.stage = std::make_shared<const world::LevelStage>(world::LevelStage::parse(rows).value());
  demo.start_steps.assign(steps.begin(), steps.end());
  if (call) demo.call = markup::DemoCall{robo_api::api_by_signature_text(*call).value(), time};
  return demo;
}

// The start steps decide first: with none, even a robot or probe call shows bare tiles. With
// steps, a probe call selects the probe, while a robot call or no call selects the robot.
TEST(ReferenceDemoScene, ScenesShowTheseUnits) {
  const struct {
    const char* steps;
    std::optional<std::string_view> call;
    DemoKind kind;
  } cases[] = {
      {"", std::nullopt, DemoKind::TilesOnly},   {"", "robo_scan()", DemoKind::TilesOnly},
      {"", "probo_scan()", DemoKind::TilesOnly}, {"l", std::nullopt, DemoKind::Robot},
      {"l", "robo_scan()", DemoKind::Robot},     {"llf", "probo_scan()", DemoKind::Probe},
  };
  for (const auto& c : cases) {
    const Demo demo = scene("n s n", c.steps, c.call);
    EXPECT_EQ(demo_kind(demo), c.kind) << c.steps;
    // At most one unit exists per scene, so each accessor must stay empty for the other kinds.
    EXPECT_EQ(demo_robot(demo).has_value(), c.kind == DemoKind::Robot) << c.steps;
    EXPECT_EQ(demo_probe(demo).has_value(), c.kind == DemoKind::Probe) << c.steps;
  }
}

// There are six facings. `f` moves one tile along the current facing and then turns one facing
// clockwise, so North goes to (0, 1) and ends NorthEast. `l` turns two facings the other way
// without moving, so three of them, or six `f`, restore the starting pose. Other characters are
// skipped: "x1f?" acts as a single `f`.
TEST(ReferenceDemoScene, StepsReplayOverTheGrid) {
  const struct {
    Facing from;
    const char* steps;
    world::GridPos tile;
    Facing facing;
  } cases[] = {
      {Facing::North, "", {0, 0}, Facing::North},
      {Facing::North, "f", {0, 1}, Facing::NorthEast},
      {Facing::North, "l", {0, 0}, Facing::SouthWest},
      {Facing::North, "ll", {0, 0}, Facing::SouthEast},
      {Facing::North, "lll", {0, 0}, Facing::North},
      {Facing::North, "ffffff", {0, 0}, Facing::North},
      {Facing::SouthEast, "f", {1, 0}, Facing::South},
      {Facing::South, "f", {0, -1}, Facing::SouthWest},
      {Facing::NorthWest, "f", {-1, 0}, Facing::North},
      {Facing::North, "x1f?", {0, 1}, Facing::NorthEast},
  };
  for (const auto& c : cases) {
    const std::string_view steps = c.steps;
    const std::vector<char> list(steps.begin(), steps.end());
    const DemoPose pose = replay_demo_steps({{0, 0}, c.from}, list);
    EXPECT_EQ(pose, (DemoPose{c.tile, c.facing})) << c.steps;
  }
}

TEST(ReferenceDemoScene, UnitsStandWhereTheWorldWouldPlaceThem) {
  // Three left turns come back to the start: the world's own start placement must agree.
  const Demo robot_scene = scene("n s n", "lll", std::nullopt);
  // The steps cannot simply be left empty here, because a scene without steps has no robot.
  const auto robot = demo_robot(robot_scene);
  ASSERT_TRUE(robot);
  const world::Bot start = world::Bot::create(robot_scene.stage);
  EXPECT_EQ(robot->pos, start.pos);
  EXPECT_EQ(robot->facing, start.facing);
  EXPECT_EQ(robot->tile_key, start.tile_key);
  EXPECT_FALSE(robot->teleport) << "a scene's robot stands still, it does not beam in";
  EXPECT_FALSE(robot->api_process);

  const Demo probe_scene = scene("n s n", "lll", "probo_scan()", 0.6);
  const auto probe = demo_probe(probe_scene);
  ASSERT_TRUE(probe);
  // Being 0.6 of the way through its call must not shift the probe from its start position.
  EXPECT_EQ(probe->pos, world::Probe::create(probe_scene.stage).pos);
}

TEST(ReferenceDemoScene, TheCallIsCaughtPartWay) {
  const struct {
    const char* rows;
    const char* steps;
    std::string_view call;
    double time;
    robo_api::CodeableKind kind;
  } cases[] = {
      {"s n", "llfl", "robo_scan()", 0.35, robo_api::CodeableKind::Robot},
      {"n p1a s", "lfll", "robo_use()", 0.3, robo_api::CodeableKind::Robot},
      {"? s n", "llf", "probo_scan()", 0.6, robo_api::CodeableKind::Probe},
  };
  for (const auto& c : cases) {
    const Demo demo = scene(c.rows, c.steps, c.call, c.time);
    const std::uint64_t price = robo_api::price_table(c.kind).at(demo.call->api);
    // `kind` has to match the unit that the call selects, because it picks which optional is
    // dereferenced.
    const std::optional<world::ApiProcess> process = c.kind == robo_api::CodeableKind::Robot
                                                         ? demo_robot(demo)->api_process
                                                         : demo_probe(demo)->api_process;
    ASSERT_TRUE(process) << c.call;
    EXPECT_EQ(process->api.signature, c.call);
    // Both totals hold the full price; only `done` scales with the time. At 0.35, a price of 100
    // would give 35 done.
    EXPECT_EQ(process->delay, price);
    EXPECT_EQ(process->max_time_use, price);
    EXPECT_DOUBLE_EQ(process->done, static_cast<double>(price) * c.time);
  }
}

}  // namespace
}  // namespace tessarine::compute::reference
