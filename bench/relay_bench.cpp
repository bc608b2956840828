// The whole run protocol on a probe level: the probe's program transmits 10,000 values that the
// robot's program receives, through the headless level runner (real runtime threads, the
// editor's pending calls, barriers and the world step at the fastest world speed). Reports
// barriers per second; the cost is the hand-off between the runtime threads and the turn loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runner/level_runner.hpp"
#include "tessarine_compute/world/world.hpp"

namespace {

using tessarine::compute::robo_api::api_by_signature_text;
using tessarine::compute::robo_api::CodeableKind;
namespace world = tessarine::compute::world;
namespace runner = tessarine::compute::runner;

constexpr int k_transmissions = 10'000;

world::World relay_world() {
  world::LevelDefinition definition;
  definition.id = "be01";
  definition.stages.push_back(*world::LevelStage::parse("x\ns"));
  for (const char* signature :
       {"robo_forward()", "probo_forward()", "transmit(vv)", "receive(v)"}) {
    definition.apis.push_back(*api_by_signature_text(signature));
  }
  std::vector<world::Level> levels;
  levels.push_back(world::Level::create(std::move(definition)));
  world::World relay = world::World::create(1.0F);
  relay.set_levels(std::move(levels), 1920, 1080);
  relay.speed = world::k_max_world_speed;
  return relay;
}

void BM_ProbeRelay(benchmark::State& state) {
  const std::map<CodeableKind, std::string> programs = {
      {CodeableKind::Robot, "var got = 0\nwhile got < " + std::to_string(k_transmissions) +
                                "\n    if receive(1) > -20000\n        got += 1\nrobo_forward()\n"},
      {CodeableKind::Probe, "var sent = 0\nwhile sent < " + std::to_string(k_transmissions) +
                                "\n    transmit(1, sent)\n    sent += 1\n"},
  };
  std::uint64_t barriers = 0;
  std::uint64_t turns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    world::World relay = relay_world();
    state.ResumeTiming();
    const runner::LevelRunResult result = runner::run_level(relay, programs);
    if (!result.solved) {
      for (const runner::StageRunReport& stage : result.stages) {
        std::fprintf(stderr, "%s\n", runner::stage_line(stage).c_str());
      }
      std::fprintf(stderr, "after %llu barriers in %llu turns\n",
                   static_cast<unsigned long long>(result.barriers),
                   static_cast<unsigned long long>(result.turns));
      std::abort();
    }
    barriers += result.barriers;
    turns += result.turns;
  }
  state.counters["barriers/s"] =
      benchmark::Counter(static_cast<double>(barriers), benchmark::Counter::kIsRate);
  state.counters["turns/barrier"] =
      benchmark::Counter(static_cast<double>(turns) / static_cast<double>(barriers));
}
BENCHMARK(BM_ProbeRelay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
