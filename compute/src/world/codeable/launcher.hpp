// Launchers: the robot's charge on a launcher, the throw once the charge passes the threshold,
// the flight, the landing and the move or call the throw interrupted. Two steps of the robot's
// turn. Compute thread.
//
// A launcher throws the robot two rows north, or three columns east or west and one row south;
// the flight lasts 1000 time units and keeps the robot's place inside its tile:
//
//   North       600 sine out to L + (0, 0.415), 400 sine in to L
//   SouthEast   500 to L + (-0.635, 0.83), 250 to L + (-0.254, 0.415), 250 to L
//   SouthWest   500 to L + (0.635, 0.83), 250 to L + (0.254, 0.415), 250 to L
#pragma once

#include <optional>

#include "tessarine_compute/world/codeable/robot.hpp"
#include "tessarine_compute/world/external_call.hpp"
#include "world/codeable/unit.hpp"

namespace tessarine::compute::world {

// The grid position a launcher at `pos` throws the robot to.
[[nodiscard]] GridPos landing_position(GridPos pos, DownTileSide side);

// Tests the charge of a robot on a launcher as it will be after `units` more time units of its
// current activity, and throws the robot once the charge passes the threshold: the interrupted
// activity becomes a flight, and the extra cost of the throw is returned.
[[nodiscard]] std::optional<unit_event::ExtraCost> launch_if_charged(Bot& bot, double units);

// Counts the previous call on the launcher as charge and makes the given call the pending one;
// only the first piece of a call counts.
void book_launcher_charge(Bot& bot, const PricedExternalCall& call);

}  // namespace tessarine::compute::world
