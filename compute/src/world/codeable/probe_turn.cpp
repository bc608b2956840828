// The probe's turn and the game functions it serves. Compute thread.
#include "world/codeable/probe_turn.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "platform/fatal.hpp"

namespace tessarine::compute::world {

namespace {

// The probe's game functions.
enum class ProbeFunction : std::uint8_t { Forward, Left, Scan, Location, Use, Transmit, Receive };

ProbeFunction probe_function(const robo_api::Api& api) {
  // The table is built once, on the first call. Its keys are full signatures, argument part
  // included, so they must match the text of the function table exactly.
  static const auto k_rows = function_rows<ProbeFunction>({
      {"probo_forward()", ProbeFunction::Forward},
      {"probo_left()", ProbeFunction::Left},
      {"probo_scan()", ProbeFunction::Scan},
      {"probo_location()", ProbeFunction::Location},
      {"probo_use()", ProbeFunction::Use},
      {"transmit(vv)", ProbeFunction::Transmit},
      {"receive(v)", ProbeFunction::Receive},
  });
  return function_of(k_rows, api, "Unknown probe api");
}

// A move of the probe: one straight leg of the function's price.
MoveChain probe_move(const Probe& probe, MoveReason reason, Vec2 destination,
                     const PricedExternalCall& call) {
  MoveChain chain;
  chain.reason = reason;
  chain.start = probe.pos;
  chain.moves.push_back(Move{destination, probe_price(call.api)});
  // Makes probe_external_call report an answer once the chain ends.
  chain.has_api_output = true;
  // Only the first grant; later pieces of the same call add to it.
  chain.max_time_use = call.next_step;
  return chain;
}

// Starts a call of the probe; the probe flies, so moves look at no tile.
void start_call(Probe& probe, const PricedExternalCall& call, const TransmissionQueues& inbox,
                ProbeEvents& events) {
  const LevelStage& stage = *probe.level;
  const ProbeFunction function = probe_function(call.api);
  if (function == ProbeFunction::Forward) {
    if (stage.tiles->empty()) {
      platform::fatal("the probe moved forward on a stage without tiles");
    }
    const GridPos destination = step_across(probe.tile_key, probe.facing);
    const Facing new_facing = turned_right(probe.facing);
    const Vec2 offset = stage_level_offset(stage);
    // The height offset follows the new facing because the probe arrives already turned; the old
    // facing would give the offset of the tile it leaves.
    const Vec2 point{
        offset.x + static_cast<float>(destination.x) * k_tile_width,
        offset.y + static_cast<float>(destination.y) * k_tile_height + probe_y_offset(new_facing)};
    // The chain records the current place as its start. Tile and facing switch to the destination
    // at once, while the drawn place follows over the next turns, so during a move tile_key
    // already names the target.
    probe.moves = probe_move(probe, MoveReason::ApiCallForward, point, call);
    probe.tile_key = destination;
    probe.facing = new_facing;
    return;
  }
  if (function == ProbeFunction::Left) {
    // The leg ends where it starts, so the turn costs its price in time without shifting the
    // probe.
    probe.moves = probe_move(probe, MoveReason::ApiCallLeft, probe.pos, call);
    probe.facing = turned_left(probe.facing);
    return;
  }

  const std::uint64_t price = probe_price(call.api);
  ApiProcess started;
  switch (function) {
    case ProbeFunction::Scan:
      started = plain_call(call.api, price, {scan_code(stage, probe.tile_key), k_flag_number, {}});
      break;
    case ProbeFunction::Location:
      started = plain_call(call.api, price, location_result(stage, probe.tile_key));
      break;
    case ProbeFunction::Use: {
      TileUse use = use_tile(stage, probe.tile_key);
      if (use.delay) {
        probe.environmental_delays.push_back(*use.delay);
      }
      // The flag compares only the base price with the first grant: at a price of 30, a grant of
      // 20 gives false and a grant of 30 gives true. The tile's extra cost lengthens the call
      // below but does not enter this test. The report must come before the answer is moved out of
      // the use.
      report_tile_use(use, price <= call.next_step, events);
      started = plain_call(call.api, price + use.extra, std::move(use.answer));
      break;
    }
    case ProbeFunction::Transmit:
      started = transmit_call(call.api, call.args, price);
      break;
    case ProbeFunction::Receive:
      started = receive_call(call.api, call.args, price, inbox);
      break;
    // Both moves returned above; the cases only keep the switch complete.
    case ProbeFunction::Forward:
    case ProbeFunction::Left:
      break;
  }
  started.max_time_use = call.next_step;
  probe.api_process = std::move(started);
}

}  // namespace

ProbeEvents probe_external_call(Probe& probe, double dt, const PricedExternalCall* call,
                                const TransmissionQueues& inbox) {
  ProbeEvents events;
  const double units = k_time_units_per_second * dt;

  if (probe.moves && advance_chain(*probe.moves, units, probe.pos)) {
    const bool answers = probe.moves->has_api_output;
    probe.moves.reset();
    if (answers) {
      events.insert(move_answer());
    }
  }

  // A call advances only while no move is under way. Starting either one requires that both are
  // empty, so the two never run together.
  if (!probe.moves && probe.api_process && advance_call(*probe.api_process, units)) {
    const ApiProcess finished = std::move(*probe.api_process);
    // The slot is emptied before the report, so the finished call cannot be advanced or extended
    // again.
    probe.api_process.reset();
    report_finished_call(finished, events);
    if (call) {
      platform::fatal(fmt::format("overlapping external_call before returning ApiCallFinished: {}",
                                  to_string(*call)));
    }
  }

  if (call) {
    // Also catches a move that ended this turn, which the check above does not see.
    if (events.holds<unit_event::ApiCallFinished>()) {
      platform::fatal(
          fmt::format("api-call-finished at the same time as external call {}", to_string(*call)));
    }
    // A further piece of the call in progress only extends its grant.
    if (probe.api_process) {
      // The new piece's arguments are not read: a first grant of 20 and a further piece of 20
      // simply give 40.
      probe.api_process->max_time_use += call->next_step;
    } else if (probe.moves) {
      probe.moves->max_time_use += call->next_step;
    } else {
      // Starting comes after the advance, so a new call gets none of this turn's time and first
      // progresses on the next turn.
      start_call(probe, *call, inbox, events);
    }
  }
  return events;
}

}  // namespace tessarine::compute::world
