// Completed runs, best scores and branches between the live game (process-clock seconds) and
// the saves (UTC instants): the clock conversions, the saved statistics, upload states, and the
// records that fail to restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "progress/restore.hpp"
#include "tessarine_compute/progress/completions.hpp"
#include "tessarine_compute/progress/savable.hpp"
#include "test_support.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::progress {
namespace {

using robo_api::CodeableKind;

constexpr UtcDateTime k_utc_now{1'700'000'000, 250'000'000};

// Both clocks at one fixed instant: `process` seconds since the start, k_utc_now on the wall.
world::Now fixed_now(double process) {
  return {process, *to_system_time(k_utc_now)};
}

robo_api::Api api(std::string_view signature) {
  return robo_api::api_by_signature_text(signature).value();
}

// A completion with calls, delays and node counts for both kinds.
world::CompletedInfo played_completion(double when) {
  robo_api::CallCounts robot{{api("robo_forward()"), 12}, {api("robo_scan()"), 3}};
  robo_api::CallCounts probe{{api("probo_forward()"), 4}};
  return world::completed_info(
      when, {{CodeableKind::Robot, world::source_completed_info_from_counts(
                                       CodeableKind::Robot, robot, 9, 140,
                                       {world::delay::Launch{250}, world::delay::UseDirection{}})},
             {CodeableKind::Probe,
              world::source_completed_info_from_counts(CodeableKind::Probe, probe, 2, 4, {})}});
}

// A saved completion whose robot called `signature` once.
SavableCompletedInfo saved_calling(std::string signature) {
  SavableSourceCompletedInfo robot;
  robot.call_stats = {{std::move(signature), 1}};
  return {k_utc_now, {{CodeableKind::Robot, robot}}};
}

TEST(CompletionClocks, WholeMillisecondsTruncateTowardZero) {
  struct Case {
    UtcDateTime later, earlier;
    std::int64_t millis;
  };
  const Case cases[] = {
      {{10, 0}, {9, 0}, 1000},
      {{1, 0}, {0, 500'000}, 999},          // 999.5 ms: the part below a millisecond goes
      {{1, 0}, {0, 999'500'000}, 0},        // 0.5 ms
      {{0, 500'000}, {1, 0}, -999},         // negative spans truncate toward zero too
      {{5, 7'000'000}, {5, 7'000'000}, 0},  // the same instant
      {{-1, 999'000'000}, {-2, 0}, 1999},   // before 1970
      {{std::numeric_limits<std::int64_t>::max(), 0},
       {std::numeric_limits<std::int64_t>::min(), 0},
       std::numeric_limits<std::int64_t>::max()},  // saturates
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whole_millis_between(c.later, c.earlier), c.millis)
        << c.later.seconds << "." << c.later.nanos << " - " << c.earlier.seconds << "."
        << c.earlier.nanos;
  }
}

TEST(CompletionClocks, ProcessTimesBecomeUtcInstants) {
  struct Case {
    double completed;  // on the process clock, now being 100 s
    UtcDateTime utc;
  };
  constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {100.0, k_utc_now},
      {99.75, {1'700'000'000, 0}},
      {90.0, {1'699'999'990, 250'000'000}},
      {100.5, {1'700'000'000, 750'000'000}},  // a time after now lies in the future
      {k_nan, k_utc_now},                     // a NaN span counts as none
      // Spans beyond what a signed 64-bit count of nanoseconds holds saturate.
      {-1e300, {1'700'000'000 - 9'223'372'037, 250'000'000 + 145'224'193}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utc_from_process_time(c.completed, fixed_now(100.0)), c.utc) << c.completed;
  }
}

TEST(CompletionClocks, UtcInstantsBecomeProcessTimes) {
  const world::Now now = fixed_now(3600.0);
  EXPECT_DOUBLE_EQ(process_time_from_utc(k_utc_now, now), 3600.0);
  // 999,999.6 ms ago: the fraction of a millisecond is lost.
  EXPECT_DOUBLE_EQ(process_time_from_utc({1'699'999'000, 250'400'000}, now), 3600.0 - 999.999);
  // Saved two days ago, while the process has run for an hour: before the process started.
  EXPECT_DOUBLE_EQ(process_time_from_utc({1'700'000'000 - 2 * 86'400, 250'000'000}, now),
                   3600.0 - 2 * 86'400);
}

TEST(CompletionClocks, ARoundTripKeepsTheTimeToTheMillisecond) {
  const world::CompletedInfo live = played_completion(platform::seconds_since_start() - 1.23456789);
  const SavableCompletedInfo saved = SavableCompletedInfo::from_info(live);
  const world::CompletedInfo back = saved.restore().value();
  EXPECT_NEAR(back.completed, live.completed, 0.0011);
  // Saved and restored at one instant, the time comes back to within the millisecond lost.
  const world::Now now = fixed_now(5000.0);
  for (const double when : {4999.0, 12.3456789, -86'400.0009}) {
    const double restored =
        SavableCompletedInfo::from_info(played_completion(when), now).restore(now)->completed;
    EXPECT_LE(std::abs(restored - when), 0.001) << when;
  }
}

TEST(SavedCompletion, KeepsCountsDelaysAndNodesAndPricesThemAgain) {
  const world::CompletedInfo live = played_completion(40.0);
  const SavableCompletedInfo saved = SavableCompletedInfo::from_info(live, fixed_now(100.0));
  EXPECT_EQ(saved.completed, (UtcDateTime{1'699'999'940, 250'000'000}));
  const SavableSourceCompletedInfo& robot = saved.stats.at(CodeableKind::Robot);
  EXPECT_EQ(robot.call_stats.size(), 2u);
  EXPECT_NE(std::ranges::find(robot.call_stats,
                              std::pair<std::string, std::uint32_t>{"robo_forward()", 12}),
            robot.call_stats.end());
  EXPECT_EQ(robot.distinct_node_count, 9u);
  EXPECT_EQ(robot.total_node_count, 140u);
  EXPECT_EQ(robot.environmental_delays.size(), 2u);

  const world::CompletedInfo back = saved.restore(fixed_now(100.0)).value();
  EXPECT_DOUBLE_EQ(back.completed, 40.0);
  EXPECT_EQ(*back.stats, *live.stats);  // the costs come back from the counts
}

TEST(SavedCompletion, AnUnknownSignatureFailsTheRestore) {
  const auto restored = saved_calling("robo_fly()").restore(fixed_now(1.0));
  ASSERT_FALSE(restored.has_value());
  EXPECT_EQ(restored.error(), "Unknown Api signature `robo_fly()`");
  EXPECT_TRUE(saved_calling("robo_left()").restore(fixed_now(1.0)).has_value());
}

// A level whose record's completion names no game function: the level goes without its
// completion, one error line is logged, and the record keeps its saved completion.
TEST(SavedCompletion, ALevelLoadsWithoutACompletionThatDoesNotRestore) {
  platform::test_support::LogCapture log(k_progress_log_target);
  LevelProgress record;
  record.completed_info = saved_calling("robo_fly()");
  const LevelProgress before = record;

  world::LevelDefinition definition;
  definition.id = "ab12";
  definition.stages = {world::stage_from_text("s x")};
  world::Level level = world::Level::create(std::move(definition));
  level.completed_info = played_completion(1.0);
  restore_progress(level, record);

  EXPECT_FALSE(level.completed_info.has_value());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"error Unknown Api signature `robo_fly()`"});
  EXPECT_EQ(record, before);
}

TEST(SavedBestScores, UploadStatesSurviveOnlyWhenAccepted) {
  struct Case {
    world::UploadState live;
    bool saved;
    world::UploadState restored;
  };
  const Case cases[] = {
      {world::UploadState::Uploaded, true, world::UploadState::Uploaded},
      {world::UploadState::Pending, false, world::UploadState::NotUploaded},
      {world::UploadState::NotUploaded, false, world::UploadState::NotUploaded},
  };
  const world::Now now = fixed_now(100.0);
  for (const Case& c : cases) {
    world::BestScores best;
    for (world::UploadAwareCompletedInfo* entry : {&best.tu, &best.solution, &best.run}) {
      entry->info = played_completion(50.0);
      entry->code = world::make_code_map({{CodeableKind::Robot, {"robo_forward()"}}});
      entry->uploaded = c.live;
    }
    LevelProgress record;
    record.best_scores = SavableBestScores::from_best_scores(best, now);
    EXPECT_EQ(record.best_scores->solution.uploaded, c.saved);
    EXPECT_EQ(record.best_scores->run.code, best.run.code);  // shared, not copied
    const auto back = restored_best_scores(record, now);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->tu.uploaded, c.restored);
    EXPECT_DOUBLE_EQ(back->run.info.completed, 50.0);
  }
}

TEST(SavedBestScores, AFailingEntryDropsThemAllAndAFailingDisplacedOneOnlyItself) {
  const world::Now now = fixed_now(100.0);
  const SavableCompletedInfo good = SavableCompletedInfo::from_info(played_completion(60.0), now);
  SavableBestScores saved{{good, true, nullptr},       {good, false, nullptr},
                          {good, false, nullptr},      good,
                          saved_calling("robo_fly()"), std::nullopt};
  LevelProgress record;
  record.best_scores = saved;
  {
    platform::test_support::LogCapture log(k_progress_log_target);
    const auto best = restored_best_scores(record, now);
    ASSERT_TRUE(best.has_value());
    EXPECT_TRUE(best->last_best_time.has_value());
    EXPECT_FALSE(best->last_best_solution.has_value());
    EXPECT_FALSE(best->last_best_run.has_value());
    EXPECT_TRUE(log.lines().empty());
  }
  record.best_scores->solution.info = saved_calling("probo_fly()");
  platform::test_support::LogCapture log(k_progress_log_target);
  EXPECT_FALSE(restored_best_scores(record, now).has_value());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"error Unknown Api signature `probo_fly()`"});
}

TEST(SavedUserBranch, RestoresSharingNameAndCodeAndDropsABrokenRun) {
  const world::Now now = fixed_now(100.0);
  SavableUserBranch saved{"mine", world::make_code_map({{CodeableKind::Robot, {"robo_use()"}}}),
                          SavableCompletedInfo::from_info(played_completion(70.0), now)};
  RestoredUserBranch branch = saved.restore(now);
  EXPECT_EQ(branch.name, "mine");
  EXPECT_EQ(branch.code, saved.code);
  ASSERT_TRUE(branch.info.has_value());
  EXPECT_DOUBLE_EQ(branch.info->completed, 70.0);

  platform::test_support::LogCapture log(k_progress_log_target);
  saved.info = saved_calling("robo_fly()");
  branch = saved.restore(now);
  EXPECT_EQ(branch.code, saved.code);
  EXPECT_FALSE(branch.info.has_value());
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace tessarine::compute::progress
