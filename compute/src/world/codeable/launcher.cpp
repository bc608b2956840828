// Launcher charge, throw, flight and landing. Compute thread.
#include "world/codeable/launcher.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/fatal.hpp"
#include "tessarine_compute/world/best_scores.hpp"

namespace tessarine::compute::world {

namespace {

// One leg of a flight: its end relative to the landing point, its time and its curve.
struct FlightLeg {
  Vec2 end;
  std::uint64_t time = 0;
  common::EasingF32 easing = &common::ease_linear_f32;
};

// A launcher direction's landing step and flight.
struct Flight {
  GridPos landing_step;
  std::array<FlightLeg, 3> legs;
  std::size_t leg_count = 0;
};

// ORDER: as DownTileSide. Every flight lasts 1000 time units.
const std::array<Flight, 3>& flights() {
  static const std::array<Flight, 3> table = {{
      {{0, 2},
       {{{{0.0F, 0.415F}, 600, &common::ease_sine_out_f32},
         {{0.0F, 0.0F}, 400, &common::ease_sine_in_f32},
         {}}},
       2},
      {{3, -1}, {{{{-0.635F, 0.83F}, 500}, {{-0.254F, 0.415F}, 250}, {{0.0F, 0.0F}, 250}}}, 3},
      {{-3, -1}, {{{{0.635F, 0.83F}, 500}, {{0.254F, 0.415F}, 250}, {{0.0F, 0.0F}, 250}}}, 3},
  }};
  return table;
}

Vec2 plus(Vec2 a, Vec2 b) {
  return {a.x + b.x, a.y + b.y};
}

// The flight's moves towards the landing point `landing`.
std::vector<Move> flight_moves(const Flight& flight, Vec2 landing) {
  std::vector<Move> moves;
  for (std::size_t i = 0; i < flight.leg_count; ++i) {
    const FlightLeg& leg = flight.legs[i];
    moves.push_back(Move{plus(landing, leg.end), leg.time, leg.easing});
  }
  return moves;
}

// The moves of an interrupted chain that remain after what it has played, shifted by the
// throw's displacement; moves already passed keep their place with no time.
void append_rest_of_move(std::vector<Move>& moves, const MoveChain& interrupted,
                         Vec2 displacement) {
  double left = interrupted.moved;
  bool cut = false;
  for (Move move : interrupted.moves) {
    move.destination = plus(move.destination, displacement);
    if (!cut) {
      if (static_cast<double>(move.time) < left) {
        left -= static_cast<double>(move.time);
        move.time = 0;
      } else {
        move.time -= whole_units(left);
        cut = true;
      }
    }
    moves.push_back(move);
  }
}

std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) {
  return a > b ? a - b : 0;
}

// Throws the robot from its launcher and returns the throw's extra cost.
unit_event::ExtraCost launch(Bot& bot) {
  const LevelStage& stage = *bot.level;
  const TriangleTile* tile = tile_at(stage, bot.tile_key);
  if (tile == nullptr) {
    platform::fatal("no entry found for key");
  }
  const auto* launcher = std::get_if<tile_kind::Launcher>(&tile->variant);
  if (launcher == nullptr) {
    platform::fatal("internal error: entered unreachable code");
  }
  const Flight& flight = flights()[static_cast<std::size_t>(launcher->side)];
  const GridPos from = bot.tile_key;
  const GridPos landing = landing_position(from, launcher->side);
  const std::uint64_t overcharge = bot.launcher_charge->overcharge();

  // The landing point keeps the robot's place inside its tile.
  const Vec2 offset = stage_level_offset(stage);
  const Vec2 landing_origin = tile_origin(landing, offset);
  const Vec2 launcher_origin = tile_origin(from, offset);
  const Vec2 displacement{landing_origin.x - launcher_origin.x,
                          landing_origin.y - launcher_origin.y};
  std::vector<Move> moves = flight_moves(flight, plus(bot.pos, displacement));

  const TriangleTile* landing_tile = tile_at(stage, landing);
  if (landing_tile != nullptr) {
    bot.tile_key = landing;
    const LauncherCharge old = *bot.launcher_charge;
    bot.launcher_charge.reset();
    if (std::holds_alternative<tile_kind::Launcher>(landing_tile->variant)) {
      // What an interrupted move had beyond the threshold charges the next launcher.
      std::uint64_t carried = 0;
      if (old.last_api_call && old.last_api_call->is_move()) {
        carried =
            saturating_sub(robot_price(*old.last_api_call) + old.confirmed_charge, LAUNCH_CHARGE);
      }
      bot.launcher_charge = LauncherCharge{std::nullopt, carried};
    }
    bot.environmental_delays.push_back(delay::Launch{overcharge});
  } else {
    bot.launcher_charge.reset();
  }
  const bool falls = landing_tile == nullptr;

  bool fits = false;
  MoveChain flight_chain;
  flight_chain.reason = MoveReason::Launched;
  flight_chain.start = bot.pos;
  flight_chain.fall_after = falls;
  if (!bot.moves) {
    if (!bot.api_process) {
      platform::fatal("no-move + no-api-process");
    }
    // The interrupted call is started anew from the landing place when its next piece comes.
    const ApiProcess interrupted = std::move(*bot.api_process);
    bot.api_process.reset();
    fits = interrupted.delay <= interrupted.max_time_use;
    flight_chain.max_time_use =
        std::min(saturating_sub(interrupted.max_time_use, overcharge), k_launch_delay_cost);
    flight_chain.has_api_output = false;
  } else {
    const MoveChain interrupted = std::move(*bot.moves);
    bot.moves.reset();
    fits = chain_duration(interrupted) <= interrupted.max_time_use;
    const bool lands = landing_tile != nullptr && !is_absent(*landing_tile);
    if (lands) {
      append_rest_of_move(moves, interrupted, displacement);
    }
    flight_chain.max_time_use = interrupted.max_time_use;
    flight_chain.has_api_output = landing_tile != nullptr && interrupted.has_api_output;
  }
  flight_chain.moves = std::move(moves);
  bot.moves = std::move(flight_chain);
  return {fits, overcharge + k_launch_delay_cost};
}

}  // namespace

GridPos landing_position(GridPos pos, DownTileSide side) {
  const GridPos step = flights()[static_cast<std::size_t>(side)].landing_step;
  return {pos.x + step.x, pos.y + step.y};
}

std::optional<unit_event::ExtraCost> launch_if_charged(Bot& bot, double units) {
  std::uint64_t progress = 0;
  if (bot.api_process) {
    progress = std::min(whole_units(bot.api_process->done + units), bot.api_process->max_time_use);
  } else if (bot.moves && bot.moves->reason != MoveReason::Launched) {
    progress = std::min(whole_units(bot.moves->moved + units), bot.moves->max_time_use);
  }
  if (bot.launcher_charge->confirmed_charge + progress <= LAUNCH_CHARGE) {
    return std::nullopt;
  }
  return launch(bot);
}

void book_launcher_charge(Bot& bot, const PricedExternalCall& call) {
  if (call.partial != 0 || !bot.launcher_charge) {
    return;
  }
  LauncherCharge& charge = *bot.launcher_charge;
  if (charge.last_api_call) {
    charge.confirmed_charge += robot_price(*charge.last_api_call);
  }
  charge.last_api_call = call.api;
}

}  // namespace tessarine::compute::world
