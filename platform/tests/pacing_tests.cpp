// Pacing against a fake clock: deadlines are never left early, the last stretch is spun, the
// frame limiter's sleeps and rate reports. Test thread; no test depends on real timing.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/pacing.hpp"

namespace tessarine::platform {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// A clock that moves only when slept on or spun: each sleep wakes `sleep_error` late, or halfway
// through when `wakes_early` (interrupted); each relax() turn takes `relax_step`.
class FakeClock final : public PacingClock {
 public:
  struct Sleep {
    PacingInstant at;
    nanoseconds asked;
  };

  PacingInstant now() const override { return now_; }
  void sleep_for(nanoseconds duration) override {
    sleeps.push_back({now_, duration});
    now_ += wakes_early ? duration - duration / 2 : duration + sleep_error;
  }
  void relax() override {
    ++relaxes;
    now_ += relax_step;
  }
  void advance(nanoseconds duration) { now_ += duration; }

  nanoseconds sleep_error{0};
  bool wakes_early = false;
  nanoseconds relax_step{1us};
  std::vector<Sleep> sleeps;
  int relaxes = 0;

 private:
  PacingInstant now_{std::chrono::hours(1)};
};

TEST(WaitUntil, NeverEndsBeforeTheDeadlineEvenWhenSleepsWakeEarly) {
  struct Waking {
    const char* name;
    nanoseconds late;
    bool early;
  };
  for (const Waking waking :
       {Waking{"on time", 0ns, false}, Waking{"late", 150us, false}, Waking{"early", 0ns, true}}) {
    FakeClock clock;
    clock.sleep_error = waking.late;
    clock.wakes_early = waking.early;
    const PacingInstant deadline = clock.now() + 10ms;
    sleep_until(clock, deadline, 1ms);
    EXPECT_GE(clock.now(), deadline) << waking.name;
    // No sleep was asked to reach into the window that is spun.
    for (const FakeClock::Sleep& sleep : clock.sleeps) {
      EXPECT_LE(sleep.at + sleep.asked, deadline - 1ms) << waking.name;
    }
  }
}

TEST(WaitUntil, SpinsTheLastStretch) {
  FakeClock clock;
  const PacingInstant deadline = clock.now() + 10ms;
  sleep_until(clock, deadline, 1ms);
  ASSERT_EQ(clock.sleeps.size(), 1U);
  EXPECT_EQ(clock.sleeps[0].asked, 9ms);
  EXPECT_EQ(clock.relaxes, 1000);  // the last millisecond, 1 us a turn
  EXPECT_EQ(clock.now(), deadline);
}

TEST(WaitUntil, ALateWakeUpIsNotSpunAgain) {
  FakeClock clock;
  clock.sleep_error = 2ms;  // overshoots the window and the deadline
  const PacingInstant deadline = clock.now() + 10ms;
  sleep_until(clock, deadline, 1ms);
  EXPECT_EQ(clock.relaxes, 0);
  EXPECT_EQ(clock.sleeps.size(), 1U);
}

TEST(WaitUntil, APassedDeadlineWaitsForNothing) {
  FakeClock clock;
  int calls = 0;
  EXPECT_FALSE(wait_until(clock, clock.now(), 1ms, [&](nanoseconds) { return ++calls, true; }));
  EXPECT_EQ(calls, 0);
}

TEST(WaitUntil, EndsEarlyWhenTheWaitSaysSo) {
  FakeClock clock;
  const PacingInstant deadline = clock.now() + 10ms;
  std::vector<nanoseconds> budgets;
  const bool ended = wait_until(clock, deadline, 1ms, [&](nanoseconds budget) {
    budgets.push_back(budget);
    clock.advance(budget / 2);  // a timed wait woken by something that does not end it
    return budgets.size() == 3;
  });
  EXPECT_TRUE(ended);
  EXPECT_LT(clock.now(), deadline);
  // Each timed wait gets the time left before the spun window, no more.
  EXPECT_EQ(budgets, (std::vector<nanoseconds>{9ms, 4500us, 2250us}));
}

TEST(WaitUntil, LooksWithoutBlockingInTheSpunWindow) {
  FakeClock clock;
  const PacingInstant deadline = clock.now() + 5us;
  std::vector<nanoseconds> budgets;
  EXPECT_FALSE(wait_until(clock, deadline, 1ms, [&](nanoseconds budget) {
    budgets.push_back(budget);
    return false;
  }));
  EXPECT_EQ(budgets, std::vector<nanoseconds>(5, 0ns));
  EXPECT_EQ(clock.relaxes, 5);
}

TEST(DeadlineAfter, HoldsAtTheEndOfTheClock) {
  const PacingInstant start{std::chrono::hours(1)};
  EXPECT_EQ(deadline_after(start, 5ms), start + 5ms);
  EXPECT_EQ(deadline_after(start, nanoseconds::max()), PacingInstant::max());
  EXPECT_EQ(deadline_after(start, -5ms), start);
}

TEST(SleepUntil, NeverWakesBeforeTheDeadlineOnTheRealClock) {
  PacingClock& clock = steady_pacing_clock();
  const PacingInstant deadline = clock.now() + 2ms;
  sleep_until(clock, deadline, native_sleep_accuracy());
  EXPECT_GE(clock.now(), deadline);
}

constexpr nanoseconds k_period = 3'906'250ns;  // 256 periods a second

TEST(FrameLimiter, StartingAPeriodGivesTheSecondsSinceTheLastStart) {
  FakeClock clock;
  FrameLimiter limiter(k_period, 1s, clock);
  clock.advance(250ms);
  EXPECT_DOUBLE_EQ(limiter.start_period_secs(), 0.25);
  clock.advance(4ms);
  EXPECT_DOUBLE_EQ(limiter.start_period_secs(), 0.004);
}

TEST(FrameLimiter, PlainSleepSleepsOutThePeriodInWholeMilliseconds) {
  FakeClock clock;
  FrameLimiter limiter(k_period, 1s, clock);
  clock.advance(1ms);
  limiter.sleep();
  ASSERT_EQ(clock.sleeps.size(), 1U);
  EXPECT_EQ(clock.sleeps[0].asked, 3ms);  // 2,906,250 ns rounded up

  // A period already over sleeps not at all, nor does it spin.
  limiter.start_period_secs();
  clock.advance(k_period);
  limiter.sleep();
  limiter.sleep_spin();
  EXPECT_EQ(clock.sleeps.size(), 1U);
  EXPECT_EQ(clock.relaxes, 0);

  // A new target applies from the next sleep on.
  limiter.start_period_secs();
  limiter.set_target_period(50ms);
  limiter.sleep();
  EXPECT_EQ(clock.sleeps.back().asked, 50ms);
}

TEST(FrameLimiter, SpinningSleepEndsNativeSleepOneAccuracyEarly) {
  FakeClock clock;
  FrameLimiter limiter(1'302'083ns, 1s, clock);
  const PacingInstant end = clock.now() + 1'302'083ns;
  limiter.sleep_spin();
  ASSERT_EQ(clock.sleeps.size(), 1U);
  EXPECT_EQ(clock.sleeps[0].asked, 1'302'083ns - native_sleep_accuracy());
  EXPECT_EQ(clock.now(), end);
  EXPECT_GT(clock.relaxes, 0);
}

TEST(FrameLimiter, ReportsTheAverageRateOncePerInterval) {
  FakeClock clock;
  FrameLimiter limiter(k_period, 1s, clock);
  for (const nanoseconds period : {100ms, 300ms, 200ms, 400ms}) {
    clock.advance(period);
    limiter.start_period_secs();
  }
  // Four periods in one second; due at exactly one interval.
  const std::optional<double> rate = limiter.report();
  ASSERT_TRUE(rate.has_value());
  EXPECT_DOUBLE_EQ(*rate, 4.0);

  // Counted afresh from the report on: not due before another interval.
  clock.advance(500ms);
  limiter.start_period_secs();
  EXPECT_FALSE(limiter.report().has_value());
  clock.advance(500ms);
  limiter.start_period_secs();
  const std::optional<double> second = limiter.report();
  ASSERT_TRUE(second.has_value());
  EXPECT_DOUBLE_EQ(*second, 2.0);
}

TEST(FrameLimiter, ReportsOnlyStrictlyAfterTheIntervalWhenAsked) {
  FakeClock clock;
  FrameLimiter limiter(k_period, 1s, clock);
  clock.advance(1s);
  limiter.start_period_secs();
  EXPECT_FALSE(limiter.report(FrameLimiter::ReportDue::AfterInterval).has_value());
  clock.advance(1ns);
  EXPECT_TRUE(limiter.report(FrameLimiter::ReportDue::AfterInterval).has_value());
}

TEST(FrameLimiter, NoPeriodsNoReport) {
  FakeClock clock;
  FrameLimiter limiter(k_period, 1s, clock);
  clock.advance(5s);
  EXPECT_FALSE(limiter.report().has_value());
  // The report time stays, so the first period counted is reported at once.
  limiter.start_period_secs();
  EXPECT_TRUE(limiter.report().has_value());
}

TEST(WholeRate, RoundsAndHoldsWithinTheRange) {
  EXPECT_EQ(whole_rate(255.5), 256U);
  EXPECT_EQ(whole_rate(255.49), 255U);
  EXPECT_EQ(whole_rate(-3.0), 0U);
  EXPECT_EQ(whole_rate(std::numeric_limits<double>::quiet_NaN()), 0U);
  EXPECT_EQ(whole_rate(5e9), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(whole_rate(std::numeric_limits<double>::infinity()),
            std::numeric_limits<std::uint32_t>::max());
}

}  // namespace
}  // namespace tessarine::platform
