// Geometry, the time model and the game functions the robot and the probe share. Compute thread.
#include "world/codeable/unit.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "tessarine_compute/world/best_scores.hpp"

namespace tessarine::compute::world {

namespace {

// The answer of a direction store per stored direction. ORDER: as StoreDirection.
constexpr std::array<std::int32_t, 4> k_direction_answers = {1, 3, 4, 2};

// Scan codes of the usable tiles and of a launcher facing north; the two other launcher
// directions follow it in DownTileSide order.
constexpr std::int32_t k_scan_void = -1;
// Kept apart from the void code, so a program can tell a tile marked unknown from a place without
// floor.
constexpr std::int32_t k_scan_unknown = -999;
constexpr std::int32_t k_scan_normal = 1;
constexpr std::int32_t k_scan_exit = 2;
// scan_code adds the launcher's side to this number, so 3, 4 and 5 belong to the launchers.
constexpr std::int32_t k_scan_launcher_north = 3;
constexpr std::int32_t k_scan_power_switch = 10;
constexpr std::int32_t k_scan_tile_id = 11;
constexpr std::int32_t k_scan_direction = 12;

// A missing entry stops the program with `missing` as its text, so a caller gets back a real table
// price and has no default to test for.
std::uint64_t price_for(robo_api::CodeableKind kind, const robo_api::Api& api,
                        std::string_view missing) {
  const robo_api::PriceTable& prices = robo_api::price_table(kind);
  const auto price = prices.find(api);
  if (price == prices.end()) {
    platform::fatal(std::string(missing));
  }
  return price->second;
}

// The argument at `index`; a call without it is a broken invariant, as the language passes
// every argument a function declares.
kestrel::Value argument(std::span<const kestrel::Value> args, std::size_t index,
                        const robo_api::Api& api) {
  if (index >= args.size()) {
    platform::fatal(fmt::format("index out of range: {} has {} arguments, argument {} was read",
                                api.signature, args.size(), index));
  }
  return args[index];
}

}  // namespace

Vec2 tile_origin(GridPos pos, Vec2 level_offset) {
  return {static_cast<float>(pos.x) * k_tile_width + level_offset.x,
          static_cast<float>(pos.y) * k_tile_height + level_offset.y};
}

// Reading one tile is enough because place_stage_tiles shifts the tiles of a stage by the same
// amount.
Vec2 stage_level_offset(const LevelStage& stage) {
  return stage.tiles->empty() ? Vec2{} : stage.tiles->begin()->second.level_offset;
}

// The table is indexed by the number of the facing, so its order must match the enum. The result
// may be a position without a tile, for which tile_at gives null.
GridPos step_across(GridPos pos, Facing facing) {
  const GridPos step = FACING_STEPS[static_cast<std::size_t>(facing)];
  return {pos.x + step.x, pos.y + step.y};
}

// One step around the six facings, with 5 wrapping to 0. The number changes between even and odd.
Facing turned_right(Facing facing) {
  return static_cast<Facing>((static_cast<int>(facing) + 1) % 6);
}

// Adding 4 modulo 6 steps back by two without going negative: 0 becomes 4, 4 becomes 2, 2 becomes
// 0. Three left turns restore the facing, and an even number stays even, unlike in turned_right.
Facing turned_left(Facing facing) {
  return static_cast<Facing>((static_cast<int>(facing) + 4) % 6);
}

Vec2 robot_pose(GridPos pos, Facing facing, Vec2 level_offset) {
  const Vec2 origin = tile_origin(pos, level_offset);
  const Vec2 offset = FACING_OFFSETS[static_cast<std::size_t>(facing)];
  return {origin.x + offset.x, origin.y + offset.y};
}

Vec2 tile_centre(const TriangleTile& tile) {
  const Vec2 origin = tile_origin(tile.pos, tile.level_offset);
  return {origin.x, origin.y + (tile.point_down ? k_point_down_centre_y : k_point_up_centre_y)};
}

// The pointer leads into the stage's tile map and is valid only while that map lives.
const TriangleTile* tile_at(const LevelStage& stage, GridPos pos) {
  const auto found = stage.tiles->find(pos);
  return found == stage.tiles->end() ? nullptr : &found->second;
}

bool is_powered_exit(const LevelStage& stage, const TriangleTile& tile) {
  return std::holds_alternative<tile_kind::Exit>(tile.variant) &&
         stage.is_powered(tile.pos.x, tile.pos.y);
}

bool is_absent(const TriangleTile& tile) {
  return std::holds_alternative<tile_kind::Absent>(tile.variant);
}

std::uint64_t chain_duration(const MoveChain& chain) {
  std::uint64_t total = 0;
  for (const Move& move : chain.moves) {
    total += move.time;
  }
  return total;
}

std::uint64_t whole_units(double units) {
  // The negated comparison also catches NaN, which gives 0 like zero and negative amounts.
  if (!(units > 0.0)) {
    return 0;
  }
  const double floored = std::floor(units);
  // 2^64 is the first double beyond the unsigned range.
  if (floored >= 18446744073709551616.0) {
    // Converting a double beyond the target range is undefined, so such amounts are clamped before
    // the cast.
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(floored);
}

bool advance_chain(MoveChain& chain, double units, Vec2& pos) {
  // The grant caps the time spent; units beyond it are dropped, not carried over to a later call.
  chain.moved = std::min(chain.moved + units, static_cast<double>(chain.max_time_use));
  Vec2 previous = chain.start;
  std::uint64_t move_start = 0;
  bool placed = false;
  for (const Move& move : chain.moves) {
    const std::uint64_t move_end = move_start + move.time;
    // Finds the move in progress. With moves of 10 and 20 units and 15 spent, the first ends at 10
    // and is passed; the second ends at 30, so its easing gets 5 of 20. The strict comparison also
    // passes over moves of zero time, which keeps a zero duration away from the easing.
    if (static_cast<double>(move_end) > chain.moved) {
      const float fraction =
          move.easing(static_cast<float>(chain.moved - static_cast<double>(move_start)), 0.0F, 1.0F,
                      static_cast<float>(move.time));
      pos = {previous.x + (move.destination.x - previous.x) * fraction,
             previous.y + (move.destination.y - previous.y) * fraction};
      placed = true;
      break;
    }
    previous = move.destination;
    move_start = move_end;
  }
  if (!placed) {
    // With no move in progress the unit stands exactly on the last destination, or on the start if
    // the chain is empty.
    pos = chain.moves.empty() ? chain.start : chain.moves.back().destination;
  }
  // Whole units decide the end: for a duration of 30, 29.9 spent counts as 29 and the chain goes
  // on. A grant below the duration keeps this false however many units are played. An empty chain
  // has ended at once.
  return chain_duration(chain) <= whole_units(chain.moved);
}

bool advance_call(ApiProcess& call, double units) {
  call.done = std::min(call.done + units, static_cast<double>(call.max_time_use));
  // A delay of 0 ends the call even when no units were spent.
  return whole_units(call.done) >= call.delay;
}

std::uint64_t robot_price(const robo_api::Api& api) {
  return price_for(robo_api::CodeableKind::Robot, api, "no entry found for key");
}

std::uint64_t probe_price(const robo_api::Api& api) {
  return price_for(robo_api::CodeableKind::Probe, api,
                   fmt::format("the probe has no price for {}", api.signature));
}

std::int32_t scan_code(const LevelStage& stage, GridPos pos) {
  const TriangleTile* tile = tile_at(stage, pos);
  if (tile == nullptr) {
    return k_scan_void;
  }
  // Tested before the kind, so the code of an unknown tile does not reveal what it is.
  if (tile->unknown) {
    return k_scan_unknown;
  }
  return std::visit(
      [](const auto& kind) -> std::int32_t {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, tile_kind::Normal>) {
          return k_scan_normal;
        } else if constexpr (std::is_same_v<Kind, tile_kind::Launcher>) {
          return k_scan_launcher_north + static_cast<std::int32_t>(kind.side);
        } else if constexpr (std::is_same_v<Kind, tile_kind::Usable>) {
          if (std::holds_alternative<usable::PowerSwitch>(kind.usable)) {
            return k_scan_power_switch;
          }
          return std::holds_alternative<usable::TileId>(kind.usable) ? k_scan_tile_id
                                                                     : k_scan_direction;
        } else if constexpr (std::is_same_v<Kind, tile_kind::Absent>) {
          return k_scan_void;
        } else {
          // A kind added to the variant without a branch of its own would be reported as an exit
          // too.
          return k_scan_exit;
        }
      },
      tile->variant);
}

CallResult location_result(const LevelStage& stage, GridPos pos) {
  auto number = stage.location_id(pos.x, pos.y);
  if (!number) {
    // finished_call_answer looks at the failure first, so the 0 beside it is not used as an
    // answer.
    return {0, k_flag_location, std::move(number.error())};
  }
  return {static_cast<std::int32_t>(*number), k_flag_location, std::nullopt};
}

TileUse use_tile(const LevelStage& stage, GridPos pos) {
  TileUse use;
  const TriangleTile* tile = tile_at(stage, pos);
  const auto* kind = tile == nullptr ? nullptr : std::get_if<tile_kind::Usable>(&tile->variant);
  // Covers a position without a tile as well as a tile of another kind. The untouched result makes
  // report_tile_use insert nothing.
  if (kind == nullptr) {
    return use;
  }
  if (const auto* power = std::get_if<usable::PowerSwitch>(&kind->usable)) {
    const auto target = stage.tile_by_label(power->label);
    if (!target) {
      platform::fatal(fmt::format("power switch at ({}, {}) has no tile labelled {}", pos.x, pos.y,
                                  static_cast<std::uint32_t>(power->label)));
    }
    // The switch flips the exit, so the answer is the exit's state after the flip.
    const bool target_is_exit = std::holds_alternative<tile_kind::Exit>(target->variant);
    // A target that is no exit answers 1 whether powered or not.
    use.answer.result = target_is_exit && stage.is_powered(target->pos.x, target->pos.y) ? 0 : 1;
    use.delay = delay::UsePowerSwitch{};
    use.toggled = power->label;
    use.extra = k_use_power_switch_cost;
  } else if (const auto* tile_id = std::get_if<usable::TileId>(&kind->usable)) {
    // The map is keyed by position, so the label needs a scan; if tiles share it, the first in map
    // order is taken.
    const auto labelled = std::ranges::find_if(
        *stage.tiles, [&](const auto& entry) { return entry.second.label == tile_id->label; });
    if (labelled == stage.tiles->end()) {
      platform::fatal("no tile with Usable::TileId label");
    }
    use.answer = location_result(stage, labelled->first);
    use.delay = delay::UseTileId{};
    use.extra = k_use_tile_id_cost;
  } else {
    const auto& store = std::get<usable::Direction>(kind->usable);
    const auto used = stage.used_directions.find(pos);
    // The count of values already read is the index of the next: no entry means 0, and a count of
    // 1 selects the second value. The count grows when the reported use is applied, not here.
    const std::uint64_t index = used == stage.used_directions.end() ? 0 : used->second;
    if (index >= store.directions.size()) {
      // A store that is used up acts like a plain tile: with 2 values and 2 reads, index 2 answers
      // 0 and reports no further use.
      return use;
    }
    use.answer.result = k_direction_answers[static_cast<std::size_t>(store.directions[index])];
    use.answer.flag = k_flag_direction;
    use.delay = delay::UseDirection{};
    use.extra = k_use_direction_cost;
    use.direction_used = pos;
  }
  return use;
}

ApiProcess plain_call(const robo_api::Api& api, std::uint64_t delay, CallResult answer) {
  ApiProcess call;
  call.api = api;
  call.result = answer.result;
  call.flag = answer.flag;
  call.delay = delay;
  call.failure = std::move(answer.failure);
  return call;
}

ApiProcess transmit_call(const robo_api::Api& api, std::span<const kestrel::Value> args,
                         std::uint64_t price) {
  const kestrel::Value subject = argument(args, 0, api);
  const kestrel::Value data = argument(args, 1, api);
  ApiProcess call = plain_call(api, price, {});
  // The value is fixed as the call starts; report_finished_call sends it on when the call has
  // ended.
  call.associated = transmission::Transmission{subject.number, data};
  return call;
}

ApiProcess receive_call(const robo_api::Api& api, std::span<const kestrel::Value> args,
                        std::uint64_t price, const TransmissionQueues& queues) {
  const std::int32_t subject = argument(args, 0, api).number;
  const auto queue = queues.find(subject);
  // An empty queue counts like a missing one, since reading its front would be undefined.
  const bool received = queue != queues.end() && !queue->second.empty();
  CallResult answer{k_nothing_received, k_flag_number, std::nullopt};
  if (received) {
    answer.result = queue->second.front().number;
    answer.flag = queue->second.front().flag;
  }
  ApiProcess call = plain_call(api, price, std::move(answer));
  // The value has been read but stays queued; `received` tells report_finished_call whether to
  // have one removed. A value queued while the call runs does not change this answer.
  call.associated = transmission::ReceiveSubject{subject, received};
  return call;
}

unit_event::ApiCallFinished finished_call_answer(const ApiProcess& call) {
  unit_event::ApiCallFinished finished;
  if (call.failure) {
    finished.answer.data = kestrel::ExternalCallAnswer::Error{*call.failure};
  } else {
    finished.answer.data = kestrel::ExternalCallAnswer::Number{call.result, call.flag};
  }
  if (const auto* receive = std::get_if<transmission::ReceiveSubject>(&call.associated)) {
    // This text is built here, so the label must own it. The signature below is borrowed, and its
    // text must outlive the label.
    finished.label = CallLabel::owned(fmt::format("receive({})", receive->subject));
  } else if (call.api.signature.ends_with("()")) {
    finished.label = CallLabel::signature(call.api.signature);
  }
  return finished;
}

unit_event::ApiCallFinished move_answer() {
  return {kestrel::ExternalCallAnswer{kestrel::ExternalCallAnswer::Number{0, k_flag_number}}, {}};
}

}  // namespace tessarine::compute::world
