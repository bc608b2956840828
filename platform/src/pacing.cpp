// Pacing: the steady pacing clock, sleeping to deadlines and the frame limiter. Any thread; a
// FrameLimiter on the thread of the loop it paces.
#include "platform/pacing.hpp"

#include <cmath>
#include <limits>
#include <thread>

namespace tessarine::platform {

namespace {

// Holds a loop to a target period by reading time and sleeping through whichever PacingClock it is
// handed, the steady one here being a single shared instance. start_period_secs marks the start of
// a period, and both sleep and sleep_spin measure their wait from that mark, so it belongs at the
// top of each turn, before them. It also adds to the time and count that report turns into a rate
// and then clears.
class SteadyPacingClock final : public PacingClock {
 public:
  PacingInstant now() const override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::nanoseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
  void relax() override { std::this_thread::yield(); }
};

}  // namespace

PacingClock& steady_pacing_clock() {
  static SteadyPacingClock clock;
  return clock;
}

PacingInstant deadline_after(PacingInstant start, std::chrono::nanoseconds duration) {
  if (duration <= std::chrono::nanoseconds::zero()) return start;
  // Comparing with the room left before the latest instant avoids adding first, so a huge duration
  // saturates at max() instead of overflowing.
  return duration >= PacingInstant::max() - start ? PacingInstant::max() : start + duration;
}

void sleep_until(PacingClock& clock, PacingInstant deadline, std::chrono::nanoseconds spin_window) {
  wait_until(clock, deadline, spin_window, [&clock](std::chrono::nanoseconds budget) {
    if (budget > std::chrono::nanoseconds::zero()) clock.sleep_for(budget);
    return false;
  });
}

std::chrono::nanoseconds native_sleep_accuracy() {
  return std::chrono::milliseconds(1);
}

FrameLimiter::FrameLimiter(std::chrono::nanoseconds target_period,
                           std::chrono::nanoseconds report_interval, PacingClock& clock)
    : clock_(&clock),
      target_period_(target_period),
      report_interval_(report_interval),
      accuracy_(native_sleep_accuracy()),
      last_start_(clock.now()),
      last_report_(last_start_) {}

double FrameLimiter::start_period_secs() {
  const PacingInstant now = clock_->now();
  const std::chrono::nanoseconds period = now - last_start_;
  counted_time_ += period;
  ++counted_periods_;
  last_start_ = now;
  return std::chrono::duration<double>(period).count();
}

void FrameLimiter::sleep() {
  const std::chrono::nanoseconds elapsed = clock_->now() - last_start_;
  if (elapsed >= target_period_) return;
  // Rounding up keeps the request from falling short of the period: with a 16.6 ms target and 10.2
  // ms elapsed, the 6.4 ms left become a 7 ms sleep.
  clock_->sleep_for(std::chrono::ceil<std::chrono::milliseconds>(target_period_ - elapsed));
}

void FrameLimiter::sleep_spin() {
  sleep_until(*clock_, deadline_after(last_start_, target_period_), accuracy_);
}

std::optional<double> FrameLimiter::report(ReportDue due) {
  const PacingInstant now = clock_->now();
  const std::chrono::nanoseconds since = now - last_report_;
  const bool is_due =
      due == ReportDue::AtInterval ? since >= report_interval_ : since > report_interval_;
  // Leaving here keeps the counters and last_report_ as they are, so the periods go on adding up
  // towards the next report that is due.
  if (!is_due || counted_periods_ == 0) return std::nullopt;
  // Periods of no measurable length give an infinite rate, which whole_rate holds at its top.
  const double rate =
      static_cast<double>(counted_periods_) / std::chrono::duration<double>(counted_time_).count();
  counted_time_ = std::chrono::nanoseconds::zero();
  counted_periods_ = 0;
  last_report_ = now;
  return rate;
}

std::uint32_t whole_rate(double rate) {
  constexpr double k_largest = std::numeric_limits<std::uint32_t>::max();
  if (std::isnan(rate) || rate <= 0) return 0;
  const double rounded = std::round(rate);
  // Casting a double beyond the integer's range is undefined, so large and infinite rates are
  // caught before the cast; 59.5 gives 60 and 0.4 gives 0.
  return rounded >= k_largest ? std::numeric_limits<std::uint32_t>::max()
                              : static_cast<std::uint32_t>(rounded);
}

}  // namespace tessarine::platform
