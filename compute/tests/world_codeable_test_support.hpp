// Building blocks for turn-by-turn tests of the robot and the probe: shared stages from their
// text, priced calls, and drivers that play turns at a fixed number of time units per turn.
// Test thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/fatal.hpp"
#include "tessarine_compute/world/codeable/probe.hpp"
#include "tessarine_compute/world/codeable/robot.hpp"
#include "tessarine_compute/world/external_call.hpp"
#include "world/codeable/probe_turn.hpp"
#include "world/codeable/robot_turn.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::world {

// Usable tiles around the start (0, -1): a switch (-1, 1) for the open exit (1, 1), a direction
// store (Up, Left) at (-1, 0), a location store (1, 0) for the tile labelled b at (-1, -1), and
// a switch (1, -1) whose label no tile carries.
inline constexpr std::string_view k_usable_grid = "p1a n xa\n\u21E1\u21E0 n kb\nnb s p0c";

// The stage of `text`, shared as units hold it.
inline SharedStage shared_stage(std::string_view text) {
  return std::make_shared<const LevelStage>(stage_from_text(text));
}

// The game function of a signature; an unknown one fails the test.
inline robo_api::Api game_function(std::string_view signature) {
  auto api = robo_api::api_by_signature_text(signature);
  EXPECT_TRUE(api.has_value()) << signature;
  return api.value_or(robo_api::all_apis().front());
}

// One piece of a call: `next_step` more time units after `partial` already granted.
inline PricedExternalCall piece(std::string_view signature, std::uint64_t next_step,
                                std::uint64_t partial = 0, std::vector<kestrel::Value> args = {}) {
  PricedExternalCall call;
  call.api = game_function(signature);
  call.args = std::move(args);
  call.partial = partial;
  call.next_step = next_step;
  call.cost = partial + next_step;
  return call;
}

// The first piece of a call granted the robot's whole price.
inline PricedExternalCall robot_call(std::string_view signature,
                                     std::vector<kestrel::Value> args = {}) {
  const robo_api::Api api = game_function(signature);
  return piece(signature, robot_price(api), 0, std::move(args));
}

// The first piece of a call granted the probe's whole price.
inline PricedExternalCall probe_call(std::string_view signature,
                                     std::vector<kestrel::Value> args = {}) {
  const robo_api::Api api = game_function(signature);
  return piece(signature, probe_price(api), 0, std::move(args));
}

// The fatal message of `action`, or a test failure when it does not fail.
template <class Action>
std::string fatal_message(Action action) {
  try {
    action();
  } catch (const platform::FatalError& error) {
    return error.failure().message;
  }
  ADD_FAILURE() << "no failure";
  return {};
}

// Positions equal up to the rounding of a few single-precision steps.
inline void expect_near(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5);
  EXPECT_NEAR(actual.y, expected.y, 1e-5);
}

// Answers as units give them.
inline kestrel::ExternalCallAnswer ok(std::int32_t number, std::uint8_t flag = k_flag_number) {
  return {kestrel::ExternalCallAnswer::Number{number, flag}};
}
inline kestrel::ExternalCallAnswer failed(std::string text) {
  return {kestrel::ExternalCallAnswer::Error{std::move(text)}};
}

// The answer among a turn's events, if there is one.
template <class Events>
const unit_event::ApiCallFinished* answer_in(const Events& events) {
  for (const auto& event : events) {
    if (const auto* finished = std::get_if<unit_event::ApiCallFinished>(&event)) {
      return finished;
    }
  }
  return nullptr;
}

// A unit's events of a turn, copied out of their inline set.
template <class Events>
auto event_list(const Events& events) {
  return std::vector(events.begin(), events.end());
}

// Where the robot stands on a tile facing `facing`, on a stage at the origin.
inline Vec2 pose_at(GridPos pos, Facing facing) {
  return robot_pose(pos, facing, Vec2{});
}

// A call's answer and how many turns it took.
template <class Event>
struct Answered {
  std::optional<unit_event::ApiCallFinished> answer;
  std::size_t turns = 0;
  std::vector<Event> events;  // every event up to and including the answer's turn
};

// Plays one unit's turns at a fixed number of time units per turn.
template <class Unit, class Event>
class UnitDriver {
 public:
  Unit unit;
  TransmissionQueues queues;
  double units_per_turn = 1.0;  // below 1000, so each turn advances by a whole number

  explicit UnitDriver(Unit start) : unit(std::move(start)) {}
  virtual ~UnitDriver() = default;

  // One turn, with the call handed over in it.
  virtual std::vector<Event> turn(std::optional<PricedExternalCall> call = std::nullopt) = 0;

  // Hands `call` over and plays turns until some turn answers, at most `limit` turns.
  Answered<Event> play(std::optional<PricedExternalCall> call, std::size_t limit = 100000) {
    Answered<Event> result;
    for (std::size_t i = 0; i < limit; ++i) {
      const std::vector<Event> events = turn(i == 0 ? std::move(call) : std::nullopt);
      ++result.turns;
      result.events.insert(result.events.end(), events.begin(), events.end());
      for (const Event& event : events) {
        if (const auto* finished = std::get_if<unit_event::ApiCallFinished>(&event)) {
          result.answer = *finished;
          return result;
        }
      }
    }
    return result;
  }

  // Plays `count` turns without a call; their events.
  std::vector<Event> idle(std::size_t count) {
    std::vector<Event> all;
    for (std::size_t i = 0; i < count; ++i) {
      const std::vector<Event> events = turn();
      all.insert(all.end(), events.begin(), events.end());
    }
    return all;
  }
};

// Applies the stage changes a unit reported, as the world step does, to a private copy of the
// stage that the unit then holds.
template <class Event>
void apply_stage_events(SharedStage& level, const std::vector<Event>& events) {
  auto stage = std::make_shared<LevelStage>(*level);
  for (const Event& event : events) {
    std::visit(
        [&](const auto& payload) {
          using Kind = std::decay_t<decltype(payload)>;
          if constexpr (std::is_same_v<Kind, unit_event::DirectionStoreUsed>) {
            ++stage->used_directions[payload.pos];
          } else if constexpr (std::is_same_v<Kind, unit_event::PowerToggled>) {
            if (stage->power_toggles.erase(payload.label) == 0) {
              stage->power_toggles.insert(payload.label);
            }
          } else if constexpr (std::is_same_v<Kind, unit_event::StageOutcome>) {
            stage->outcome = payload.outcome;
          }
        },
        event);
  }
  level = std::move(stage);
}

// The robot with its teleport animation already over, at speed 1.
class RobotDriver : public UnitDriver<Bot, RobotEvent> {
 public:
  std::uint8_t speed = 1;
  bool stop = false;

  explicit RobotDriver(std::string_view stage_text) : RobotDriver(shared_stage(stage_text)) {}
  explicit RobotDriver(SharedStage stage) : UnitDriver(Bot::create(std::move(stage))) {
    unit.teleport.reset();
  }

  std::vector<RobotEvent> turn(std::optional<PricedExternalCall> call = std::nullopt) override {
    return event_list(robot_external_call(unit, units_per_turn / 1000.0, speed,
                                          call ? &*call : nullptr, stop, queues));
  }
};

// The probe on the start of a stage.
class ProbeDriver : public UnitDriver<Probe, ProbeEvent> {
 public:
  explicit ProbeDriver(std::string_view stage_text)
      : UnitDriver(Probe::create(shared_stage(stage_text))) {}

  std::vector<ProbeEvent> turn(std::optional<PricedExternalCall> call = std::nullopt) override {
    return event_list(
        probe_external_call(unit, units_per_turn / 1000.0, call ? &*call : nullptr, queues));
  }
};

}  // namespace tessarine::compute::world
