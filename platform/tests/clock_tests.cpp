// The process-wide clock.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/clock.hpp"

namespace tessarine::platform {
namespace {

// Checks the process clock through its three parts: a fixed start instant, the seconds counted
// from it, and a scoped hand clock that replaces the running time. The first two tests read real
// time on one thread and on several; the last holds time still, so it can compare readings
// exactly.
TEST(Clock, CountsFromOneFixedInstantWithoutGoingBack) {
  const auto instant = start_instant();
  double previous = seconds_since_start();
  EXPECT_GE(previous, 0.0);
  for (int i = 0; i < 1000; ++i) {
    const double now = seconds_since_start();
    ASSERT_GE(now, previous);
    previous = now;
  }
  EXPECT_EQ(start_instant(), instant);
}

TEST(Clock, EveryThreadSharesTheSameStartInstant) {
  constexpr int k_threads = 4;
  // Sized before the threads start, so each writes its own element and nothing moves the storage
  // meanwhile.
  std::vector<std::chrono::steady_clock::time_point> seen(k_threads);
  std::vector<std::thread> threads;
  for (int t = 0; t < k_threads; ++t) {
    threads.emplace_back([&seen, t] { seen[static_cast<std::size_t>(t)] = start_instant(); });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& instant : seen) EXPECT_EQ(instant, start_instant());
}

TEST(Clock, AHandClockHoldsTheProcessClockWhereItIsPutUntilItEnds) {
  const double real = seconds_since_start();
  {
    // A thousand seconds ahead, so a held reading cannot be mistaken for a real one in the last
    // check.
    HandClock hand(real + 1000.0);
    EXPECT_EQ(seconds_since_start(), real + 1000.0);
    double from_another_thread = 0.0;
    std::thread([&] { from_another_thread = seconds_since_start(); }).join();
    EXPECT_EQ(from_another_thread, real + 1000.0) << "every thread reads the held time";
    hand.set(real + 1000.5);
    EXPECT_EQ(seconds_since_start(), real + 1000.5);
    // An earlier time than the held one is ignored.
    hand.set(real + 2.0);
    EXPECT_EQ(seconds_since_start(), real + 1000.5) << "never back";
  }
  const double after = seconds_since_start();
  EXPECT_GE(after, real);
  EXPECT_LT(after, real + 1000.0) << "the real clock again once the hand clock ends";
}

}  // namespace
}  // namespace tessarine::platform
