// Identical reports held back within a minute and passed on with their count, different texts
// each passing at once, and the held-back repeats told in the order of their last repeat.
// Test thread.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/error_reporter.hpp"

namespace tessarine::platform {
namespace {

using namespace std::chrono_literals;
using Clock = RepeatedReports::Clock;

TEST(RepeatedReportsTest, RepeatsWithinTheIntervalAreCountedAndToldWithTheNextReport) {
  RepeatedReports reports;
  const Clock::time_point start{};
  const std::string full = "Error writing save (0): No space left on device (os error 28)";
  // Each step: seconds since start, the text that passes (empty: held back).
  const struct {
    int second;
    std::optional<std::string> passes;
  } steps[] = {
      {0, full},
      {1, std::nullopt},
      {30, std::nullopt},
      {59, std::nullopt},
      {60, full + " (and 3 more times since it was last reported)"},
      {61, std::nullopt},
      {121, full + " (and 1 more time since it was last reported)"},
      {200, full},  // nothing held back since the last one
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.second);
    EXPECT_EQ(reports.admit(full, start + std::chrono::seconds(step.second)), step.passes);
  }
}

TEST(RepeatedReportsTest, DifferentTextsPassEachOnTheirOwn) {
  RepeatedReports reports;
  const Clock::time_point start{};
  EXPECT_TRUE(reports.admit("a", start));
  EXPECT_TRUE(reports.admit("b", start + 1s));
  EXPECT_FALSE(reports.admit("a", start + 2s));
  EXPECT_FALSE(reports.admit("b", start + 3s));
  EXPECT_TRUE(reports.admit("c", start + 4s));
}

TEST(RepeatedReportsTest, TheRepeatsHeldBackAreToldInTheOrderOfTheirLastRepeat) {
  RepeatedReports reports;
  const Clock::time_point start{};
  (void)reports.admit("b", start);
  (void)reports.admit("a", start + 1s);
  (void)reports.admit("a", start + 2s);
  (void)reports.admit("b", start + 3s);
  (void)reports.admit("a", start + 4s);
  (void)reports.admit("c", start + 5s);
  // "b" last repeated before "a" did: told first, although "a" sorts before it.
  using HeldBack = RepeatedReports::HeldBack;
  EXPECT_EQ(reports.take_held_back(),
            (std::vector<HeldBack>{{"b", 1, start + 3s}, {"a", 2, start + 4s}}));
  EXPECT_EQ(HeldBack({"a", 2, start + 4s}).text(),
            "a (and 2 more times since it was last reported)");
  EXPECT_TRUE(reports.take_held_back().empty());
  // Told, the counts start again, but a repeat within the interval is still held back.
  EXPECT_FALSE(reports.admit("a", start + 6s));
  EXPECT_EQ(reports.take_held_back(), (std::vector<HeldBack>{{"a", 1, start + 6s}}));
  EXPECT_EQ(reports.admit("a", start + 61s), "a");
}

}  // namespace
}  // namespace tessarine::platform
