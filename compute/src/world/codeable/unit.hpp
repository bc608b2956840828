// What the robot and the probe share in their turns: grid and world geometry, the time model
// that plays move chains and calls within their grants, the events a turn reports, and the
// game functions both units serve the same way (scan codes, tile use, location numbers,
// transmissions) and the lookup of each unit's functions by their table entry. Compute thread.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "kestrel_lang/run_protocol.hpp"
#include "limits.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/world/codeable/robot.hpp"
#include "tessarine_compute/world/event_set.hpp"
#include "tessarine_compute/world/external_call.hpp"
#include "tessarine_compute/world/level_stage.hpp"

namespace tessarine::compute::world {

// What `receive(v)` answers when nothing is queued under its subject.
inline constexpr std::int32_t k_nothing_received = -20000;

// What a unit's turn reports to the world step; each kind is applied by the step.
namespace unit_event {
// The unit's pending call has finished with this answer.
struct ApiCallFinished {
  kestrel::ExternalCallAnswer answer{kestrel::ExternalCallAnswer::Number{}};
  CallLabel label;
  friend bool operator==(const ApiCallFinished&, const ApiCallFinished&) = default;
};
// The robot's stage ended with this outcome.
struct StageOutcome {
  world::StageOutcome outcome = world::StageOutcome::Success;
  friend bool operator==(const StageOutcome&, const StageOutcome&) = default;
};
// The unit's current call costs `amount` beyond its price; `fits` says whether the activity
// concerned was within the time granted to it so far.
struct ExtraCost {
  bool fits = false;
  std::uint64_t amount = 0;
  friend bool operator==(const ExtraCost&, const ExtraCost&) = default;
};
// Queue `data` under `subject` for the other unit.
struct Transmit {
  std::int32_t subject = 0;
  kestrel::Value data;
  friend bool operator==(const Transmit&, const Transmit&) = default;
};
// Remove the oldest value queued for this unit under `subject`.
struct Receive {
  std::int32_t subject = 0;
  friend bool operator==(const Receive&, const Receive&) = default;
};
// One more value of the direction store at `pos` has been read.
struct DirectionStoreUsed {
  GridPos pos;
  friend bool operator==(const DirectionStoreUsed&, const DirectionStoreUsed&) = default;
};
// The power switch with this label was flipped.
struct PowerToggled {
  char32_t label = 0;
  friend bool operator==(const PowerToggled&, const PowerToggled&) = default;
};
}  // namespace unit_event

// The events of one unit's turn, in order, without repeats.
template <class Event>
using UnitEvents = EventSet<Event, k_max_unit_events_per_turn>;

// Geometry.

// The world origin of a grid position: the centre of the bottom of its tile's box.
[[nodiscard]] Vec2 tile_origin(GridPos pos, Vec2 level_offset);
// The offset the stage's tiles share (that of the first tile), or (0, 0) without tiles.
[[nodiscard]] Vec2 stage_level_offset(const LevelStage& stage);
// The neighbour across the side `facing` looks at.
[[nodiscard]] GridPos step_across(GridPos pos, Facing facing);
// The facing after a forward move: the unit veers right.
[[nodiscard]] Facing turned_right(Facing facing);
// The facing after a left turn: the next side counter-clockwise.
[[nodiscard]] Facing turned_left(Facing facing);
// Where the robot stands on a tile when it faces `facing`.
[[nodiscard]] Vec2 robot_pose(GridPos pos, Facing facing, Vec2 level_offset);
// The centre of a tile.
[[nodiscard]] Vec2 tile_centre(const TriangleTile& tile);
// The tile at a grid position, if the stage has one.
[[nodiscard]] const TriangleTile* tile_at(const LevelStage& stage, GridPos pos);
// Whether a tile is an exit that is open now.
[[nodiscard]] bool is_powered_exit(const LevelStage& stage, const TriangleTile& tile);
// Whether a tile has no floor.
[[nodiscard]] bool is_absent(const TriangleTile& tile);

// Time model.

// The duration of a chain: the sum of its move times.
[[nodiscard]] std::uint64_t chain_duration(const MoveChain& chain);
// The whole time units in `units`: rounded down, saturating into the unsigned range.
[[nodiscard]] std::uint64_t whole_units(double units);
// Plays `units` more of a chain within its grant and puts `pos` on its current point; true
// when the chain has ended.
[[nodiscard]] bool advance_chain(MoveChain& chain, double units, Vec2& pos);
// Spends `units` more on a call within its grant; true when the call has ended.
[[nodiscard]] bool advance_call(ApiProcess& call, double units);

// Prices; a function the unit has no price for is a broken invariant.
[[nodiscard]] std::uint64_t robot_price(const robo_api::Api& api);
[[nodiscard]] std::uint64_t probe_price(const robo_api::Api& api);

// Shared game functions.

// The scan code of a grid position: -1 for void or an absent tile, -999 for a tile marked
// unknown, else by kind (1 floor, 2 exit, 3 to 5 launchers, 10 to 12 usable tiles).
[[nodiscard]] std::int32_t scan_code(const LevelStage& stage, GridPos pos);

// A call's result with its flag, or the error it is answered with.
struct CallResult {
  std::int32_t result = 0;
  std::uint8_t flag = k_flag_number;
  std::optional<std::string> failure;
};

// The location number of a grid position with the location flag; when the stage has none
// left, the error the call is answered with.
[[nodiscard]] CallResult location_result(const LevelStage& stage, GridPos pos);

// What using the tile at a position gives and reports.
struct TileUse {
  CallResult answer;
  std::uint64_t extra = 0;  // time units beyond the use price
  std::optional<EnvironmentalDelay> delay;
  std::optional<char32_t> toggled;        // reported before the extra cost
  std::optional<GridPos> direction_used;  // reported after the extra cost
};

// Uses the tile at `pos`: power switches, location and direction stores answer and cost
// extra; any other place answers 0 at no extra cost.
[[nodiscard]] TileUse use_tile(const LevelStage& stage, GridPos pos);

// Reports a tile use in its order: the flipped switch, the extra cost, the store read.
template <class Events>
void report_tile_use(const TileUse& use, bool fits, Events& events) {
  if (use.toggled) {
    events.insert(unit_event::PowerToggled{*use.toggled});
  }
  if (use.extra > 0) {
    events.insert(unit_event::ExtraCost{fits, use.extra});
  }
  if (use.direction_used) {
    events.insert(unit_event::DirectionStoreUsed{*use.direction_used});
  }
}

// How a transmit or receive call starts: its result and its tie to the queues. Missing
// arguments are broken invariants: the language passes every declared argument.
[[nodiscard]] ApiProcess transmit_call(const robo_api::Api& api,
                                       std::span<const kestrel::Value> args, std::uint64_t price);
[[nodiscard]] ApiProcess receive_call(const robo_api::Api& api,
                                      std::span<const kestrel::Value> args, std::uint64_t price,
                                      const TransmissionQueues& queues);

// A call in progress that has neither result nor queue tie yet.
[[nodiscard]] ApiProcess plain_call(const robo_api::Api& api, std::uint64_t delay,
                                    CallResult answer);

// The answer of a finished call with its label: "receive(n)" for a receive, the signature of
// a function without arguments, none otherwise.
[[nodiscard]] unit_event::ApiCallFinished finished_call_answer(const ApiProcess& call);

// Reports a finished call: the transmission it makes or the value it consumes, then its answer.
template <class Events>
void report_finished_call(const ApiProcess& call, Events& events) {
  if (const auto* sent = std::get_if<transmission::Transmission>(&call.associated)) {
    events.insert(unit_event::Transmit{sent->subject, sent->data});
  } else if (const auto* receive = std::get_if<transmission::ReceiveSubject>(&call.associated);
             receive != nullptr && receive->received) {
    events.insert(unit_event::Receive{receive->subject});
  }
  events.insert(finished_call_answer(call));
}

// The answer 0 of a move, without a label.
[[nodiscard]] unit_event::ApiCallFinished move_answer();

// One game function a unit serves: its entry in the function table and the unit's own name of it.
template <class Function>
struct FunctionRow {
  robo_api::Api api;
  Function function;
};

// The rows of the functions `named` by signature text, each found in the function table; a
// signature the table lacks is a broken invariant.
template <class Function, std::size_t N>
[[nodiscard]] std::array<FunctionRow<Function>, N> function_rows(
    const std::pair<std::string_view, Function> (&named)[N]) {
  std::array<FunctionRow<Function>, N> rows{};
  for (std::size_t i = 0; i < N; ++i) {
    auto api = robo_api::api_by_signature_text(named[i].first);
    if (!api) platform::fatal(std::move(api.error()));
    rows[i] = {*api, named[i].second};
  }
  return rows;
}

// The unit's name of the function `api`; a function the unit does not serve is a broken
// invariant (the editor offers only the unit's own functions), reported as `unknown` followed by
// the function's signature.
template <class Function, std::size_t N>
[[nodiscard]] Function function_of(const std::array<FunctionRow<Function>, N>& rows,
                                   const robo_api::Api& api, std::string_view unknown) {
  for (const FunctionRow<Function>& row : rows) {
    if (row.api == api) return row.function;
  }
  platform::fatal(fmt::format("{} {}", unknown, api.signature));
}

}  // namespace tessarine::compute::world
