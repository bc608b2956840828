// Helpers of the tests that play the embedded levels through the turn update: the kept reference
// program of a level, and a game on a fresh profile past its title screen and map, whose world
// plays its fastest. Test thread.
#pragma once

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "test_support.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::test_support {

// How long a play may take before the test gives up: far beyond any run of these programs.
inline constexpr auto k_play_patience = std::chrono::seconds(30);
// The world time of one turn and the real pause after it, which lets the programs answer.
inline constexpr double k_turn_seconds = 0.01;
inline constexpr auto k_turn_gap = std::chrono::microseconds(200);

// The kept reference program of a level's robot, line by line; empty when there is none.
inline std::vector<std::string> reference_robot_program(std::string_view level) {
  std::ifstream file(std::string(TESSARINE_SOLUTIONS_DIR) + "/" + std::string(level) + "/robot.k");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// Calls `turn` with a real pause after each until `done` holds; false when the patience ran out
// first.
template <typename Turn, typename Done>
bool turn_until(Turn turn, Done done) {
  return platform::test_support::step_until(turn, done, k_play_patience, k_turn_gap);
}

// Puts the embedded levels and a fresh profile into `state` at `now`: the world at its fastest
// (a play takes few turns), the player past the title screen and off the map on the first level.
inline void start_fresh_profile(State& state, double now) {
  auto levels = world::parse_levels(world::embedded_level_document());
  if (!levels) throw std::runtime_error(levels.error().message);
  state.world->set_levels(std::move(*levels), state.width, state.height);
  progress::Profiles settings;
  settings.profiles.push_back(progress::Progress::create());
  settings.profiles.back().preferred_world_speed = world::k_max_world_speed;
  settings.profiles.back().viewing_facility = false;
  state.profiles = compute::common::ComputeOnlyBoxed<progress::Profiles>(std::move(settings));
  state.switch_level(now);
  state.title->showing = false;
}

}  // namespace tessarine::compute::test_support
