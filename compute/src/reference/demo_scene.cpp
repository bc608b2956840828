// The unit of a demo scene placed on its stage and caught mid-call. Any thread.
#include "tessarine_compute/reference/demo_scene.hpp"

#include <string_view>

#include "platform/fatal.hpp"
#include "tessarine_compute/robo_api.hpp"

namespace tessarine::compute::reference {
namespace {

using DemoElement = markup::MarkupParts<markup::OwnedForm>::Demo;

// Facings turn in sixths: a forward move leaves the unit one sixth further on, a left turn four.
constexpr std::uint8_t k_facings = 6;
// Both turns are added modulo six, so a left turn from facing 3 gives (3 + 4) % 6 = 1.
constexpr std::uint8_t k_forward_turn = 1;
constexpr std::uint8_t k_left_turn = 4;

const world::TriangleTile& tile_of(const world::LevelStage& stage, world::GridPos pos) {
  const auto found = stage.tiles->find(pos);
  // The documents only place units on their scenes' tiles.
  if (found == stage.tiles->end()) platform::fatal("no entry found for key");
  return found->second;
}

// Builds a call frozen part of the way through. `time` is a share of the price: with a price of 20
// and a time of 0.25, `done` is 5. A call without a price for this kind of unit ends the program.
world::ApiProcess call_in_progress(const markup::DemoCall& call, robo_api::CodeableKind kind) {
  const robo_api::PriceTable& prices = robo_api::price_table(kind);
  const auto price = prices.find(call.api);
  if (price == prices.end()) platform::fatal("no entry found for key");
  world::ApiProcess process;
  process.api = call.api;
  process.delay = price->second;
  process.max_time_use = price->second;
  process.done = static_cast<double>(price->second) * call.time;
  return process;
}

}  // namespace

DemoKind demo_kind(const DemoElement& demo) {
  // Without start steps no unit is shown, even if the demo names a call.
  if (demo.start_steps.empty()) return DemoKind::TilesOnly;
  // The kind is read from the call's signature, so a demo without a call is a robot, and a probe
  // demo is sure to have a call.
  if (demo.call && demo.call->api.signature.starts_with("probo")) return DemoKind::Probe;
  return DemoKind::Robot;
}

// Applies the steps in order from the start pose. Characters other than 'f' and 'l' change
// nothing, so a string of them places the unit at its start.
DemoPose replay_demo_steps(const world::BotStart& start, std::span<const char> steps) {
  DemoPose pose{start.pos, start.facing};
  for (const char step : steps) {
    const auto facing = static_cast<std::uint8_t>(pose.facing);
    if (step == 'f') {
      // The move uses the facing from before the turn. Two forward steps from facing 0 add the
      // deltas of facings 0 and 1 and end at facing 2.
      const world::GridPos delta = world::FACING_STEPS[facing];
      pose.tile = {pose.tile.x + delta.x, pose.tile.y + delta.y};
      pose.facing = static_cast<world::Facing>((facing + k_forward_turn) % k_facings);
    } else if (step == 'l') {
      pose.facing = static_cast<world::Facing>((facing + k_left_turn) % k_facings);
    }
  }
  return pose;
}

// Empty when the demo shows no robot or has no stage. The pose must end on a tile of the stage, or
// tile_of ends the program.
std::optional<world::Bot> demo_robot(const DemoElement& demo) {
  if (demo_kind(demo) != DemoKind::Robot || !demo.stage) return std::nullopt;
  const world::LevelStage& stage = *demo.stage;
  const DemoPose pose = replay_demo_steps(stage.bot_initial, demo.start_steps);
  const world::TriangleTile& tile = tile_of(stage, pose.tile);
  // A robot is shifted from its tile's origin by an offset that depends on its final facing, so
  // this has to come after the replay.
  const world::Vec2 offset = world::FACING_OFFSETS[static_cast<std::uint8_t>(pose.facing)];
  world::Bot bot;
  bot.pos = {
      static_cast<float>(tile.pos.x) * world::k_tile_width + tile.level_offset.x + offset.x,
      static_cast<float>(tile.pos.y) * world::k_tile_height + tile.level_offset.y + offset.y};
  bot.tile_key = pose.tile;
  bot.facing = pose.facing;
  bot.level = demo.stage;
  if (demo.call) bot.api_process = call_in_progress(*demo.call, robo_api::CodeableKind::Robot);
  return bot;
}

std::optional<world::Probe> demo_probe(const DemoElement& demo) {
  if (demo_kind(demo) != DemoKind::Probe || !demo.stage) return std::nullopt;
  const world::LevelStage& stage = *demo.stage;
  const DemoPose pose = replay_demo_steps(stage.bot_initial, demo.start_steps);
  const world::TriangleTile& tile = tile_of(stage, pose.tile);
  world::Probe probe;
  // Unlike the robot's, a probe's position does not depend on its facing; only the height changes,
  // with the way the tile points.
  probe.pos = {
      static_cast<float>(tile.pos.x) * world::k_tile_width + tile.level_offset.x,
      static_cast<float>(tile.pos.y) * world::k_tile_height + tile.level_offset.y +
          (tile.point_down ? world::PROBE_Y_OFFSET.point_down : world::PROBE_Y_OFFSET.point_up)};
  probe.tile_key = pose.tile;
  probe.facing = pose.facing;
  probe.level = demo.stage;
  // The call can be dereferenced unchecked, because demo_kind returns Probe only when there is
  // one.
  probe.api_process = call_in_progress(*demo.call, robo_api::CodeableKind::Probe);
  return probe;
}

}  // namespace tessarine::compute::reference
