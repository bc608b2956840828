// Applying saved level records to built levels: design checks, flags, the syntax requirement,
// score summaries and the read counts of the unlock lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progress/restore.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::progress {
namespace {

using robo_api::CodeableKind;
using world::Level;
using world::StatSummaryReceived;
using world::UtcTime;

// Two normal stages, two pre-scan and three scan entries (two visible before the requirement)
// and a company message.
Level level_with_lists(std::string id) {
  // The level is built through the same definition for each test, so only the id differs; the id
  // also picks whether a syntax requirement applies, as the cases for "24ee" and "8017" show.
  world::LevelDefinition definition;
  definition.id = std::move(id);
  definition.stages = {world::stage_from_text("s x"), world::stage_from_text("s n x")};
  // These two entries and the three below equal the default totals in Saved (2 and 3). If they
  // drift apart, the default cases turn into cases of a list that grew or shrank.
  definition.pre_scan_unlocks = world::message_unlocks(2);
  definition.unlocks = world::message_unlocks(3);
  definition.total_scans = 2;
  // The table test reads level.company->read without a check, so the level needs a company.
  definition.companies = {translation::CompanyId::Arrive};
  return Level::create(std::move(definition));
}

// A saved read count and total against the number of entries, and the count kept.
TEST(RestoreProgress, ReadCounts) {
  struct Case {
    std::uint64_t read, total;
    std::size_t entries, kept;
  };
  // A count below its known total is kept as it is: 1 of 5 stays 1 with three entries. Once
  // everything was read, a longer list resets it: 2 of 2 with three entries gives 0. With the
  // total 999 the old length is unknown, so 4 is kept when the list has four entries, but 3 is
  // dropped to 0.
  const Case cases[] = {
      {2, 3, 3, 2},
      {3, 3, 3, 3},
      {2, 2, 3, 0},  // the list grew: shown again from the
                     // start
      {1, 5, 3, 1},
      {4, 999, 4, 4},
      {3, 999, 4, 0},
      {0, 999, 0, 0},
      {1000, 999, 1000, 0},  // an unknown total keeps only counts up to 999
      {7, 9, 4, 4},          // more read than the list holds: cut to the list
      {3, 2, 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(restored_read_count(c.read, c.total, c.entries), c.kept)
        << c.read << "/" << c.total << " of " << c.entries;
  }
}

// What a saved record holds; the defaults are a record of the level's own design with nothing
// achieved and nothing read.
struct Saved {
  // No value means a record saved without a hash, which is restored like one of the same design.
  // The word "level" is swapped for the real hash in the test body, because the table is written
  // before any level exists.
  std::optional<std::string> design_hash = "level";  // "level" stands for the level's own
  bool succeeded = false;
  bool cheesed = false;
  bool satisfied = false;
  bool company_read = false;
  // When empty, no robot solution is put into the record at all, rather than a solution without
  // lines.
  std::vector<std::string> robot_program{};
  std::uint64_t pre_read = 0, pre_total = 2, read = 0, total = 3;
};

// What the level holds afterwards; the defaults are a restored record of nothing achieved.
struct Restored {
  bool taken_over = true;  // completion, summary, time and flags taken over
  bool succeeded = false;
  bool cheesed = false;
  // No value means nothing is left to meet, either because the level asks for nothing or because
  // the record satisfies it. In the table, false goes with a program lacking the loop or with a
  // record of another design, and true with a program that has the branch but not the comparison.
  std::optional<bool> requirement{};
  bool company_read = false;
  std::size_t pre_scans_read = 0, scans_read = 0;
};

struct RestoreCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  std::string name;
  std::string level_id = "aa01";  // "24ee" needs a loop, "8017" a branch and a comparison
  Saved saved{};
  Restored expected{};
};

class RestoreTable : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreTable, Applies) {
  const RestoreCase& c = GetParam();
  // The level comes first because the record below may need its design hash.
  Level level = level_with_lists(c.level_id);

  LevelProgress saved;
  if (c.saved.design_hash) {
    saved.design_hash =
        *c.saved.design_hash == "level" ? level.design_hash.str() : *c.saved.design_hash;
  }
  saved.succeeded = c.saved.succeeded;
  saved.cheesed = c.saved.cheesed;
  saved.satisfied_requirements = c.saved.satisfied;
  saved.company_message_read = c.saved.company_read;
  // Both numbers differ from a default SolveDuration, so the check further down can tell a
  // restored time from an untouched one.
  saved.solve = {42, 7};
  saved.pre_scans_read = c.saved.pre_read;
  saved.total_pre_scans = c.saved.pre_total;
  saved.scans_read = c.saved.read;
  saved.total_scans = c.saved.total;
  if (!c.saved.robot_program.empty()) {
    saved.solutions.emplace(CodeableKind::Robot, std::make_shared<const std::vector<std::string>>(
                                                     c.saved.robot_program));
  }
  // Both records are handed over in every case, so a level that ends up without them shows that
  // restoring turned them down.
  RestoredRecords records;
  records.completed_info =
      world::CompletedInfo{-5.0, std::make_shared<const world::CompletedStats>()};
  records.stat_summary = world::stat_summary_received(UtcTime{std::chrono::seconds(1000)});

  restore_progress(level, saved, records);
  const Restored& expected = c.expected;
  EXPECT_EQ(level.completed_info.has_value(), expected.taken_over);
  EXPECT_EQ(std::holds_alternative<StatSummaryReceived>(level.stat_summary), expected.taken_over);
  EXPECT_EQ(level.solve,
            (expected.taken_over ? world::SolveDuration{42, 7} : world::SolveDuration{}));
  EXPECT_EQ(level.succeeded, expected.succeeded);
  EXPECT_EQ(level.cheesed, expected.cheesed);
  // This compares optionals, so an unmet requirement (false) and no open requirement (no value)
  // count as different results.
  EXPECT_EQ(level.requirement, expected.requirement);
  EXPECT_EQ(level.company->read, expected.company_read);
  EXPECT_EQ(level.pre_scans_read, expected.pre_scans_read);
  EXPECT_EQ(level.scans_read, expected.scans_read);
  // Success must reach each stage, not just the level's own flag; without it no stage may carry an
  // outcome.
  for (const world::SharedStage& shared : level.stages) {
    EXPECT_EQ(shared->outcome.has_value(), expected.succeeded);
  }
}

// With another design only the read counts can survive, and they still follow the list rule: in
// OtherDesignListGrew 2 of 1 against two entries and 3 of 2 against three both give 0. In that
// situation neither the satisfied flag nor a saved program with a loop meets the requirement, as
// OtherDesignKeepsOnlyReadCounts shows. UnknownTotals keeps 2 for the two pre-scan entries but
// gives 0 for the three scan entries.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoreTable,
    ::testing::Values(
        RestoreCase{.name = "SameDesign",
                    .saved = {.succeeded = true,
                              .cheesed = true,
                              .company_read = true,
                              .pre_read = 2,
                              .read = 3,
                              .total = 3},
                    .expected = {.succeeded = true,
                                 .cheesed = true,
                                 .company_read = true,
                                 .pre_scans_read = 2,
                                 .scans_read = 3}},
        RestoreCase{
            .name = "NoHashSaved",
            .saved = {.design_hash = std::nullopt, .cheesed = true, .pre_read = 1, .read = 1},
            .expected = {.cheesed = true, .pre_scans_read = 1, .scans_read = 1}},
        RestoreCase{.name = "OtherDesignKeepsOnlyReadCounts",
                    .level_id = "24ee",
                    .saved = {.design_hash = "0123",
                              .succeeded = true,
                              .cheesed = true,
                              .satisfied = true,
                              .company_read = true,
                              .robot_program = {"loop"},
                              .pre_read = 2,
                              .read = 2},
                    .expected = {.taken_over = false,
                                 .requirement = false,
                                 .pre_scans_read = 2,
                                 .scans_read = 2}},
        RestoreCase{.name = "OtherDesignListGrew",
                    .saved = {.design_hash = "0123",
                              .succeeded = true,
                              .cheesed = true,
                              .company_read = true,
                              .pre_read = 2,
                              .pre_total = 1,
                              .read = 3,
                              .total = 2},
                    .expected = {.taken_over = false}},
        RestoreCase{.name = "UnknownTotals",
                    .saved = {.pre_read = 2, .pre_total = 999, .read = 2, .total = 999},
                    .expected = {.pre_scans_read = 2}},
        RestoreCase{.name = "SatisfiedFlag", .level_id = "8017", .saved = {.satisfied = true}},
        RestoreCase{.name = "SavedProgramMeetsLoop",
                    .level_id = "24ee",
                    .saved = {.robot_program = {"loop", "  robo_left()"}}},
        RestoreCase{.name = "SavedProgramMissesLoop",
                    .level_id = "24ee",
                    .saved = {.robot_program = {"robo_left()"}},
                    .expected = {.requirement = false}},
        RestoreCase{.name = "SavedProgramMeetsBranch",
                    .level_id = "8017",
                    .saved = {.robot_program = {"while x < 3", "  robo_left()"}}},
        RestoreCase{.name = "SavedProgramMissesBranch",
                    .level_id = "8017",
                    .saved = {.robot_program = {"if a and b", "  robo_left()"}},
                    .expected = {.requirement = true}}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(RestoreProgress, KeepsANewerOwnSummary) {
  Level level = level_with_lists("aa01");
  const UtcTime own{std::chrono::seconds(2000)};
  level.stat_summary = world::stat_summary_received(own);
  // An older summary (1000) must not replace the level's own (2000). With equal times the result
  // reads the same whichever one is kept.
  for (const int saved_seconds : {1000, 2000}) {
    // An untouched LevelProgress is enough here: it passes the design check, as the newer summary
    // taken over below confirms, so only the times decide.
    restore_progress(level, LevelProgress{},
                     {.stat_summary = world::stat_summary_received(
                          UtcTime{std::chrono::seconds(saved_seconds)})});
    EXPECT_EQ(std::get<StatSummaryReceived>(level.stat_summary).parsed(), own);
  }
  // One later than the level's own does replace it, which shows that the loop above was not
  // passing merely because summaries are ignored.
  restore_progress(
      level, LevelProgress{},
      {.stat_summary = world::stat_summary_received(UtcTime{std::chrono::seconds(3000)})});
  EXPECT_EQ(std::get<StatSummaryReceived>(level.stat_summary).parsed(),
            UtcTime{std::chrono::seconds(3000)});
}

// A profile may hold several records under one id; the last one is the level's.
TEST(RestoreProgress, TheLastRecordSavedUnderTheLevelsIdIsRestored) {
  // The total of 2 matches the level's two pre-scan entries, so a count of 1 or 2 is restored
  // unchanged and tells which record was used.
  const auto record = [](std::string id, std::uint64_t pre_scans_read) {
    LevelProgress saved;
    saved.id = std::move(id);
    saved.pre_scans_read = pre_scans_read;
    saved.total_pre_scans = 2;
    return saved;
  };
  Progress profile;
  // The wanted record is neither the first match nor the last element: another id stands between
  // the two "aa01" records, and a record given no id ends the list. Taking the first match would
  // give 1 instead of 2.
  profile.levels = {record("aa01", 1), record("zz99", 0), record("aa01", 2), LevelProgress{}};
  Level level = level_with_lists("aa01");
  restore_saved_level(level, profile);
  EXPECT_EQ(level.pre_scans_read, 2U);

  // An id that no record carries leaves the level as it was built, with nothing read.
  Level unsaved = level_with_lists("bb02");
  restore_saved_level(unsaved, profile);
  EXPECT_EQ(unsaved.pre_scans_read, 0U);
}

}  // namespace
}  // namespace tessarine::compute::progress
