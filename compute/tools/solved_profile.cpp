// solved-profile: a developer and test tool that makes a profile in which the first levels of
// the embedded document are solved, the way a player gets one: the kept reference programs are
// typed into the editor panel and run through the turn update, every unlock notice the levels
// bring is read with the key a player presses, and the profile the game built is written to slot
// 0 of the save folder by the game's own writer. Main thread, with the programs' runtime threads.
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
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "progress/io.hpp"
#include "progress/save_json.hpp"
#include "runner/profile_player.hpp"

namespace {

namespace compute = tessarine::compute;

constexpr int k_exit_done = 0;
constexpr int k_exit_failed = 1;
constexpr int k_exit_bad_input = 2;

constexpr std::string_view k_usage = "usage: solved-profile SOLUTIONS_DIR COUNT\n";

// The slot the profile is written to.
constexpr std::uint64_t k_slot = 0;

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

  compute::runner::ProfilePlayer player;
  for (const std::string& level : player.first_levels(count)) {
    if (!player.solve(level, solutions)) {
      fmt::print(
          stderr,
          "solved-profile: {} was not solved with the kept programs, or its notices not read\n",
          level);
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
