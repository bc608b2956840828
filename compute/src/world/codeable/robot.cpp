// Creation and reset of the robot, the launcher charge queries and the robot's debug form.
// Compute thread; the charge queries also on the render thread.
#include "tessarine_compute/world/codeable/robot.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/fatal.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "world/codeable/unit.hpp"

namespace tessarine::compute::world {

namespace {

constexpr std::uint64_t k_launch_charge_margin = 80;  // time units beyond a forward and a left

// Where the robot stands on the start of `stage`.
Vec2 start_position(const LevelStage& stage) {
  const TriangleTile* tile = tile_at(stage, stage.bot_initial.pos);
  if (tile == nullptr) {
    platform::fatal(fmt::format("stage start ({}, {}) has no tile", stage.bot_initial.pos.x,
                                stage.bot_initial.pos.y));
  }
  // The place depends on the facing as well as the tile, since the robot does not stand at the
  // tile's centre.
  return robot_pose(tile->pos, stage.bot_initial.facing, tile->level_offset);
}

std::string to_string(const Vec2& v) {
  return fmt::format("({}, {})", v.x, v.y);
}

std::string_view to_string(MoveReason reason) {
  // The names are indexed by the enumerator's value, so they must stay in the order of MoveReason,
  // and a new reason needs a name here.
  static constexpr std::string_view k_names[] = {"ApiCallForward", "ApiCallLeft", "Launched"};
  return k_names[static_cast<std::size_t>(reason)];
}

std::string to_string(const MoveChain& chain) {
  std::string moves;
  for (const Move& move : chain.moves) {
    moves += moves.empty() ? "" : ", ";
    moves += fmt::format("{} in {}", to_string(move.destination), move.time);
  }
  return fmt::format(
      "MoveChain {{ reason: {}, start: {}, moves: [{}], moved: {}, has_api_output: {}, "
      "fall_after: {}, max_time_use: {} }}",
      to_string(chain.reason), to_string(chain.start), moves, chain.moved, chain.has_api_output,
      chain.fall_after, chain.max_time_use);
}

std::string to_string(const ApiProcess& call) {
  return fmt::format(
      "ApiProcess {{ api: {}, result: {}, flag: {}, delay: {}, done: {}, max_time_use: {} }}",
      call.api.signature, call.result, call.flag, call.delay, call.done, call.max_time_use);
}

template <class T, class Show>
std::string optional_text(const std::optional<T>& value, Show show) {
  // The show function runs only on a present value, so it need not handle an empty one.
  return value ? fmt::format("Some({})", show(*value)) : std::string("None");
}

}  // namespace

// Derives the threshold from the price table, so it follows any change of the move prices. If a
// forward cost 300 and a left 200, the result would be 300 + 200 + 80 = 580.
std::uint64_t detail::launch_charge_from_prices() {
  const auto forward = robo_api::api_by_signature_text("robo_forward()");
  const auto left = robo_api::api_by_signature_text("robo_left()");
  if (!forward || !left) {
    platform::fatal("the robot's move functions are missing from the function table");
  }
  return robot_price(*forward) + robot_price(*left) + k_launch_charge_margin;
}

std::uint64_t LauncherCharge::overcharge() const {
  // The pending call counts at its full price as soon as it is booked, however little of it has
  // run. A pending move adds nothing.
  const std::uint64_t pending =
      last_api_call && !last_api_call->is_move() ? robot_price(*last_api_call) : 0;
  const std::uint64_t charge = confirmed_charge + pending;
  // The values are unsigned, so a plain subtraction below the threshold would wrap to a huge
  // number. With a threshold of 580, a charge of 600 gives 20, while exactly 580 gives 0 and so is
  // not yet past it.
  return charge > LAUNCH_CHARGE ? charge - LAUNCH_CHARGE : 0;
}

float LauncherCharge::fraction(std::optional<std::uint64_t> progress,
                               bool without_confirmed) const {
  const float confirmed = without_confirmed ? 0.0F : static_cast<float>(confirmed_charge);
  std::uint64_t current = 0;
  // A given progress replaces the pending call's price, even when it is zero; the full price
  // stands in only when no progress is passed.
  if (progress) {
    current = *progress;
  } else if (last_api_call) {
    current = robot_price(*last_api_call);
  }
  // Dividing as floats keeps the fraction: with a threshold of 580, 290 confirmed and a progress
  // of 145 give 0.75. The clamp holds an overcharged launcher at 1.
  const float value = (confirmed + static_cast<float>(current)) / static_cast<float>(LAUNCH_CHARGE);
  return std::clamp(value, 0.0F, 1.0F);
}

Bot Bot::create(SharedStage stage) {
  Bot bot;
  bot.pos = start_position(*stage);
  const TriangleTile* start = tile_at(*stage, stage->bot_initial.pos);
  // The pointer needs no null test, because start_position has already ended the program if the
  // start has no tile.
  if (std::holds_alternative<tile_kind::Launcher>(start->variant)) {
    bot.launcher_charge = LauncherCharge{};
  }
  bot.tile_key = stage->bot_initial.pos;
  bot.facing = stage->bot_initial.facing;
  // The stage is moved away last, since the lines above still read from it.
  bot.level = std::move(stage);
  // The robot's turn grants no time units until this countdown has run out, unless the robot is on
  // a powered exit.
  bot.teleport = TELEPORT_SECONDS;
  return bot;
}

void Bot::reset_to_start() {
  const Vec2 start = start_position(*level);
  // Must run before the place is overwritten below. A robot already at its start keeps its
  // teleport state, so resetting it there does not begin a new countdown.
  if (!nearly_equal(start.x, pos.x) || !nearly_equal(start.y, pos.y)) {
    teleport = TELEPORT_SECONDS;
  }
  pos = start;
  facing = level->bot_initial.facing;
  tile_key = level->bot_initial.pos;
  moves.reset();
  api_process.reset();
  launcher_charge.reset();
  // While this is set and the stage has no outcome, a robot's turn may report the fall again.
  fallen = false;
}

// Used in log and fatal messages. Of the environmental delays it shows only how many there are.
std::string to_string(const Bot& bot) {
  const auto charge_text = [](const LauncherCharge& charge) {
    return fmt::format(
        "LauncherCharge {{ last_api_call: {}, confirmed_charge: {} }}",
        optional_text(charge.last_api_call, [](const robo_api::Api& api) { return api.signature; }),
        charge.confirmed_charge);
  };
  return fmt::format(
      "Bot {{ pos: {}, moves: {}, api_process: {}, launcher_charge: {}, tile_key: ({}, {}), "
      "facing: {}, fallen: {}, environmental_delays: {}, teleport: {} }}",
      to_string(bot.pos),
      optional_text(bot.moves, [](const MoveChain& chain) { return to_string(chain); }),
      optional_text(bot.api_process, [](const ApiProcess& call) { return to_string(call); }),
      optional_text(bot.launcher_charge, charge_text), bot.tile_key.x, bot.tile_key.y,
      to_string(bot.facing), bot.fallen, bot.environmental_delays.size(),
      optional_text(bot.teleport, [](double seconds) { return seconds; }));
}

}  // namespace tessarine::compute::world
