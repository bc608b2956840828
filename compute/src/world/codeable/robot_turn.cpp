// The robot's turn and the game functions it serves. Compute thread.
#include "world/codeable/robot_turn.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "world/codeable/launcher.hpp"

namespace tessarine::compute::world {

namespace {

constexpr std::string_view k_robot_log_target = "tessarine_compute::world::codeable::robot";

// The robot's game functions.
enum class RobotFunction : std::uint8_t {
  Scan,
  Location,
  ForwardLocation,
  DetectAdjacent,
  Detect3,
  Detect3L,
  Use,
  Transmit,
  Receive,
  Forward,
  Left,
};

RobotFunction robot_function(const robo_api::Api& api) {
  static const auto k_rows = function_rows<RobotFunction>({
      {"robo_scan()", RobotFunction::Scan},
      {"robo_location()", RobotFunction::Location},
      {"robo_forward_location()", RobotFunction::ForwardLocation},
      {"robo_detect_adjacent()", RobotFunction::DetectAdjacent},
      {"robo_detect_3()", RobotFunction::Detect3},
      {"robo_detect_3l()", RobotFunction::Detect3L},
      {"robo_use()", RobotFunction::Use},
      {"transmit(vv)", RobotFunction::Transmit},
      {"receive(v)", RobotFunction::Receive},
      {"robo_forward()", RobotFunction::Forward},
      {"robo_left()", RobotFunction::Left},
  });
  return function_of(k_rows, api, "Unknown external api id");
}

// Equal to zero within the relative comparison of doubles.
bool nearly_zero(double value) {
  return std::fabs(value) <= std::numeric_limits<double>::epsilon();
}

// Runs the teleport countdown and gives the time units the robot advances this turn.
double turn_units(Bot& bot, double dt, std::uint8_t speed, bool on_powered_exit) {
  bool teleporting = false;
  if (!bot.level->outcome && bot.teleport) {
    *bot.teleport = std::max(*bot.teleport - dt * k_world_speeds[speed].teleport_rate, 0.0);
    if (!on_powered_exit) {
      if (nearly_zero(*bot.teleport)) {
        bot.teleport.reset();
      } else {
        teleporting = true;
      }
    }
  } else if (bot.teleport && !on_powered_exit) {
    teleporting = true;
  }
  const double step_length = teleporting ? 0.0 : k_world_speeds[speed].factor * dt;
  return k_time_units_per_second * step_length;
}

// Where the robot turns on a forward move: the point P on the ray from its tile's centre
// through its place that is as far from its place as from its destination. None when the ray
// and the bisector do not meet in one finite point.
std::optional<Vec2> bend_point(Vec2 centre, Vec2 from, Vec2 to) {
  const Vec2 ray{from.x - centre.x, from.y - centre.y};
  const Vec2 chord{to.x - from.x, to.y - from.y};
  const Vec2 middle{(from.x + to.x) * 0.5F, (from.y + to.y) * 0.5F};
  const float denominator = ray.x * chord.x + ray.y * chord.y;
  if (denominator == 0.0F) {
    return std::nullopt;
  }
  const float t = ((middle.x - centre.x) * chord.x + (middle.y - centre.y) * chord.y) / denominator;
  const Vec2 point{centre.x + ray.x * t, centre.y + ray.y * t};
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
    return std::nullopt;
  }
  return point;
}

// Counts the places of a walk that hold floor: each step is a forward ('F') or left ('L') move
// from the robot's pose, and the place reached after each forward step is looked at.
std::int32_t count_floor_along(const LevelStage& stage, GridPos pos, Facing facing,
                               std::string_view walk, std::span<const std::size_t> looked_at) {
  std::int32_t count = 0;
  std::size_t step = 0;
  for (const char move : walk) {
    if (move == 'F') {
      pos = step_across(pos, facing);
      facing = turned_right(facing);
    } else {
      facing = turned_left(facing);
    }
    ++step;
    if (std::ranges::find(looked_at, step) != looked_at.end()) {
      const TriangleTile* tile = tile_at(stage, pos);
      count += tile != nullptr && !is_absent(*tile) ? 1 : 0;
    }
  }
  return count;
}

// The number of the three places a detector looks at that hold floor.
std::int32_t detect(const Bot& bot, RobotFunction function) {
  const LevelStage& stage = *bot.level;
  if (function == RobotFunction::DetectAdjacent) {
    // The neighbours across the tile's three sides, which are every second facing.
    std::int32_t count = 0;
    Facing side = bot.facing;
    for (int i = 0; i < 3; ++i) {
      const TriangleTile* tile = tile_at(stage, step_across(bot.tile_key, side));
      count += tile != nullptr && !is_absent(*tile) ? 1 : 0;
      side = turned_left(side);
    }
    return count;
  }
  static constexpr std::size_t k_detect_3_places[] = {1, 2, 4};   // F, FF, FFLF
  static constexpr std::size_t k_detect_3l_places[] = {1, 3, 4};  // F, FLF, FLFF
  return function == RobotFunction::Detect3
             ? count_floor_along(stage, bot.tile_key, bot.facing, "FFLF", k_detect_3_places)
             : count_floor_along(stage, bot.tile_key, bot.facing, "FLFF", k_detect_3l_places);
}

// The move chain of a forward or left call starting now.
MoveChain move_chain(const Bot& bot, MoveReason reason, std::vector<Move> moves,
                     std::uint64_t granted) {
  MoveChain chain;
  chain.reason = reason;
  chain.start = bot.pos;
  chain.moves = std::move(moves);
  chain.has_api_output = true;
  chain.max_time_use = granted;
  return chain;
}

// Whether a move call goes ahead; a further piece of a move in progress extends its grant.
bool move_may_start(Bot& bot, const PricedExternalCall& call, const TriangleTile& here,
                    std::string_view busy_message) {
  if (bot.moves) {
    bot.moves->max_time_use += call.next_step;
    return false;
  }
  if (bot.fallen || is_powered_exit(*bot.level, here)) {
    return false;
  }
  if (bot.api_process) {
    platform::fatal(std::string(busy_message));
  }
  return true;
}

void serve_forward(Bot& bot, const PricedExternalCall& call, const TriangleTile& here) {
  if (!move_may_start(bot, call, here, "Should not call robot#do_forward_move when busy")) {
    return;
  }
  const LevelStage& stage = *bot.level;
  bot.launcher_charge.reset();
  const GridPos destination = step_across(bot.tile_key, bot.facing);
  const Facing new_facing = turned_right(bot.facing);
  const TriangleTile* target = tile_at(stage, destination);
  if (target == nullptr || is_absent(*target)) {
    // Off the floor: the robot falls where it stands, answered on the next turn.
    bot.fallen = true;
    bot.moves = move_chain(bot, MoveReason::ApiCallForward, {}, 0);
    return;
  }
  const std::uint64_t price = robot_price(call.api);
  std::vector<Move> moves;
  if (is_powered_exit(stage, *target)) {
    const Vec2 origin = tile_origin(destination, target->level_offset);
    const float centre_y = target->point_down ? k_point_down_exit_centre_y : k_point_up_centre_y;
    moves.push_back(Move{{origin.x, origin.y + centre_y}, price});
  } else {
    const Vec2 pose = robot_pose(destination, new_facing, target->level_offset);
    if (const auto bend = bend_point(tile_centre(here), bot.pos, pose)) {
      moves.push_back(Move{*bend, price / 2});
      moves.push_back(Move{pose, price - price / 2});
    } else {
      moves.push_back(Move{pose, price});
    }
  }
  bot.moves = move_chain(bot, MoveReason::ApiCallForward, std::move(moves), call.next_step);
  bot.tile_key = destination;
  bot.facing = new_facing;
  if (std::holds_alternative<tile_kind::Launcher>(target->variant)) {
    bot.launcher_charge = LauncherCharge{};
  }
}

void serve_left(Bot& bot, const PricedExternalCall& call, const TriangleTile& here) {
  if (!move_may_start(bot, call, here, "Should not call robot#do_left_move when busy")) {
    return;
  }
  const Facing new_facing = turned_left(bot.facing);
  std::vector<Move> moves{
      Move{robot_pose(bot.tile_key, new_facing, here.level_offset), robot_price(call.api)}};
  bot.moves = move_chain(bot, MoveReason::ApiCallLeft, std::move(moves), call.next_step);
  bot.facing = new_facing;
}

// Starts the call given this turn, or extends the grant of the call it continues.
void serve_call(Bot& bot, const PricedExternalCall& call, const TransmissionQueues& queues,
                RobotEvents& events) {
  const bool is_move = call.api.is_move();
  std::uint64_t granted = call.next_step;
  if (!is_move && bot.moves) {
    // Only a flight can be under way when a call that is not a move arrives: the call takes
    // over what the flight does not need of its grant.
    MoveChain& chain = *bot.moves;
    if (chain.reason != MoveReason::Launched) {
      platform::fatal(fmt::format("a call arrived while the robot is moving: {}", to_string(call)));
    }
    chain.max_time_use += call.next_step;
    const std::uint64_t total = chain_duration(chain);
    if (total < chain.max_time_use) {
      granted = chain.max_time_use - total;
      chain.max_time_use = total;
    } else {
      granted = 0;
    }
  }
  if (!is_move && bot.api_process) {
    bot.api_process->max_time_use += granted;
    return;
  }

  const LevelStage& stage = *bot.level;
  const RobotFunction function = robot_function(call.api);
  const TriangleTile* here = tile_at(stage, bot.tile_key);
  if (here == nullptr) {
    platform::fatal(fmt::format("the robot stands off its stage: {}", to_string(bot)));
  }
  if (function == RobotFunction::Forward) {
    serve_forward(bot, call, *here);
    return;
  }
  if (function == RobotFunction::Left) {
    serve_left(bot, call, *here);
    return;
  }

  const std::uint64_t price = robot_price(call.api);
  const GridPos ahead = step_across(bot.tile_key, bot.facing);
  ApiProcess started;
  switch (function) {
    case RobotFunction::Scan:
      started = plain_call(call.api, price, {scan_code(stage, ahead), k_flag_number, {}});
      break;
    case RobotFunction::Location:
      started = plain_call(call.api, price, location_result(stage, bot.tile_key));
      break;
    case RobotFunction::ForwardLocation:
      started = plain_call(call.api, price, location_result(stage, ahead));
      break;
    case RobotFunction::DetectAdjacent:
    case RobotFunction::Detect3:
    case RobotFunction::Detect3L:
      started = plain_call(call.api, price, {detect(bot, function), k_flag_number, {}});
      break;
    case RobotFunction::Use: {
      TileUse use = use_tile(stage, bot.tile_key);
      if (use.delay) {
        bot.environmental_delays.push_back(*use.delay);
      }
      report_tile_use(use, price <= granted, events);
      started = plain_call(call.api, price + use.extra, std::move(use.answer));
      break;
    }
    case RobotFunction::Transmit:
      started = transmit_call(call.api, call.args, price);
      break;
    case RobotFunction::Receive:
      started = receive_call(call.api, call.args, price, queues);
      break;
    case RobotFunction::Forward:
    case RobotFunction::Left:
      break;
  }
  started.max_time_use = granted;
  bot.api_process = std::move(started);
}

}  // namespace

RobotEvents robot_external_call(Bot& bot, double dt, std::uint8_t speed,
                                const PricedExternalCall* call, bool stop,
                                const TransmissionQueues& queues) {
  RobotEvents events;
  if (speed > k_max_world_speed) {
    platform::fatal(fmt::format("world speed index {} is beyond {}", speed, k_max_world_speed));
  }
  const LevelStage& stage = *bot.level;
  const TriangleTile* tile = tile_at(stage, bot.tile_key);
  if (tile == nullptr) {
    platform::logger(k_robot_log_target)->warn("tile not in level: {}", to_string(bot));
    return events;
  }

  // Standing still on an open exit, the robot dematerialises.
  if (!bot.moves && is_powered_exit(stage, *tile) && !bot.teleport) {
    bot.teleport = TELEPORT_SECONDS;
  }
  const double units = turn_units(bot, dt, speed, is_powered_exit(stage, *tile));

  if (bot.launcher_charge) {
    if (const auto extra = launch_if_charged(bot, units)) {
      events.insert(*extra);
    }
  }

  // A chain that ends this turn keeps the call in progress waiting for the next turn.
  const bool chain_under_way = bot.moves.has_value();
  if (bot.moves && advance_chain(*bot.moves, units, bot.pos)) {
    const MoveChain chain = std::move(*bot.moves);
    bot.moves.reset();
    const TriangleTile* landed = tile_at(stage, bot.tile_key);
    if (chain.fall_after || bot.fallen || landed == nullptr || is_absent(*landed)) {
      bot.fallen = true;
      events.insert(unit_event::ApiCallFinished{
          kestrel::ExternalCallAnswer{kestrel::ExternalCallAnswer::Error{"Robot fell"}}, {}});
      bot.api_process.reset();
    } else {
      bot.fallen = false;
      if (chain.has_api_output && !is_powered_exit(stage, *landed)) {
        events.insert(move_answer());
      }
    }
  }

  const TriangleTile* here = tile_at(stage, bot.tile_key);
  const bool on_powered_exit = here != nullptr && is_powered_exit(stage, *here);
  if (!chain_under_way && !on_powered_exit && bot.api_process &&
      advance_call(*bot.api_process, units)) {
    const ApiProcess finished = std::move(*bot.api_process);
    bot.api_process.reset();
    report_finished_call(finished, events);
    if (call) {
      platform::fatal(fmt::format("overlapping external_call before returning ApiCallFinished: {}",
                                  to_string(*call)));
    }
  }

  if (!stage.outcome) {
    if (!bot.moves && on_powered_exit) {
      if (bot.teleport && nearly_zero(*bot.teleport)) {
        events.insert(move_answer());
        events.insert(unit_event::StageOutcome{StageOutcome::Success});
      }
    } else if (bot.fallen) {
      events.insert(unit_event::StageOutcome{StageOutcome::Fell});
    } else if (stop) {
      events.insert(unit_event::StageOutcome{StageOutcome::Stopped});
    }
  }

  if (call) {
    serve_call(bot, *call, queues, events);
    book_launcher_charge(bot, *call);
  }
  return events;
}

}  // namespace tessarine::compute::world
