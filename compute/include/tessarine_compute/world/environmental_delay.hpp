// Delays that the level, not the program, causes a unit: launches and the extra time of using
// tiles. The robot records them during a run; the best scores price them. Plain values.
#pragma once

#include <cstdint>
#include <variant>

namespace tessarine::compute::world {

// The kinds of environmental delay, with what each carries.
namespace delay {
// Time units a launch cut from a call.
struct Launch {
  std::uint64_t amount = 0;
  friend bool operator==(const Launch&, const Launch&) = default;
};
// Using a tile-id tile.
struct UseTileId {
  friend bool operator==(const UseTileId&, const UseTileId&) = default;
};
// Using a direction store.
struct UseDirection {
  friend bool operator==(const UseDirection&, const UseDirection&) = default;
};
// Using a power switch.
struct UsePowerSwitch {
  friend bool operator==(const UsePowerSwitch&, const UsePowerSwitch&) = default;
};
}  // namespace delay

// ORDER: Launch, UseTileId, UseDirection, UsePowerSwitch, as saved statistics store them.
using EnvironmentalDelay =
    std::variant<delay::Launch, delay::UseTileId, delay::UseDirection, delay::UsePowerSwitch>;

}  // namespace tessarine::compute::world
