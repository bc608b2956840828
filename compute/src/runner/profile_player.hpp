// Plays the embedded levels on a fresh profile the way a player solves them: the kept programs
// are typed into the editor panel and run through the turn update, and every unlock notice the
// levels bring is acknowledged with the key a player presses, through the keyboard handler. The
// profile it builds is the one such a player would have. Used by solved-profile and its test, on
// the calling thread, with the programs' runtime threads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "input/keyboard_input.hpp"
#include "loop/editor_runs.hpp"
#include "loop/state_update.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute_common/clipboard.hpp"

namespace tessarine::compute::runner {

// The game on a fresh profile past its title screen, off the map, its world at its fastest.
class ProfilePlayer {
 public:
  ProfilePlayer();
  ~ProfilePlayer();
  ProfilePlayer(const ProfilePlayer&) = delete;
  ProfilePlayer& operator=(const ProfilePlayer&) = delete;

  // The ids of the first `count` levels in document order.
  [[nodiscard]] std::vector<std::string> first_levels(std::size_t count) const;

  // Opens `level`, reads its opening notices, types the kept programs of `solutions` (one folder
  // per level id with "robot.k", and "probe.k" for a probe) and runs them until the level is
  // solved, then reads the notices its completion brings; false when it was not solved, or a
  // notice not read, in time.
  bool solve(const std::string& level, const std::filesystem::path& solutions);

  [[nodiscard]] const progress::Progress& profile() const { return state_.current_profile(); }

 private:
  // One turn of the game, `seconds` long.
  void turn(double seconds);
  // Acknowledges the shown notices one by one with Return, each once it may be dismissed,
  // until none is shown; false when they did not end in time.
  bool read_notices();
  // Return pressed and released through the keyboard handler.
  void press_return();

  world::Now now_;
  State state_;
  std::unique_ptr<loop::PanelRuns> runs_;
  loop::TurnLinks links_;
  input::HeldKeys held_;
  compute::common::MemoryClipboard clipboard_;
};

}  // namespace tessarine::compute::runner
