// The save path's JSON work on the compute thread: writing a profile of 31 played levels (the
// text every save job carries) and reading it back (what a start does per slot).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "progress/save_json.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/world/score_summary.hpp"

namespace {

using namespace tessarine::compute;
using namespace tessarine::compute::progress;

// Builds one large, fully populated profile in memory and times its conversion to and from JSON,
// then does the same for the much smaller Profiles record as a round trip. The helpers nest:
// campaign_profile calls program and run for each level, passing seeds that make the contents
// differ while staying the same from one execution to the next. The read benchmark gets its input
// from the writer, so a change to the written format changes what both of them measure.
constexpr int k_levels = 31;         // a profile that has played the whole campaign
constexpr int k_program_lines = 25;  // a typical solution's length

world::SharedCodeMap program(int seed) {
  std::vector<std::string> robot;
  for (int line = 0; line < k_program_lines; ++line) {
    robot.push_back(fmt::format("{}if robo_scan() == {} {{ robo_forward() }} // step {}",
                                std::string(static_cast<std::size_t>(line % 4) * 2, ' '), seed,
                                line));
  }
  return world::make_code_map(
      {{robo_api::CodeableKind::Robot, robot},
       {robo_api::CodeableKind::Probe, {"probo_forward()", "probo_use()"}}});
}

// The seed shifts only the completion time and the robo_forward() count; seed 100 gives 220 calls.
SavableCompletedInfo run(int seed) {
  SavableSourceCompletedInfo robot;
  robot.call_stats = {{"robo_forward()", 120u + static_cast<std::uint32_t>(seed)},
                      {"robo_left()", 31},
                      {"robo_right()", 17},
                      {"robo_scan()", 240},
                      {"robo_use()", 12},
                      {"transmit(vv)", 3}};
  // Three different kinds of delay, so the list is not made of one repeated alternative.
  robot.environmental_delays = {world::delay::Launch{250}, world::delay::UseTileId{},
                                world::delay::UsePowerSwitch{}};
  robot.distinct_node_count = 40;
  robot.total_node_count = 9'000;
  SavableSourceCompletedInfo probe;
  probe.call_stats = {{"probo_forward()", 9}};
  probe.distinct_node_count = 2;
  probe.total_node_count = 9;
  return SavableCompletedInfo{
      UtcDateTime{1'700'000'000 + seed, 123'000'000},
      {{robo_api::CodeableKind::Robot, robot}, {robo_api::CodeableKind::Probe, probe}}};
}

Progress campaign_profile() {
  Progress progress;
  progress.profile_id = *Uuid::parse("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
  progress.version = 10;
  progress.migration_hash = std::string(64, 'a');
  for (int index = 0; index < k_levels; ++index) {
    LevelProgress level;
    // One code map per level serves the solution, the score entries and both branches.
    const auto code = program(index);
    level.solutions = *code;
    level.completed_info = run(index);
    SavableUploadAwareCompletedInfo entry{run(index), true, code};
    level.best_scores =
        SavableBestScores{entry, entry, entry, std::nullopt, std::nullopt, std::nullopt};
    // Writes through best_scores, so it must follow the assignment above. Even indexes from 0 to
    // 30 give 16 of the 31 levels this extra run. The offsets 100 and 200 keep these seeds and the
    // branches' seeds apart from the levels' own 0 to 30.
    if (index % 2 == 0) level.best_scores->last_best_time = run(index + 100);
    // The keys of score_counts are multiples of their step, such as 1500 and 2100 for a step of
    // 100. Where lowest is given it lies below the first key; solution leaves it out.
    level.stat_summary =
        std::make_shared<const world::LevelStatSummaries>(world::LevelStatSummaries{
            .parsed = std::chrono::system_clock::time_point(std::chrono::seconds(1'709'546'400)),
            .level_id = world::SharedText("8017"),
            .tu = {.step = 100,
                   .score_counts = {{1500, 3}, {2000, 1}, {2100, 7}, {2600, 2}},
                   .more_accurate_first_step = true,
                   .lowest = 1400},
            .solution = {.step = 1,
                         .score_counts = {{9, 4}, {10, 12}},
                         .more_accurate_first_step = true},
            .run = {.step = 10,
                    .score_counts = {{120, 2}, {130, 5}},
                    .more_accurate_first_step = true,
                    .lowest = 100},
        });
    for (const char* name : {"main", "faster"}) {
      const world::SharedText shared_name(name);
      level.user_branches.emplace(shared_name,
                                  SavableUserBranch{shared_name, code, run(index + 200)});
    }
    // Taking the key from the map means the current branch is one that exists. This has to come
    // after the loop, because an empty map has no first element to read.
    level.current_user_branch = level.user_branches.begin()->first;
    // Gives each level its own four-digit hexadecimal id, from 1000 for index 0 to 101e for index
    // 30.
    level.id = fmt::format("{:04x}", 0x1000 + index);
    level.design_hash = std::string(64, 'f');
    level.satisfied_requirements = level.succeeded = true;
    level.solve = world::SolveDuration{600u + static_cast<std::uint64_t>(index), 250'000'000};
    progress.levels.push_back(std::move(level));
  }
  progress.shown_overlays = {Overlay::TypeHere, Overlay::PressPlay, Overlay::DarkStage};
  return progress;
}

void BM_ProgressWrite(benchmark::State& state) {
  const Progress progress = campaign_profile();
  for (auto _ : state) {
    std::string text = progress_to_json(progress);
    benchmark::DoNotOptimize(text);
    // The text exists only inside the loop, so its size is recorded here; the profile does not
    // change, and each pass stores the same figure.
    state.counters["bytes"] = static_cast<double>(text.size());
  }
}
BENCHMARK(BM_ProgressWrite)->Unit(benchmark::kMicrosecond);

void BM_ProgressRead(benchmark::State& state) {
  const std::string text = progress_to_json(campaign_profile());
  for (auto _ : state) {
    auto progress = progress_from_json(text);
    benchmark::DoNotOptimize(progress);
    // Freeing the profile is not part of reading it.
    state.PauseTiming();
    // Assigning an error destroys the profile held in the result while the clock is stopped,
    // leaving little for the destructor at the end of the pass.
    progress = std::unexpected(ReadError{});
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProgressRead)->Unit(benchmark::kMicrosecond);

void BM_ProfilesRoundTrip(benchmark::State& state) {
  Profiles profiles;
  profiles.last_splash = UtcDateTime{1'700'000'000, 5'000};
  // Larger than 2^53 and not exactly representable as a double: the nearest one is 6 higher, so
  // the value survives the round trip only if it is never converted to floating point.
  profiles.steam_id = 76561197960287930u;
  for (auto _ : state) {
    auto back = profiles_from_json(profiles_to_json(profiles));
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_ProfilesRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
