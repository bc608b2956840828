// The compute loop's costs: copying the game state into a snapshot (what every published turn
// pays), the state and audio update of one turn while a program runs, and the real rate of idle
// turns paced by the steady clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "loop/compute_loop.hpp"
#include "loop/editor_runs.hpp"
#include "loop/state_update.hpp"
#include "platform/channel.hpp"
#include "platform/pacing.hpp"
#include "platform/watch.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute_common/clipboard.hpp"

namespace tessarine::compute::loop {
namespace {

// Saves nothing: the benchmark measures turns, not files.
class NullSaveWriter final : public SaveWriter {
 public:
  void save(const progress::Profiles&, std::uint64_t) override {}
  std::vector<progress::JobOutcome> take_outcomes() override { return {}; }
  void shutdown() override {}
};

ComputeServices bench_services() {
  ComputeServices services =
      ComputeServices::real(std::make_shared<compute::common::MemoryClipboard>());
  services.start_save_writer = [] { return std::make_unique<NullSaveWriter>(); };
  // One fresh profile, as a first start makes: start-up needs a current profile.
  services.load_profiles = [] {
    progress::Profiles settings;
    settings.profiles.push_back(progress::Progress::create());
    return settings;
  };
  return services;
}

// A state after start-up: the embedded levels, the style and the settings loaded.
void BM_StateSnapshot(benchmark::State& bench) {
  auto [sender, receiver] = platform::make_channel<ComputeMessage>();
  auto [publisher, reader] = platform::make_watch<State>();
  ComputeLoop loop(State::create(800, 600, Fullscreen::yes), std::move(receiver),
                   std::move(publisher), false, bench_services());
  loop.start_up();
  for (auto _ : bench) {
    State copy = loop.state();
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_StateSnapshot);

// The state update and the audio update of one fast turn (1/768 s) on the first level while the
// robot's program runs; the goal is at most 30 us a turn.
void BM_TurnUpdateWithAudio(benchmark::State& bench) {
  auto [sender, receiver] = platform::make_channel<ComputeMessage>();
  auto [publisher, reader] = platform::make_watch<State>();
  ComputeLoop loop(State::create(1920, 1080, Fullscreen::yes), std::move(receiver),
                   std::move(publisher), false, bench_services());
  loop.start_up();
  State& state = loop.state();
  // Past the title screen and the facility map, on the first level.
  state.title->showing = false;
  state.facility->viewing = false;
  PanelRuns runs(*state.editor);
  TurnLinks links;
  links.editor = &runs;
  codeinput::CodeEntry& robot = state.code_inputs().entries.at(robo_api::CodeableKind::Robot);
  robot.text.set_lines(codetext::SharedLines({"loop", "    robo_left()"}));
  state.code_inputs().run_button.clicked = compute::common::Modifiers{}.bits;
  constexpr double k_fast_turn = 1.0 / 768.0;
  world::Now now{1.0, world::UtcTime{}};
  for (int i = 0; i < 2000 && !runs.any_run(); ++i) {
    now.seconds_since_start += k_fast_turn;
    update_state(state, k_fast_turn, links, now);
  }
  for (auto _ : bench) {
    now.seconds_since_start += k_fast_turn;
    update_state(state, k_fast_turn, links, now);
    state.update_audio(k_fast_turn);
  }
  bench.counters["running"] = runs.any_run() ? 1.0 : 0.0;
  runs.reset_runs();
}
BENCHMARK(BM_TurnUpdateWithAudio)->Unit(benchmark::kMicrosecond);

// Idle turns on the world screen for one real second each iteration; reports turns a second
// (the goal is 256).
void BM_IdleTurnRate(benchmark::State& bench) {
  auto [sender, receiver] = platform::make_channel<ComputeMessage>();
  auto [publisher, reader] = platform::make_watch<State>();
  ComputeLoop loop(State::create(800, 600, Fullscreen::yes), std::move(receiver),
                   std::move(publisher), false, bench_services());
  loop.start_up();
  std::int64_t turns = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : bench) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
      if (loop.turn()) break;
      ++turns;
      (void)reader.take();
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  bench.counters["turns_per_second"] = static_cast<double>(turns) / elapsed.count();
}
BENCHMARK(BM_IdleTurnRate)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessarine::compute::loop
