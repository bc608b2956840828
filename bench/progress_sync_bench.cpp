// The copy of the live game into the profile that runs after every compute turn while a
// program runs fast: 1,000 calls on a world of 50 played levels whose records hold 10 branches
// each, with the editor showing the current level's 10 branches.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "tessarine_compute/codeinput/branch_select.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/sync.hpp"
#include "tessarine_compute/world/level_stage.hpp"

namespace {

using namespace tessarine::compute;
using namespace tessarine::compute::progress;
using robo_api::CodeableKind;

// Times repeated profile synchronisation on a world that has already been played. The setup builds
// levels and editor branches from small generated programs and completion records, then runs one
// synchronisation per level so the profile is filled before timing starts. The benchmark then
// keeps one live game with a fixed current level and branch and refreshes only its time between
// calls, so it measures the repeated update and not the first fill.
constexpr int k_levels = 50;
constexpr int k_branches = 10;
constexpr int k_calls = 1000;

// The seed and the line number both go into the text, so programs with different seeds differ on
// every line: seed 3 starts with "if robo_scan() is 3 robo_forward() # 0". Levels take seeds 0 to
// 49 and branches 100 to 109, so no two share a program.
world::SharedCodeMap program(int seed) {
  std::vector<std::string> lines;
  for (int line = 0; line < 25; ++line) {
    lines.push_back(fmt::format("if robo_scan() is {} robo_forward() # {}", seed, line));
  }
  return world::make_code_map({{CodeableKind::Robot, lines}});
}

world::CompletedInfo completion(double when) {
  const auto api = [](std::string_view signature) {
    return robo_api::api_by_signature_text(signature).value();
  };
  robo_api::CallCounts calls{
      {api("robo_forward()"), 120}, {api("robo_left()"), 31}, {api("robo_scan()"), 240}};
  return world::completed_info(
      when, {{CodeableKind::Robot,
              world::source_completed_info_from_counts(CodeableKind::Robot, calls, 40, 9000, {})}});
}

struct World {
  std::vector<world::Level> levels;
  std::vector<codeinput::BranchEntry> branches;
  world::CodeMap live;
  Profiles profiles;
};

// The editor as the synchronisation reads it: every branch of `world`, the one at `current` live.
LiveEditor live_editor(const World& world, std::size_t current) {
  LiveEditor editor;
  for (const codeinput::BranchEntry& entry : world.branches) {
    // A branch without user data yields null here and is left out of the list.
    if (const auto* user = entry.branch.user()) {
      editor.branches.push_back({user->name, user->code, user->info});
    }
  }
  // `current` indexes the branches unchecked, so it must be below their count.
  if (const auto* user = world.branches[current].branch.user()) {
    editor.current = LiveUserBranch{user->name, user->code, user->info};
  }
  // The editor keeps a pointer into `world`, so the world must outlive it and stay at its address.
  editor.code = &world.live;
  return editor;
}

std::unique_ptr<World> played_world() {
  auto out = std::make_unique<World>();
  for (int index = 0; index < k_levels; ++index) {
    world::LevelDefinition definition;
    // Gives distinct four-digit hexadecimal ids, from 1000 to 1031 for the 50 levels.
    definition.id = fmt::format("{:04x}", 0x1000 + index);
    definition.stages = {*world::LevelStage::parse("s n n x")};
    world::Level level = world::Level::create(std::move(definition));
    (void)level.update_best_scores(completion(-100.0 - index), program(index));
    level.completed_info = completion(-50.0 - index);
    out->levels.push_back(std::move(level));
  }
  for (int index = 0; index < k_branches; ++index) {
    out->branches.push_back(
        {{codeinput::Branch::User{world::SharedText(fmt::format("b{}", index)),
                                  program(100 + index), completion(-10.0 - index)}},
         {}});
  }
  // Same text as branch b0, which the setup pass below marks as current.
  out->live = *program(100);
  for (std::uint64_t slot = 0; slot < k_profile_slots; ++slot) {
    out->profiles.profiles.push_back(Progress::create());
  }
  // Every level has been visited: its record holds the saved form of its branches.
  for (std::size_t index = 0; index < out->levels.size(); ++index) {
    LiveGame game;
    game.levels = out->levels;
    game.current_level = index;
    game.editor = live_editor(*out, 0);
    (void)Progress::update_from_world(out->profiles, game);
  }
  return out;
}

void BM_UpdateFromWorld1000Calls(benchmark::State& state) {
  const auto world = played_world();
  LiveGame game;
  game.levels = world->levels;
  game.current_level = 7;
  game.editor = live_editor(*world, 3);
  // One iteration is 1,000 calls, so a reported millisecond means one microsecond per call.
  for (auto _ : state) {
    for (int call = 0; call < k_calls; ++call) {
      game.now = world::Now::current();
      benchmark::DoNotOptimize(Progress::update_from_world(world->profiles, game));
    }
  }
}
BENCHMARK(BM_UpdateFromWorld1000Calls)->Unit(benchmark::kMillisecond);

}  // namespace
