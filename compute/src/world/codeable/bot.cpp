// Creation and reset of the robot. Compute thread.
#include "tessarine_compute/world/codeable/bot.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/fatal.hpp"

namespace tessarine::compute::world {

namespace {

// Places the robot on the start tile of its stage, for a new Bot as well as for a reset, and
// derives the launch charge from the robot's move prices. Both placements go through
// start_position, which needs the start tile to exist. A reset keeps the robot's level.
constexpr std::uint64_t k_launch_charge_margin = 80;  // time units beyond a forward and a left

// Where the robot stands on the start of `stage`, with the start tile.
Vec2 start_position(const LevelStage& stage) {
  const auto tile = stage.tiles->find(stage.bot_initial.pos);
  if (tile == stage.tiles->end()) {
    platform::fatal(fmt::format("stage start ({}, {}) has no tile", stage.bot_initial.pos.x,
                                stage.bot_initial.pos.y));
  }
  // The facing serves as an index, so the order of k_facing_offsets must match the enum's values.
  const Vec2 offset = k_facing_offsets[static_cast<std::size_t>(stage.bot_initial.facing)];
  return {
      static_cast<float>(tile->first.x) * k_tile_width + tile->second.level_offset.x + offset.x,
      static_cast<float>(tile->first.y) * k_tile_height + tile->second.level_offset.y + offset.y};
}

// Equal when identical, or when both are finite and close in absolute or relative terms.
bool nearly_equal(float a, float b) {
  if (a == b) {
    return true;
  }
  if (!std::isfinite(a) || !std::isfinite(b)) {
    return false;
  }
  const float difference = std::fabs(a - b);
  const float epsilon = std::numeric_limits<float>::epsilon();
  return difference <= epsilon || difference <= epsilon * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

// Computed once, on the first call, and then kept. Prices of 30 and 20, for example, would give 30
// + 20 + 80 = 130.
std::uint64_t launch_charge() {
  static const std::uint64_t charge = [] {
    const auto& prices = robo_api::price_table(robo_api::CodeableKind::Robot);
    const auto forward = robo_api::api_by_signature_text("robo_forward()");
    const auto left = robo_api::api_by_signature_text("robo_left()");
    if (!forward || !left || !prices.contains(*forward) || !prices.contains(*left)) {
      platform::fatal("the robot's move functions are not priced");
    }
    return prices.at(*forward) + prices.at(*left) + k_launch_charge_margin;
  }();
  return charge;
}

Bot Bot::create(SharedStage stage) {
  Bot bot;
  bot.pos = start_position(*stage);
  // start_position has already stopped on a missing start tile, so this lookup finds one.
  const TriangleTile& start = stage->tiles->at(stage->bot_initial.pos);
  if (std::holds_alternative<tile_kind::Launcher>(start.variant)) {
    bot.launcher_charge = LauncherCharge{};
  }
  bot.tile_key = stage->bot_initial.pos;
  bot.facing = stage->bot_initial.facing;
  // Moving the stage has to come after the lines that read through the pointer.
  bot.level = std::move(stage);
  bot.teleport = k_teleport_seconds;
  return bot;
}

void Bot::reset_to_start() {
  const Vec2 start = start_position(*level);
  // Compared before pos is overwritten, so a robot already standing at the start does not begin a
  // new teleport.
  if (!nearly_equal(start.x, pos.x) || !nearly_equal(start.y, pos.y)) {
    teleport = k_teleport_seconds;
  }
  pos = start;
  facing = level->bot_initial.facing;
  tile_key = level->bot_initial.pos;
  moves.reset();
  api_process.reset();
  launcher_charge.reset();
  fallen = false;
}

}  // namespace tessarine::compute::world
