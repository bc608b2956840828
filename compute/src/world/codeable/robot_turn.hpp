// The robot's turn: once per world step it advances the robot's motion and call in progress,
// lets it fall, leave through an exit or be thrown by a launcher, starts serving the call the
// world step hands it, and reports what the world must learn as robot events. The robot never
// answers a program or changes the stage or the queues itself: the world step applies the
// events. Compute thread.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "tessarine_compute/world/codeable/robot.hpp"
#include "tessarine_compute/world/external_call.hpp"
#include "world/codeable/unit.hpp"

namespace tessarine::compute::world {

// What one robot turn reports. ORDER: the kinds as the world step knows them by number.
using RobotEvent = std::variant<unit_event::ApiCallFinished, unit_event::StageOutcome,
                                unit_event::ExtraCost, unit_event::Transmit, unit_event::Receive,
                                unit_event::DirectionStoreUsed, unit_event::PowerToggled>;

// The events of one robot turn, in order, without repeats.
using RobotEvents = UnitEvents<RobotEvent>;

// Plays one turn of the robot: `dt` real seconds at world speed index `speed` (0 to 5), with
// the priced call the world step hands it this turn (null for none). `stop` makes an undecided
// stage end as stopped unless the robot has reached an open exit or fallen; `queues` are the values
// transmitted to the robot, read and never changed. Protocol violations of the world step
// (a call arriving while the previous one finishes, a call for a busy robot, a function the
// robot does not have) are broken invariants.
[[nodiscard]] RobotEvents robot_external_call(Bot& bot, double dt, std::uint8_t speed,
                                              const PricedExternalCall* call, bool stop,
                                              const TransmissionQueues& queues);

}  // namespace tessarine::compute::world
