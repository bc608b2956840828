// A live demo of one code block: the block's program in a code entry of its own, run on its own
// runtime thread, every game-function call answered at once with fixed values, restarted two
// seconds after each run ends or passes the block's run bound. Compute thread; the program runs
// on its "kestrel-exe" thread and is reached only through the entry's run controller.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "codeinput/entry/code_entry.hpp"
#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/reference/demo_view.hpp"

namespace tessarine::compute::reference {

// The pace of a demo: one evaluated phase every half second.
inline constexpr std::uint8_t k_demo_rate = 1;
// How long a demo waits after a run before it starts again.
inline constexpr std::chrono::seconds k_demo_restart_delay{2};
// What robo_scan() answers in a demo, in turn, for the demo's whole life.
inline constexpr std::array<std::int32_t, 10> k_demo_scan_answers{-1, 1, -1, 1, -999,
                                                                  -1, 1, -1, 1, 2};
// What robo_detect_adjacent() answers in a demo.
inline constexpr std::int32_t k_demo_detect_answer = 3;

// A running demonstration of a code block. Copies carry the entry without its run controller:
// they can be drawn, never run.
class CodeDemo {
 public:
  using Clock = std::chrono::steady_clock;

  // A demo of `code` wrapped to `columns`, bounded by `flag`; `rate` paces its runs. Nothing
  // runs until start().
  CodeDemo(std::string_view code, std::uint32_t columns, markup::CodeBlockFlag flag,
           Clock::time_point now, std::uint8_t rate = k_demo_rate);
  // A copy for drawing: the entry without its run controller.
  CodeDemo(const CodeDemo& other);
  CodeDemo& operator=(const CodeDemo&) = delete;
  // The run moves with the demo; the moved-from demo owns none.
  CodeDemo(CodeDemo&& other) noexcept;
  CodeDemo& operator=(CodeDemo&&) = delete;
  // Cancels a run still going, so its runtime thread ends instead of waiting for an answer.
  ~CodeDemo();

  // Starts the first run; false when the code does not parse.
  bool start();

  // Once per state update: restarts a waiting demo when its time has come, otherwise answers
  // the program's calls and decides whether the run is over.
  void update(Clock::time_point now);

  // Whether the demo waits for its next run.
  [[nodiscard]] bool waiting() const noexcept { return entry_.rate == codeinput::k_paused_rate; }
  // When a waiting demo starts again.
  [[nodiscard]] Clock::time_point next_start() const noexcept { return next_start_; }
  // The demo's program and its run, for drawing.
  [[nodiscard]] const codeinput::CodeEntry& entry() const noexcept { return entry_; }
  // Where the next robo_scan() answer is taken from k_demo_scan_answers.
  [[nodiscard]] std::size_t scan_position() const noexcept { return scan_position_; }
  // The flag of the block.
  [[nodiscard]] markup::CodeBlockFlag flag() const noexcept { return flag_; }
  // The demo as drawing reads it.
  [[nodiscard]] DemoView view() const;

 private:
  void restart(Clock::time_point now);
  [[nodiscard]] std::int32_t answer(const kestrel::ExternalCall& call);

  codeinput::CodeEntry entry_;
  Clock::time_point next_start_;
  std::size_t scan_position_ = 0;
  markup::CodeBlockFlag flag_;
  std::uint8_t rate_;
  std::set<std::string> logged_errors_;
  bool owns_run_ = true;  // false in copies and moved-from demos
};

}  // namespace tessarine::compute::reference
