// Cost breakdowns, scores, best-score updates, upload states and score-summary timing.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/level.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::world {
namespace {

using robo_api::CodeableKind;
using std::chrono::seconds;

// The time score adds the robot's costs only: three robo_forward() calls at 450 and one
// robo_left() at 275 give 1350 + 275 = 1625. The other two scores add up both kinds: 3 + 1
// distinct nodes give 4, and 9 + 7 evaluated nodes give 16.
TEST(CompletedInfo, RobotCostsAndScores) {
  // The robot evaluated three phrases 3, 1 and 5 times, the probe one phrase 7 times.
  const CompletedInfo info = completed_info(
      12.5,
      {{CodeableKind::Robot,
        source_completed_info_from_counts(
            CodeableKind::Robot, {{api("robo_forward()"), 3}, {api("robo_left()"), 1}}, 3, 9, {})},
       {CodeableKind::Probe, source_completed_info_from_counts(
                                 CodeableKind::Probe, {{api("probo_forward()"), 4}}, 1, 7, {})}});
  const SourceCompletedInfo& robot = info.stats->at(CodeableKind::Robot);
  EXPECT_EQ(robot.costs, (CostBreakdown{{"robo_forward()", 1350}, {"robo_left()", 275}}));
  EXPECT_EQ(robot.distinct_node_count, 3U);
  EXPECT_EQ(robot.total_node_count, 9U);
  EXPECT_EQ(info.completed, 12.5);
  EXPECT_EQ(tu_score(info), 1625U);  // the probe's 800 do not count
  EXPECT_EQ(solution_score(info), 4U);
  EXPECT_EQ(run_score(info), 16U);
}

// Calls and delays of one kind and the cost breakdown they give.
struct CostCase {
  CodeableKind kind;
  robo_api::CallCounts calls;
  std::vector<EnvironmentalDelay> delays;
  CostBreakdown costs;
};

TEST(CompletedInfo, EnvironmentalDelaysAreBookedApart) {
  // A delay gets a row of its own beside the call that caused it: "robo_use()" is the call,
  // "robo_use" the delay. Delays of one row are summed: the launches bring 805 + 5 of their own
  // and 2000 on top, 2810 together. For the probe, two calls at 400 give 800 and two direction
  // delays at 50 give 100. A call counted 0 times leaves no row.
  const CostCase cases[] = {
      {CodeableKind::Robot,
       {{api("robo_use()"), 1}},
       {delay::UsePowerSwitch{}},
       {{"robo_use()", 400}, {"robo_use", 1000}}},
      {CodeableKind::Robot,
       {},
       {delay::Launch{805}, delay::UseTileId{}, delay::Launch{5}, delay::UseDirection{}},
       {{"Launcher interaction", 2810}, {"robo_use", 500}}},
      {CodeableKind::Probe,
       {{api("probo_use()"), 2}, {api("transmit(vv)"), 0}},
       {delay::UseDirection{}, delay::UseDirection{}},
       {{"probo_use()", 800}, {"probo_use", 100}}},
  };
  for (const CostCase& c : cases) {
    EXPECT_EQ(cost_breakdown(c.kind, c.calls, c.delays), c.costs);
  }
}

TEST(BestScores, FirstCompletionFillsAllThree) {
  // The level starts without best scores, so there is nothing to compare with and the first
  // completion becomes the record of all three scores.
  Level level{.id = "24ee"};
  const CompletedInfo first = completion(5.0, 2000, 10, 100);
  EXPECT_EQ(level.update_best_scores(first, robot_code("a")), BestScoreUpdate::NewBest);
  ASSERT_TRUE(level.best_scores.has_value());
  for (const UploadAwareCompletedInfo* record :
       {&level.best_scores->tu, &level.best_scores->solution, &level.best_scores->run}) {
    EXPECT_EQ(record->info.completed, 5.0);
    EXPECT_EQ(record->uploaded, UploadState::NotUploaded);
    EXPECT_TRUE(code_maps_equal(*record->code, *robot_code("a")));
  }
  // A last-best value holds the record that was displaced, and a first completion displaces none.
  EXPECT_FALSE(level.best_scores->last_best_time || level.best_scores->last_best_solution ||
               level.best_scores->last_best_run);
  EXPECT_EQ(level.completed_info->completed, 5.0);
}

// Stored records (by completion and code), a new completion, and which records it takes over.
struct Record {
  // In every row of the table the new completion has a different time from the stored records, so
  // this value alone tells whether a record was kept or replaced, even where the code is the same.
  double when;
  std::uint64_t time;
  std::uint64_t solution;
  std::uint64_t run;
  std::string_view code;  // a literal: a string here makes GCC 12 see the table uninitialised
};

struct UpdateCase {
  std::string name;
  Record tu;
  Record solution;
  Record run;
  Record fresh;
  // One status covers the whole update, while the three flags below tell what happened to each
  // record; a refreshed status can go with a single replaced record.
  BestScoreUpdate status;
  bool tu_replaced;
  bool solution_replaced;
  bool run_replaced;
};

class BestScoreUpdates : public ::testing::TestWithParam<UpdateCase> {};

UploadAwareCompletedInfo record_of(const Record& record) {
  // Stored records start as Uploaded, so a replaced one can be recognised by its fall back to
  // NotUploaded.
  return {robot_code(record.code),
          completion(record.when, record.time, record.solution, record.run), UploadState::Uploaded};
}

TEST_P(BestScoreUpdates, StatusAndReplacedRecords) {
  const UpdateCase& c = GetParam();
  Level level{.id = "8017"};
  // One last-best slot is filled with a leftover from an earlier update. In rows that replace
  // nothing, all three slots must be empty afterwards, so an update has to clear old values as
  // well as set new ones.
  level.best_scores = BestScores{record_of(c.tu),  record_of(c.solution),
                                 record_of(c.run), completion(0.5, 9000, 90, 900),
                                 std::nullopt,     std::nullopt};
  const CompletedInfo fresh = completion(c.fresh.when, c.fresh.time, c.fresh.solution, c.fresh.run);
  EXPECT_EQ(level.update_best_scores(fresh, robot_code(c.fresh.code)), c.status);
  // The latest completion is stored in every case, also when it improves no record.
  EXPECT_EQ(level.completed_info->completed, c.fresh.when);

  const BestScores& best = *level.best_scores;
  // Checks one record after the update: its completion, upload state and code come either all from
  // the new run or all from before, and the last-best slot is filled exactly when the record was
  // replaced.
  const auto check = [&](const UploadAwareCompletedInfo& record,
                         const std::optional<CompletedInfo>& last_best, const Record& before,
                         bool replaced, std::string_view which) {
    EXPECT_EQ(record.info.completed, replaced ? c.fresh.when : before.when) << which;
    EXPECT_EQ(record.uploaded, replaced ? UploadState::NotUploaded : UploadState::Uploaded)
        << which;
    EXPECT_EQ(record.code->at(CodeableKind::Robot)->front(), replaced ? c.fresh.code : before.code)
        << which;
    // A fatal failure here leaves only the lambda, before the optional is dereferenced; the checks
    // of the other records still run.
    ASSERT_EQ(last_best.has_value(), replaced) << which;
    if (replaced) {
      // The displaced record itself moves into the slot, not the leftover that was there before.
      EXPECT_EQ(last_best->completed, before.when) << which;
    }
  };
  check(best.tu, best.last_best_time, c.tu, c.tu_replaced, "tu");
  check(best.solution, best.last_best_solution, c.solution, c.solution_replaced, "solution");
  check(best.run, best.last_best_run, c.run, c.run_replaced, "run");
}

// The common starting point: with k_a in all three places, a row differs from it only in the new
// completion.
const Record k_a{1.0, 2000, 10, 100, "a"};

// Lower scores are better, and any strictly better score gives NewBest. On a tie the new run takes
// over if it is later and its code differs: in BetterTimeTiesSolution, 1500 beats 2000 and 10 ties
// 10, so both records change, while run 120 loses to 100. In TieWithSameCodeStays the solution
// record already has code "c" and stays. DominatesTuOnly ties the time at 2000 but misses the
// records 5 and 90, so it only refreshes tu.
const UpdateCase k_update_cases[] = {{"BetterRunOnly",
                                      k_a,
                                      k_a,
                                      k_a,
                                      {2.0, 3000, 20, 50, "b"},
                                      BestScoreUpdate::NewBest,
                                      false,
                                      false,
                                      true},
                                     {"BetterTimeTiesSolution",
                                      k_a,
                                      k_a,
                                      k_a,
                                      {2.0, 1500, 10, 120, "b"},
                                      BestScoreUpdate::NewBest,
                                      true,
                                      true,
                                      false},
                                     {"BetterTimeTiesAll",
                                      k_a,
                                      k_a,
                                      k_a,
                                      {2.0, 1500, 10, 100, "b"},
                                      BestScoreUpdate::NewBest,
                                      true,
                                      true,
                                      true},
                                     {"TieWithSameCodeStays",
                                      k_a,
                                      {1.0, 2500, 10, 100, "c"},
                                      k_a,
                                      {2.0, 1500, 10, 100, "c"},
                                      BestScoreUpdate::NewBest,
                                      true,
                                      false,
                                      true},
                                     {"EqualLaterOtherCode",
                                      k_a,
                                      k_a,
                                      k_a,
                                      {2.0, 2000, 10, 100, "b"},
                                      BestScoreUpdate::Refreshed,
                                      true,
                                      true,
                                      true},
                                     {"EqualEarlierOtherCode",
                                      k_a,
                                      k_a,
                                      k_a,
                                      {0.5, 2000, 10, 100, "b"},
                                      BestScoreUpdate::Unchanged,
                                      false,
                                      false,
                                      false},
                                     {"EqualSameCode",
                                      k_a,
                                      k_a,
                                      k_a,
                                      {2.0, 2000, 10, 100, "a"},
                                      BestScoreUpdate::Unchanged,
                                      false,
                                      false,
                                      false},
                                     {"DominatesTuOnly",
                                      k_a,
                                      {1.0, 3000, 5, 200, "s"},
                                      {1.0, 2500, 12, 90, "r"},
                                      {2.0, 2000, 8, 100, "b"},
                                      BestScoreUpdate::Refreshed,
                                      true,
                                      false,
                                      false},
                                     {"WorseEverywhere",
                                      k_a,
                                      k_a,
                                      k_a,
                                      {2.0, 2500, 11, 101, "b"},
                                      BestScoreUpdate::Unchanged,
                                      false,
                                      false,
                                      false}};

// The row's name becomes part of the test name, so names must be unique and hold only letters,
// digits or underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(Rules, BestScoreUpdates, ::testing::ValuesIn(k_update_cases),
                         [](const ::testing::TestParamInfo<UpdateCase>& param) {
                           return param.param.name;
                         });

TEST(BestScores, UploadStatesFollowTheKey) {
  // The records of tu and run share the code "a" and solution has "b", so one fingerprint can
  // address two records at once. The scores are equal throughout and play no part.
  BestScores best{{robot_code("a"), completion(1.0, 2000, 1, 1), UploadState::NotUploaded},
                  {robot_code("b"), completion(1.0, 2000, 1, 1), UploadState::NotUploaded},
                  {robot_code("a"), completion(1.0, 2000, 1, 1), UploadState::NotUploaded},
                  {},
                  {},
                  {}};
  // The key is computed from the code and the level id together. Each record whose own key matches
  // changes state, here tu and run, and the others are left alone.
  best.update_upload_states("24ee", solution_fingerprint(*robot_code("a"), "24ee"),
                            UploadState::Pending);
  EXPECT_EQ(best.tu.uploaded, UploadState::Pending);
  EXPECT_EQ(best.solution.uploaded, UploadState::NotUploaded);
  EXPECT_EQ(best.run.uploaded, UploadState::Pending);
  best.update_upload_states("24ee", solution_fingerprint(*robot_code("b"), "24ee"),
                            UploadState::Uploaded);
  EXPECT_EQ(best.solution.uploaded, UploadState::Uploaded);
  // Another level's fingerprint matches nothing: only a warning.
  best.update_upload_states("24ee", solution_fingerprint(*robot_code("a"), "8017"),
                            UploadState::NotUploaded);
  // The code is the same as tu's and run's, but the key was made for 8017, so both keep Pending
  // and do not fall back to NotUploaded.
  EXPECT_EQ(best.tu.uploaded, UploadState::Pending);
  EXPECT_EQ(best.run.uploaded, UploadState::Pending);
}

const UtcTime k_utc_now =
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 12} + std::chrono::hours{19};
// Ties the two clocks together: 10000 process seconds and k_utc_now are the same moment. A
// completion at process second 9990 therefore lies ten seconds before k_utc_now.
const Now k_now{10000.0, k_utc_now};

TEST(BestScores, LatestBestTime) {
  // The three records complete at different times, and the latest belongs to solution, so looking
  // at tu alone would give the wrong answer.
  BestScores best{{robot_code("a"), completion(9000.25, 2000, 1, 1), UploadState::NotUploaded},
                  {robot_code("a"), completion(9990.5, 2000, 1, 1), UploadState::NotUploaded},
                  {robot_code("a"), completion(-50.0, 2000, 1, 1), UploadState::NotUploaded},
                  {},
                  {},
                  {}};
  // The latest completion is 10000 - 9990.5 = 9.5 seconds ago, which is cut to whole seconds and
  // gives 9.
  EXPECT_EQ(latest_best_time(best, k_now), k_utc_now - seconds(9));
  // With all three completions below zero, the latest would be -1, or 10001 seconds ago. The
  // result is held at process second 0, which is 10000 seconds ago.
  best.solution.info.completed = -3.0;
  best.tu.info.completed = -1.0;
  EXPECT_EQ(latest_best_time(best, k_now),
            k_utc_now - seconds(10000));  // earlier sessions: the start
}

// A score-summary state, the latest best completion (process seconds) and whether a fetch is due.
struct DueCase {
  std::string name;
  StatSummaryState summary;
  // Without a value the level gets no best scores at all, and only the age of the summary decides.
  std::optional<double> best_completed;
  bool due;
};

class StatSummaryDue : public ::testing::TestWithParam<DueCase> {};

TEST_P(StatSummaryDue, Timings) {
  const DueCase& c = GetParam();
  Level level{.id = "24ee", .stat_summary = c.summary};
  // The best score is entered through the normal update on an empty level, so all three records
  // get this completion time.
  if (c.best_completed) {
    (void)level.update_best_scores(completion(*c.best_completed, 2000, 1, 1), robot_code("a"));
  }
  // The level takes the current time from its caller, so the fixed k_now makes the limits below
  // exact and independent of the real clock.
  EXPECT_EQ(level.stat_summary_due(k_now), c.due);
}

// A summary is due when none was asked for or when the last request or fetch is over an hour old:
// 3601 seconds and 61 minutes are due, 59 minutes is not. A newer best score makes it due sooner,
// but not at once: 9990 is ten seconds old and counts, 9997 is three seconds old and does not yet.
// A best at 9980 is 20 seconds old, so a request 5 seconds ago already covers it and one 30
// seconds ago does not.
INSTANTIATE_TEST_SUITE_P(
    Rules, StatSummaryDue,
    ::testing::Values(
        DueCase{"NeverAsked", StatSummaryPending{}, std::nullopt, true},
        DueCase{"AskedRecentlyNoBest", StatSummaryPending{k_utc_now - seconds(600)}, std::nullopt,
                false},
        DueCase{"AskedLongAgo", StatSummaryPending{k_utc_now - seconds(3601)}, std::nullopt, true},
        DueCase{"Fetched59MinutesAgoOlderBest", stat_summary_received(k_utc_now - seconds(59 * 60)),
                6000.0, false},
        DueCase{"Fetched61MinutesAgo", stat_summary_received(k_utc_now - seconds(61 * 60)), 6000.0,
                true},
        DueCase{"BestTenSecondsOldAfterFetch", stat_summary_received(k_utc_now - seconds(59 * 60)),
                9990.0, true},
        DueCase{"BestThreeSecondsOldAfterFetch",
                stat_summary_received(k_utc_now - seconds(59 * 60)), 9997.0, false},
        DueCase{"AskedAfterBest", StatSummaryPending{k_utc_now - seconds(5)}, 9980.0, false},
        DueCase{"AskedBeforeBest", StatSummaryPending{k_utc_now - seconds(30)}, 9980.0, true}),
    [](const ::testing::TestParamInfo<DueCase>& param) { return param.param.name; });

}  // namespace
}  // namespace tessarine::compute::world
