// The world step: once per compute turn it reveals unlock entries, prices a barrier handed over
// by the editor, plays the robot's and the probe's turns with their calls, moves transmitted
// values between them, and derives stage and level results and button presses. Compute thread.
#include <fmt/format.h>

#include <utility>
#include <variant>

#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/world/world.hpp"
#include "world/codeable/probe_turn.hpp"
#include "world/codeable/robot_turn.hpp"

namespace tessarine::compute::world {

namespace {

using robo_api::CodeableKind;

constexpr std::string_view k_log_target = "tessarine_compute::world";

// Whether `stage` is one of the level's normal stages (by identity, not by layout).
bool is_normal_stage(const Level& level, const SharedStage& stage) {
  for (const SharedStage& normal : level.stages) {
    if (normal == stage) {
      return true;
    }
  }
  return false;
}

// Reveals one more unlock entry, pre-scan entries first.
void reveal_scan(Level& level, WorldEvents& out) {
  const bool met = !level.requirement.has_value();
  const std::size_t pre_limit = met ? level.pre_scan_unlocks->size() : level.total_pre_scans;
  const std::size_t limit = met ? level.unlocks->size() : level.total_scans;
  if (level.pre_scans_read < pre_limit) {
    ++level.pre_scans_read;
    out.insert(world_event::ScanRevealed{.pre_scan = true,
                                         .list = level.pre_scan_unlocks,
                                         .read = level.pre_scans_read,
                                         .total = level.total_pre_scans});
  } else if (level.scans_read < limit) {
    ++level.scans_read;
    out.insert(world_event::ScanRevealed{.pre_scan = false,
                                         .list = level.unlocks,
                                         .read = level.scans_read,
                                         .total = level.total_scans});
  }
}

// Consumes the oldest value queued under `subject`. A receive that finds nothing while the
// level is still being decided cannot happen in a sound turn; it is logged and ignored rather
// than ending the game. Once a stage has an outcome the queues were emptied on purpose.
void consume(TransmissionQueues& queues, std::int32_t subject, const Level& level,
             CodeableKind kind) {
  const auto queue = queues.find(subject);
  if (queue != queues.end() && !queue->second.empty()) {
    queue->second.pop_front();
    return;
  }
  if (level_outcome(level) == AggregateOutcome::Undecided) {
    platform::logger(k_log_target)
        ->error("nothing to receive: {} consumed subject {} on level {}", kind, subject,
                level.id.view());
  }
}

// The step of the barrier an extra cost refers to; none priced yet is a broken invariant.
std::uint64_t priced_step(const std::optional<std::uint64_t>& next_step) {
  if (!next_step) {
    platform::fatal("an extra cost was reported as fitting before any barrier was priced");
  }
  return *next_step;
}

// What one unit's events of a turn change besides the unit itself.
struct UnitTurn {
  CodeableKind kind;
  Level& level;
  TransmissionQueues& inbox;  // what the unit receives from
  ExtraDelays& extra_delays;
  const std::optional<std::uint64_t>& next_step;
  WorldEvents& out;
};

// Applies an event that robot and probe both have; false for one only the robot or only the
// probe has, which the caller handles.
template <typename Event>
bool apply_shared_unit_event(const Event& event, const UnitTurn& turn) {
  if (const auto* finished = std::get_if<unit_event::ApiCallFinished>(&event)) {
    turn.out.insert(world_event::CallFinished{turn.kind, finished->answer, finished->label});
    turn.extra_delays.erase(turn.kind);
  } else if (const auto* extra = std::get_if<unit_event::ExtraCost>(&event)) {
    turn.extra_delays[turn.kind] = extra->amount;
    if (extra->fits) {
      turn.out.insert(world_event::CallProgress{turn.kind, priced_step(turn.next_step)});
    }
  } else if (const auto* receive = std::get_if<unit_event::Receive>(&event)) {
    consume(turn.inbox, receive->subject, turn.level, turn.kind);
  } else if (const auto* used = std::get_if<unit_event::DirectionStoreUsed>(&event)) {
    turn.level.count_direction_use(used->pos.x, used->pos.y);
  } else if (const auto* toggled = std::get_if<unit_event::PowerToggled>(&event)) {
    turn.level.toggle_power_switch(toggled->label);
  } else {
    return false;
  }
  return true;
}

}  // namespace

WorldEvents World::step(double dt, const std::optional<ExternalCallBarrier>& barrier,
                        StopStage stop, ScanTick scan_tick) {
  return step(dt, barrier ? &*barrier : nullptr, stop, scan_tick);
}

WorldEvents World::step(double dt, const ExternalCallBarrier* barrier, StopStage stop,
                        ScanTick scan_tick) {
  WorldEvents out;

  // Current level and unlock reveal.
  if (current_level >= levels.size()) {
    current_level = 0;
  } else if (scan_tick == ScanTick::Yes) {
    reveal_scan(levels[current_level], out);
  }

  // Pricing.
  const PricedExternalCall* robot_call = nullptr;
  const PricedExternalCall* probe_call = nullptr;
  if (barrier != nullptr) {
    price_barrier(*barrier, extra_delays, priced_calls);
    for (const auto& [kind, call] : priced_calls.calls) {
      if (call.partial + priced_calls.next_step < call.cost) {
        out.insert(world_event::CallProgress{kind, priced_calls.next_step});
      }
      (kind == CodeableKind::Robot ? robot_call : probe_call) = &call;
    }
    current_next_step = priced_calls.next_step;
  }

  Level& level = current();
  const std::uint8_t speed_now =
      is_normal_stage(level, level.bot.level) ? speed : k_max_world_speed;

  // The robot.
  const RobotEvents robot_events = robot_external_call(level.bot, dt, speed_now, robot_call,
                                                       stop == StopStage::Yes, robot_inbox);
  const UnitTurn robot_turn{CodeableKind::Robot, level, robot_inbox, extra_delays,
                            current_next_step,   out};
  for (const RobotEvent& event : robot_events) {
    if (apply_shared_unit_event(event, robot_turn)) continue;
    if (const auto* outcome = std::get_if<unit_event::StageOutcome>(&event)) {
      level.set_stage_outcome(outcome->outcome);
      out.insert(world_event::StageOutcome{outcome->outcome});
    }
  }

  // The probe, which waits while the robot arrives or leaves.
  if (level.probe) {
    const double probe_dt = level.bot.teleport ? 0.0 : dt * k_world_speeds.at(speed_now).factor;
    const ProbeEvents probe_events =
        probe_external_call(*level.probe, probe_dt, probe_call, probe_inbox);
    const UnitTurn probe_turn{CodeableKind::Probe, level, probe_inbox, extra_delays,
                              current_next_step,   out};
    for (const ProbeEvent& event : probe_events) {
      if (apply_shared_unit_event(event, probe_turn)) continue;
      if (const auto* sent = std::get_if<unit_event::Transmit>(&event)) {
        robot_inbox[sent->subject].push_back(sent->data);
      }
    }
  } else if (probe_call != nullptr) {
    platform::fatal(fmt::format("level {} has no probe for the call {}", level.id.view(),
                                to_string(*probe_call)));
  }

  // The robot's transmissions of this turn reach the probe only after the probe's turn.
  for (const RobotEvent& event : robot_events) {
    if (const auto* sent = std::get_if<unit_event::Transmit>(&event)) {
      probe_inbox[sent->subject].push_back(sent->data);
    }
  }

  // Level results, from the first outcome of the turn.
  for (const WorldEvent& event : out) {
    const auto* outcome = std::get_if<world_event::StageOutcome>(&event);
    if (outcome == nullptr) {
      continue;
    }
    for (auto& [subject, queue] : probe_inbox) queue.clear();
    for (auto& [subject, queue] : robot_inbox) queue.clear();
    if (outcome->outcome == StageOutcome::Success) {
      const bool dark = !is_normal_stage(level, level.bot.level);
      const bool first = !level.succeeded;
      if (level.check_stage_exit() == StageExit::LevelDone) {
        out.insert(world_event::LevelSolved{first});
      } else {
        out.insert(world_event::StageSolved{dark});
      }
    } else {
      stopped_reset_button.hidden = false;
      if (level.cheesed && !level.requirement) {
        out.insert(world_event::ShowUnlocks{});
      }
    }
    break;
  }

  // Presses.
  std::optional<std::size_t> pressed;
  for (std::size_t i = 0; i < variant_select.buttons.size(); ++i) {
    if (variant_select.buttons[i].take_click()) {
      pressed = i;
    }
  }
  if (pressed) {
    out.insert(world_event::FocusStage{*pressed});
  }
  if (stopped_reset_button.take_click() && !stopped_reset_button.hidden) {
    out.insert(world_event::ResetPressed{});
  }
  if (exit_level_button.take_click() && !exit_level_button.hidden) {
    out.insert(world_event::ExitPressed{});
  }

  // A level solved without its syntax requirement offers the reset button again.
  if (stopped_reset_button.hidden && level.requirement &&
      aggregate_outcome(level.stages) == AggregateOutcome::Success &&
      aggregate_outcome(level.dark_stages) == AggregateOutcome::Success) {
    stopped_reset_button.hidden = false;
  }
  return out;
}

}  // namespace tessarine::compute::world
