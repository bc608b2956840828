// The one process-wide start instant that every animation and press time is measured from.
// Any thread.
#pragma once

#include <chrono>

namespace tessarine::platform {

// The steady-clock instant the process counts its time from, fixed once for the whole process.
[[nodiscard]] std::chrono::steady_clock::time_point start_instant();

// Seconds since the start instant, read from the steady clock: never negative and never
// decreasing. While a `HandClock` lives, the seconds it was last set to instead, which need not
// agree with the steady clock: the reading jumps to the hand clock's seconds when one is made and
// back to the steady clock's when it ends, either of which may step back.
[[nodiscard]] double seconds_since_start();

// Holds the process clock where a test puts it: code that stamps presses, screen changes and
// edits with `seconds_since_start()` then agrees with turns the test hands its own times, and
// the test runs as fast as the machine lets it instead of waiting for real seconds to pass. One
// at a time; the owner's thread moves it, any thread reads it. Raw steady-clock readings (the
// runners' stall patience, the window's event stamps) stay real.
class HandClock {
 public:
  // Holds the clock at `seconds`; no other hand clock may live.
  explicit HandClock(double seconds);
  ~HandClock();
  HandClock(const HandClock&) = delete;
  HandClock& operator=(const HandClock&) = delete;

  // Moves the clock to `seconds`, never back.
  void set(double seconds);
  [[nodiscard]] double seconds() const;
};

}  // namespace tessarine::platform
