// The robot's turn: a robot walks a long corridor, one game-function call after the other, at
// the compute loop's fastest paced rate (11,520 turns a second at world speed 1), so almost
// every turn is the steady state of a move. Reports turns per second and the heap allocations
// of the turns in which a move only advanced, which must be none.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "tessarine_compute/world/codeable/robot.hpp"
#include "tessarine_compute/world/external_call.hpp"
#include "world/codeable/robot_turn.hpp"

namespace {

std::atomic<std::size_t> g_allocations{0};

}  // namespace

// Every allocation of the process is counted, so the benchmark can tell steady turns from the
// others. The replacements pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) {
    return block;
  }
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
#pragma GCC diagnostic pop

namespace {

using tessarine::compute::robo_api::api_by_signature_text;
using tessarine::compute::world::Bot;
using tessarine::compute::world::LevelStage;
using tessarine::compute::world::PricedExternalCall;
using tessarine::compute::world::robot_external_call;
using tessarine::compute::world::robot_price;
using tessarine::compute::world::SharedStage;
using tessarine::compute::world::TransmissionQueues;

constexpr std::size_t k_corridor_tiles = 2001;  // one row of triangles, the start on the left
constexpr double k_turn_seconds = 1.0 / 11520.0;

// One row of floor: the robot starts on its left end, a point-down tile.
SharedStage corridor() {
  std::string row = "s";
  for (std::size_t i = 1; i < k_corridor_tiles; ++i) {
    row += " n";
  }
  auto stage = LevelStage::parse(row);
  if (!stage) {
    std::abort();
  }
  return std::make_shared<const LevelStage>(std::move(*stage));
}

PricedExternalCall call_of(std::string_view signature) {
  PricedExternalCall call;
  call.api = *api_by_signature_text(signature);
  call.cost = robot_price(call.api);
  call.next_step = call.cost;
  return call;
}

void BM_RobotWalksACorridor(benchmark::State& state) {
  const SharedStage stage = corridor();
  // Two lefts turn the robot from North to South-East; then forward, left, forward walks two
  // triangles east.
  const std::array<PricedExternalCall, 3> walk = {call_of("robo_forward()"), call_of("robo_left()"),
                                                  call_of("robo_forward()")};
  const PricedExternalCall left = call_of("robo_left()");
  const TransmissionQueues queues;
  Bot bot = Bot::create(stage);
  bot.teleport.reset();
  int setup_lefts = 2;
  std::size_t next = 0;
  bool idle = true;
  std::size_t steady_turns = 0;
  std::size_t steady_allocations = 0;
  std::size_t calls = 0;

  for (auto _ : state) {
    std::optional<PricedExternalCall> call;
    if (idle) {
      if (bot.tile_key.x + 4 >= static_cast<std::int32_t>(k_corridor_tiles / 2)) {
        bot.reset_to_start();
        bot.teleport.reset();
        setup_lefts = 2;
        next = 0;
      }
      if (setup_lefts > 0) {
        --setup_lefts;
        call = left;
      } else {
        call = walk[next];
        next = (next + 1) % walk.size();
      }
      ++calls;
      idle = false;
    }
    const bool handed = call.has_value();
    const std::size_t before = g_allocations.load(std::memory_order_relaxed);
    const auto events =
        robot_external_call(bot, k_turn_seconds, 1, call ? &*call : nullptr, false, queues);
    const std::size_t allocated = g_allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(events);
    if (!events.empty()) {
      idle = true;
    } else if (!handed) {
      ++steady_turns;
      steady_allocations += allocated;
    }
  }
  state.counters["turns_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["calls"] = static_cast<double>(calls);
  state.counters["steady_turns"] = static_cast<double>(steady_turns);
  state.counters["steady_allocs"] = static_cast<double>(steady_allocations);
  if (steady_allocations != 0) {
    state.SkipWithError("a turn in the steady state of a move allocated");
  }
}
BENCHMARK(BM_RobotWalksACorridor);

}  // namespace
