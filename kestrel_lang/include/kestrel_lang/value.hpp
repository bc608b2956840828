// The values of the kestrel language: a signed 32-bit number and the game's value flag. Plain
// values, used on the runtime thread and in every message to and from the game.
#pragma once

#include <cstdint>

namespace kestrel {

// One value of a program: its number and the flag the game attached to it (0 a plain number,
// 1 a location id, 2 a direction). The interpreter never makes a flag of its own, it only
// carries the game's along.
struct Value {
  std::int32_t number = 0;
  std::uint8_t flag = 0;

  friend bool operator==(const Value&, const Value&) = default;
};

}  // namespace kestrel
