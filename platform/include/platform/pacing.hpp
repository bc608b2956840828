// Pacing: waiting for absolute deadlines without waking early and without the lateness of a
// native sleep or timed wait, which are used only until shortly before the deadline; the last
// stretch is spun. The pauses of kestrel runs and the frame limiters of the render and compute
// loops pace this way. The clock is a parameter, so that tests never depend on timing. Any
// thread; a FrameLimiter belongs to the one loop it paces.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace tessarine::platform {

// An instant on the clock pacing reads: the steady clock's time line.
using PacingInstant = std::chrono::steady_clock::time_point;

// The clock pacing reads and the native sleep it uses: the steady clock in the game, a fake in
// tests.
class PacingClock {
 public:
  PacingClock() = default;
  PacingClock(const PacingClock&) = delete;
  PacingClock& operator=(const PacingClock&) = delete;
  virtual ~PacingClock() = default;

  // The current instant; never earlier than one read before.
  virtual PacingInstant now() const = 0;
  // Sleeps about `duration`: usually a little late, early when interrupted.
  virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
  // One turn of a spin: lets another thread run for a moment.
  virtual void relax() = 0;
};

// The steady clock with the calling thread's real sleeps; shared by every thread.
PacingClock& steady_pacing_clock();

// `start + duration`, held at the end of the clock instead of overflowing (a pause that never
// ends).
PacingInstant deadline_after(PacingInstant start, std::chrono::nanoseconds duration);

// Waits for `deadline` in two stretches. While more than `spin_window` is left, `wait(budget)`
// may block for up to `budget`, the time left before the window; within the window it is
// called with a zero budget, where it must not block, between relax() turns. `wait` returns
// true to end the wait early (what it waits for has come). The result is true when `wait` ended
// the wait, false once the deadline has passed, and never before.
template <typename Wait>
bool wait_until(PacingClock& clock, PacingInstant deadline, std::chrono::nanoseconds spin_window,
                Wait&& wait) {
  while (true) {
    const PacingInstant now = clock.now();
    if (now >= deadline) return false;
    const std::chrono::nanoseconds left = deadline - now;
    if (left > spin_window) {
      if (wait(left - spin_window)) return true;
    } else {
      if (wait(std::chrono::nanoseconds::zero())) return true;
      clock.relax();
    }
  }
}

// Sleeps until `deadline`: natively until `spin_window` before it, then spinning.
void sleep_until(PacingClock& clock, PacingInstant deadline, std::chrono::nanoseconds spin_window);

// How long before a deadline a native sleep has to end to be sure not to overshoot it: the system
// timer's finest period in whole milliseconds. Linux offers no call to ask for that period (nor
// to raise it), and its sleeps keep to about a millisecond, so this is 1 ms.
std::chrono::nanoseconds native_sleep_accuracy();

// Paces a loop to a target period and measures the rate it runs at: marks the start of each
// period, sleeps out the rest of a period (plainly, or finishing with a spin) and reports the
// average rate once per report interval.
class FrameLimiter {
 public:
  // When a report is due: at least one interval after the last (the frame loop), or strictly
  // more than one (the compute loop).
  enum class ReportDue : std::uint8_t { AtInterval, AfterInterval };

  // A limiter whose last period start and last report are now, with nothing counted; `clock`
  // must outlive it.
  FrameLimiter(std::chrono::nanoseconds target_period, std::chrono::nanoseconds report_interval,
               PacingClock& clock = steady_pacing_clock());

  // Starts a period: the seconds since the previous start, which also count towards the report.
  double start_period_secs();

  // Sleeps out the rest of the current period, rounded up to whole milliseconds; nothing when
  // it is over.
  void sleep();

  // Sleeps natively until the native-sleep accuracy before the end of the current period, then
  // spins to its end; nothing when it is over.
  void sleep_spin();

  // The average rate, periods per second, since the last report when a report is due and at
  // least one period was counted; the count then starts afresh from now.
  std::optional<double> report(ReportDue due = ReportDue::AtInterval);

  // When the current period ends.
  [[nodiscard]] PacingInstant period_end() const {
    return deadline_after(last_start_, target_period_);
  }

  // The period sleep and sleep_spin pace to; a loop may change it every turn.
  void set_target_period(std::chrono::nanoseconds period) { target_period_ = period; }
  std::chrono::nanoseconds target_period() const { return target_period_; }

 private:
  PacingClock* clock_;
  std::chrono::nanoseconds target_period_;
  std::chrono::nanoseconds report_interval_;
  std::chrono::nanoseconds accuracy_;
  PacingInstant last_start_;
  PacingInstant last_report_;
  std::chrono::nanoseconds counted_time_{0};  // the periods counted since the last report
  std::uint64_t counted_periods_ = 0;
};

// A reported rate as the game shows it: rounded to the nearest whole number and held within
// 0 ... 4,294,967,295.
std::uint32_t whole_rate(double rate);

}  // namespace tessarine::platform
