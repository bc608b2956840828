// Module loggers: one per target, shared by all threads, filtered by the level filter.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/log.hpp"

namespace tessarine::platform {
namespace {

// Covers style-name parsing, then the lookup and filtering of loggers by target. Loggers and the
// filter are shared by the whole process, so the tests use target names of their own.
TEST(Log, StyleNames) {
  const struct {
    const char* style;
    std::optional<spdlog::color_mode> mode;
  } cases[] = {
      {"always", spdlog::color_mode::always},
      {"never", spdlog::color_mode::never},
      {"auto", spdlog::color_mode::automatic},
      {"Always", spdlog::color_mode::always},
      {"", std::nullopt},
      {"colour", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(parse_log_style(c.style), c.mode);
  }
}

TEST(Log, OneLoggerPerTargetEvenWhenThreadsRaceToCreateIt) {
  constexpr int k_threads = 8;
  // Sized up front so that each thread writes only its own slot and needs no lock; the joins below
  // make those writes visible here.
  std::vector<std::shared_ptr<spdlog::logger>> seen(k_threads);
  std::vector<std::thread> threads;
  for (int t = 0; t < k_threads; ++t) {
    threads.emplace_back(
        [&seen, t] { seen[static_cast<std::size_t>(t)] = logger("platform_tests::race"); });
  }
  for (auto& thread : threads) thread.join();
  // Compares pointers, so two separate loggers with the same name would fail.
  for (const auto& each : seen) EXPECT_EQ(each, seen.front());
  EXPECT_EQ(seen.front()->name(), "platform_tests::race");
  EXPECT_NE(logger("platform_tests::other"), seen.front());
}

TEST(Log, TheFilterAppliesToExistingAndLaterLoggers) {
  const auto existing = logger("platform_tests::filtered");
  // The bare "warn" is the level for targets the filter does not name.
  apply_log_filter("platform_tests::filtered=debug,platform_tests::later=trace,warn");
  EXPECT_EQ(existing->level(), spdlog::level::debug);
  EXPECT_EQ(logger("platform_tests::later")->level(), spdlog::level::trace);
  EXPECT_EQ(logger("platform_tests::unnamed_in_filter")->level(), spdlog::level::warn);
  // A new filter replaces the old one whole: the earlier debug entry no longer holds, so the
  // existing logger falls to info.
  apply_log_filter("info");
  EXPECT_EQ(existing->level(), spdlog::level::info);
}

}  // namespace
}  // namespace tessarine::platform
