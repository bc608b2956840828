// sim-run: a developer tool that plays a level headless with the game's own run protocol: the
// programs on their runtime threads, the editor's pending calls and barriers, and the world step
// at a fixed turn length with the world at its fastest speed, in lockstep with the programs, so
// scores and turns count what the programs did, not real time. Main thread, with the programs'
// runtime threads.
//
//   sim-run [--doc FILE] [--trace] [--calls N] LEVEL_ID ROBOT.k [PROBE.k]
//   sim-run [--doc FILE] --list
//   sim-run --help
//
// Standard output: one line per stage run, "stage N: ..." or "dark N: ..." (Success, Fell,
// error {span} {Stage}: {message}, Stopped, or Stopped with the budget that ran out and its
// figure: "Stopped (turn budget: 10,000,000 turns)", "Stopped (step budget: 100,000,000
// evaluation steps)"), then "solved: time T solution S run R" or "not solved"; with --list one
// line per level, "ID normal+dark NAME".
// With --trace each stage line is followed by the calls its run answered, in order, one a line
// and indented: "  Robot robo_scan() = 1". With --calls a stage run stops after N barriers of
// calls ("Stopped (call budget: N calls)"), for programs that may walk for ever.
// Standard error: statistics (turns, barriers, seconds, the turns and the busiest run's
// evaluation steps of each stage run) and the reasons for exit status 2. --help prints the usage to
// standard output and exits 0. Exit status 0 when solved (and for --list), 1 when not solved, 2 for
// a usage error, an unreadable file, an unknown level id or a level document that does not parse.
#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/level_runner.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tool_input.hpp"
#include "world/level_document.hpp"

namespace {

using tessarine::compute::robo_api::CodeableKind;
namespace runner = tessarine::compute::runner;
namespace world = tessarine::compute::world;

constexpr int k_exit_solved = 0;
constexpr int k_exit_not_solved = 1;
constexpr int k_exit_bad_input = 2;
constexpr int k_exit_help = 0;

constexpr std::string_view k_usage =
    "usage: sim-run [--doc FILE] [--trace] [--calls N] LEVEL_ID ROBOT.k [PROBE.k]\n"
    "       sim-run [--doc FILE] --list\n"
    "       sim-run --help\n";

using tessarine::compute::tools::read_file;

int usage() {
  fmt::print(stderr, "{}", k_usage);
  return k_exit_bad_input;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> doc_path;
  bool list = false;
  bool trace = false;
  std::uint64_t call_budget = 0;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      fmt::print("{}", k_usage);
      return k_exit_help;
    }
    if (arg == "--doc") {
      if (i + 1 >= argc || doc_path) return usage();
      doc_path = argv[++i];
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--trace") {
      trace = true;
    } else if (arg == "--calls") {
      if (i + 1 >= argc) return usage();
      const std::string_view count = argv[++i];
      const auto parsed = std::from_chars(count.data(), count.data() + count.size(), call_budget);
      if (parsed.ec != std::errc{} || parsed.ptr != count.data() + count.size() ||
          call_budget == 0) {
        return usage();
      }
    } else if (arg.starts_with("--")) {
      return usage();
    } else {
      positional.emplace_back(arg);
    }
  }
  if (list ? !positional.empty() : (positional.size() < 2 || positional.size() > 3)) {
    return usage();
  }

  const auto document = tessarine::compute::tools::level_document("sim-run", doc_path);
  if (!document) return k_exit_bad_input;
  auto levels = world::parse_levels(*document);
  if (!levels) {
    fmt::print(stderr, "sim-run: {}\n", levels.error().message);
    return k_exit_bad_input;
  }

  if (list) {
    for (const world::Level& level : *levels) {
      fmt::print("{} {}+{} {}\n", level.id.view(), level.stages.size(), level.dark_stages.size(),
                 level.name.view());
    }
    return k_exit_solved;
  }

  const std::string& level_id = positional[0];
  std::map<CodeableKind, std::string> programs;
  for (std::size_t i = 1; i < positional.size(); ++i) {
    auto text = read_file(positional[i]);
    if (!text) {
      fmt::print(stderr, "sim-run: cannot read {}\n", positional[i]);
      return k_exit_bad_input;
    }
    programs.emplace(i == 1 ? CodeableKind::Robot : CodeableKind::Probe, std::move(*text));
  }

  world::World world = world::World::create(1.0F);
  world.set_levels(std::move(*levels), 1920, 1080);
  if (world.find_level(level_id) == nullptr) {
    fmt::print(stderr, "sim-run: unknown level id {}\n", level_id);
    return k_exit_bad_input;
  }
  world.select_level(level_id, 1920, 1080);
  if (programs.contains(CodeableKind::Probe) && !world.current().probe) {
    fmt::print(stderr, "sim-run: level {} has no probe for {}\n", level_id, positional[2]);
    return k_exit_bad_input;
  }
  world.speed = world::k_max_world_speed;

  const auto start = std::chrono::steady_clock::now();
  runner::LevelRunOptions options;
  options.trace = trace;
  options.barrier_budget = call_budget;
  const runner::LevelRunResult result = runner::run_level(world, programs, options);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const runner::StageRunReport& stage : result.stages) {
    fmt::print("{}\n", runner::stage_line(stage));
    for (const std::string& call : stage.calls) fmt::print("  {}\n", call);
  }
  fmt::print("{}\n", runner::closing_line(result));
  fmt::print(stderr, "turns: {} barriers: {} seconds: {:.6f}\n", result.turns, result.barriers,
             seconds);
  std::string stage_turns;
  std::string stage_steps;
  for (const runner::StageRunReport& stage : result.stages) {
    stage_turns += fmt::format(" {}", stage.turns);
    stage_steps += fmt::format(" {}", stage.steps);
  }
  fmt::print(stderr, "turns by stage:{}\n", stage_turns);
  fmt::print(stderr, "steps by stage:{}\n", stage_steps);
  return result.solved ? k_exit_solved : k_exit_not_solved;
}
