// The scores of the run in progress, kept apart from the world so that the game state's
// statistics face can hold them without the world's header. Any thread: a plain value.
#pragma once

#include <cstdint>

namespace tessarine::compute::world {

// The scores of the run in progress, as the information panel shows them.
struct RunScores {
  std::uint64_t time_units = 0;
  std::uint64_t solution_size = 0;
  std::uint64_t run_size = 0;
  friend bool operator==(const RunScores&, const RunScores&) = default;
};

}  // namespace tessarine::compute::world
