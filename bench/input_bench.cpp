// The pointer handler's cost: 10,000 pointer moves handled in one drain of the message channel,
// as a fast mouse over a slow turn may queue them, with a held left button so every move also
// drags. The goal: at most 5 ms for the lot, so input never stalls a turn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>

#include "input/keyboard_input.hpp"
#include "input/mouse_input.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute_common/clipboard.hpp"

namespace tessarine::compute::input {
namespace {

constexpr std::size_t k_moves_per_drain = 10'000;

void BM_PointerMovesInOneDrain(benchmark::State& bench) {
  State state = State::create(1920, 1080, Fullscreen::yes);
  state.apply_style();
  compute::common::MemoryClipboard clipboard;
  MouseState mouse;
  HeldKeys held;
  const compute::common::Modifiers modifiers;
  InputInstant now = std::chrono::seconds(100);
  const auto send = [&](const compute::common::WindowEvent& event) {
    handle_keyboard_input(held, state, clipboard, event, modifiers, now);
    handle_mouse_input(mouse, state, event, modifiers, now);
  };
  send(compute::common::CursorMoved{1400.0, 500.0});
  send(compute::common::MouseInput{compute::common::MouseButton::Left,
                                   compute::common::ButtonState::Pressed});
  for (auto _ : bench) {
    for (std::size_t i = 0; i < k_moves_per_drain; ++i) {
      // Back and forth across the world and the code panel.
      const double x = 200.0 + static_cast<double>(i % 1500);
      send(compute::common::CursorMoved{x, 300.0 + static_cast<double>(i % 400)});
    }
    now += std::chrono::milliseconds(4);
    benchmark::DoNotOptimize(state.last_pointer);
  }
  bench.counters["moves_per_s"] = benchmark::Counter(static_cast<double>(k_moves_per_drain),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PointerMovesInOneDrain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessarine::compute::input
