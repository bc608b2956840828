// solved-profile: a developer and test tool that makes a profile in which the first levels of
// the embedded document are solved, the way a player gets one: the kept reference programs are
// typed into the editor panel and run through the turn update, and the profile the game built is
// written to slot 0 of the save folder by the game's own writer. Main thread, with the programs'
// runtime threads.
//
//   solved-profile SOLUTIONS_DIR COUNT
//
// SOLUTIONS_DIR holds one folder per level id with "robot.k" (and "probe.k" where the level has
// a probe). The save folder is the game's: "tessarine" in the user's data folder
// (XDG_DATA_HOME); it is created when missing and its slot 0 is replaced. The settings file is
// left alone: the game starts with its own settings and finds the profile in slot 0.
// Standard output: one line per level, "solved ID", then "written PATH" with the slot file's path
// once it is written. Exit status 0 when every level was solved and
// the save written, 1 when a level was not solved or the save could not be written, 2 for a usage
// error.
#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "loop/editor_runs.hpp"
#include "loop/state_update.hpp"
#include "progress/io.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "world/level_document.hpp"

namespace {

namespace compute = tessarine::compute;
using compute::robo_api::CodeableKind;

constexpr int k_exit_done = 0;
constexpr int k_exit_failed = 1;
constexpr int k_exit_bad_input = 2;

constexpr std::string_view k_usage = "usage: solved-profile SOLUTIONS_DIR COUNT\n";

// The world time of one turn, the real pause after it (which lets the programs answer), and how
// long one level's play may take: far beyond any run of the kept programs.
constexpr double k_turn_seconds = 0.01;
constexpr auto k_turn_gap = std::chrono::microseconds(200);
constexpr auto k_play_patience = std::chrono::seconds(60);

// The window size the profile is played in; nothing saved depends on it.
constexpr std::uint32_t k_width = 1920;
constexpr std::uint32_t k_height = 1080;

// The slot the profile is written to.
constexpr std::uint64_t k_slot = 0;

std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The game on a fresh profile past its title screen, off the map, its world at its fastest.
class Player {
 public:
  Player() {
    auto levels = compute::world::parse_levels(compute::world::embedded_level_document());
    if (!levels) throw std::runtime_error(levels.error().message);
    state_.world->set_levels(std::move(*levels), state_.width, state_.height);
    compute::progress::Profiles settings;
    settings.profiles.push_back(compute::progress::Progress::create());
    settings.profiles.back().preferred_world_speed = compute::world::k_max_world_speed;
    settings.profiles.back().viewing_facility = false;
    state_.profiles =
        compute::common::ComputeOnlyBoxed<compute::progress::Profiles>(std::move(settings));
    state_.switch_level(now_.seconds_since_start);
    state_.title->showing = false;
    runs_ = std::make_unique<compute::loop::PanelRuns>(*state_.editor);
    links_.editor = runs_.get();
  }
  ~Player() { runs_->reset_runs(); }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // The ids of the first `count` levels in document order.
  [[nodiscard]] std::vector<std::string> first_levels(std::size_t count) const {
    std::vector<std::string> ids;
    for (const auto& level : state_.world->levels) {
      if (ids.size() == count) break;
      ids.emplace_back(level.id.view());
    }
    return ids;
  }

  // Opens `level`, types the kept programs and runs them until the level is solved; false when
  // it was not solved in time.
  bool solve(const std::string& level, const std::filesystem::path& solutions) {
    if (state_.level().id.view() != level) {
      state_.current_profile().current_level_id = level;
      state_.switch_level(now_.seconds_since_start);
      state_.title->showing = false;
      // The editor takes the new level's entries in the turn.
      turn();
    }
    compute::codeinput::CodeInputs& panel = state_.code_inputs();
    for (auto& [kind, entry] : panel.entries) {
      const char* file = kind == CodeableKind::Robot ? "robot.k" : "probe.k";
      entry.text.set_lines(compute::codetext::SharedLines(read_lines(solutions / level / file)));
    }
    // A left click on Run, as the mouse handler leaves it for the editor's next turn.
    panel.run_button.clicked = compute::common::Modifiers{}.bits;
    const auto give_up = std::chrono::steady_clock::now() + k_play_patience;
    while (std::chrono::steady_clock::now() < give_up) {
      turn();
      if (state_.level().succeeded) {
        // The profile takes the solved level at its next sync.
        turn();
        return true;
      }
      std::this_thread::sleep_for(k_turn_gap);
    }
    return false;
  }

  [[nodiscard]] const compute::progress::Progress& profile() const {
    return state_.current_profile();
  }

 private:
  void turn() {
    now_.seconds_since_start += k_turn_seconds;
    compute::loop::update_state(state_, k_turn_seconds, links_, now_);
  }

  compute::world::Now now_{100.0, compute::world::UtcTime{std::chrono::seconds(1'700'000'000)}};
  compute::State state_ = compute::State::create(k_width, k_height, compute::Fullscreen::no);
  std::unique_ptr<compute::loop::PanelRuns> runs_;
  compute::loop::TurnLinks links_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fmt::print(stderr, "{}", k_usage);
    return k_exit_bad_input;
  }
  const std::filesystem::path solutions = argv[1];
  const std::string_view count_text = argv[2];
  std::size_t count = 0;
  const auto [end, error] =
      std::from_chars(count_text.data(), count_text.data() + count_text.size(), count);
  if (error != std::errc{} || end != count_text.data() + count_text.size() || count == 0) {
    fmt::print(stderr, "{}", k_usage);
    return k_exit_bad_input;
  }

  Player player;
  for (const std::string& level : player.first_levels(count)) {
    if (!player.solve(level, solutions)) {
      fmt::print(stderr, "solved-profile: {} was not solved with the kept programs\n", level);
      return k_exit_failed;
    }
    fmt::print("solved {}\n", level);
  }

  std::error_code made;
  std::filesystem::create_directories(compute::progress::save_dir(), made);
  if (made) {
    fmt::print(stderr, "solved-profile: {}: {}\n", compute::progress::save_dir().string(),
               made.message());
    return k_exit_failed;
  }
  if (auto written = compute::progress::write_save(
          k_slot, compute::progress::progress_to_json(player.profile()));
      !written) {
    fmt::print(stderr, "solved-profile: {}\n", written.error().message);
    return k_exit_failed;
  }
  fmt::print("written {}\n", compute::progress::slot_path(k_slot).string());
  return k_exit_done;
}
