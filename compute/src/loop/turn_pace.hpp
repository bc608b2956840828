// How fast the compute loop turns: plainly at 256 turns a second, with a spinning sleep at 768
// or 11,520 while a program runs at a visible pace, and without sleeping at all while a program
// runs as fast as it can (a dark stage, or the world and the program both at full speed).
// Pure functions; compute thread.
#pragma once

#include <chrono>
#include <cstdint>

namespace tessarine::compute::loop {

// Turn periods: one second over the rate, truncated to whole nanoseconds.
inline constexpr std::chrono::nanoseconds k_idle_period{3'906'250};        // 256 turns a second
inline constexpr std::chrono::nanoseconds k_paced_period{1'302'083};       // 768 turns a second
inline constexpr std::chrono::nanoseconds k_probe_period{86'805};          // 11,520 turns a second
inline constexpr std::chrono::nanoseconds k_minimised_period{50'000'000};  // 20 turns a second

// Fast turns publish a snapshot at most this often: one 768th of a second.
inline constexpr std::chrono::nanoseconds k_fast_publish_interval{1'302'083};

// How a turn sleeps out the rest of its period.
enum class TurnSleep : std::uint8_t {
  None,   // a fast turn: no sleep at all
  Plain,  // a native sleep, to whole milliseconds
  Spin,   // a native sleep until shortly before the end, then spinning
};

// What the pace depends on, read from the state each turn.
struct PaceInputs {
  bool program_running = false;  // some code entry holds a run
  bool world_screen = false;     // no menu is open
  bool has_size = false;         // the window is not minimised
  bool dark_stage = false;       // the current stage is a dark one
  bool full_speed = false;       // world speed and execution rate both at their maximum
  bool rate_unpaused = false;    // the execution rate is not "paused"
  bool stepping = false;         // a step-over is in progress, or a step was made under 1 s ago
  bool level_has_probe = false;
};

// The pace of one turn.
struct TurnPace {
  std::chrono::nanoseconds period = k_idle_period;
  TurnSleep sleep = TurnSleep::Plain;
  bool fast = false;  // no sleep, and publishing is throttled

  friend bool operator==(const TurnPace&, const TurnPace&) = default;
};

// The pace a turn with these inputs runs at.
[[nodiscard]] TurnPace choose_pace(const PaceInputs& inputs);

}  // namespace tessarine::compute::loop
