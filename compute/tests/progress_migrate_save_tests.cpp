// Reading slot documents of every version: which steps run, the hash check at the last-but-one
// version, the record of the document before migration, the error excerpt, and an unversioned
// document from an old release read into a current profile.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "progress/gzip.hpp"
#include "progress/migrate/migrate.hpp"
#include "saved_language_names.hpp"

namespace tessarine::compute::progress::migrate {
namespace {

// The documents built here carry this id, and one of the migration steps replaces it. Whether it
// is still there after a migration therefore tells if that step ran.
constexpr std::string_view k_id = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";

std::string read_fixture(std::string_view name) {
  // Binary mode keeps the line ends as they are in the file on every platform.
  std::ifstream in(std::string(TESSARINE_SAVE_FIXTURES) + "/" + std::string(name),
                   std::ios::binary);
  // An ASSERT can't be used in a function that returns a value. If the file is missing the test is
  // marked as failed and goes on with an empty text.
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A profile document at `version` (JSON text), with `extra` members appended.
std::string document(std::string_view version, std::string_view extra = "") {
  // `version` is pasted unquoted, so a case can pass `10.0` or a quoted string. `extra` must begin
  // with its own comma. `viewing_facility` is false on purpose: the last step sets it to true,
  // which makes a migration visible in the result.
  return "{\"profile_id\":\"" + std::string(k_id) +
         "\",\"levels\":[],\"preferred_world_speed\":1,\"viewing_facility\":false,\"version\":" +
         std::string(version) + std::string(extra) + "}";
}

struct VersionCase {
  // GoogleTest uses this as part of the test's name, so it must be unique in the table and hold
  // only letters, digits and underscores.
  std::string name;
  std::string text;
  std::string outcome;           // "current", "migrated" or "error: " and the message
  bool steps_from_zero = false;  // the first step ran (it names the current level)
  bool last_step_only = false;   // only the last step ran (the profile id survived)
  std::optional<std::uint64_t> newer = std::nullopt;  // the error names a newer game's version
};

class MigrateSaveVersionTest : public testing::TestWithParam<VersionCase> {};

TEST_P(MigrateSaveVersionTest, RunsTheStepsTheVersionNeeds) {
  const VersionCase& item = GetParam();
  const auto save = migrate_save(item.text);
  if (item.outcome.starts_with("error: ")) {
    ASSERT_FALSE(save.has_value());
    EXPECT_EQ("error: " + save.error().message, item.outcome);
    // For an error that isn't about a newer version both sides are empty, so this also checks that
    // a hash mismatch or broken JSON doesn't claim a newer game.
    EXPECT_EQ(save.error().newer_version, item.newer);
    return;
  }
  ASSERT_TRUE(save.has_value()) << save.error().message;
  EXPECT_EQ(save->migrated, item.outcome == "migrated");
  EXPECT_EQ(save->progress.version, k_current_version);
  // The hash is compared only after a migration. A current document may carry any hash or none, as
  // the first two cases show.
  if (save->migrated) {
    EXPECT_EQ(save->progress.migration_hash, current_migration_hash());
    EXPECT_TRUE(save->progress.viewing_facility);
  } else {
    EXPECT_FALSE(save->progress.viewing_facility);
  }
  // These documents have 1 as `current_level_set_index`, which the first step turns into the id
  // "8017". A later start would leave the id unset.
  if (item.steps_from_zero) {
    EXPECT_EQ(save->progress.current_level_id, "8017");
  }
  if (item.last_step_only) {
    EXPECT_EQ(save->progress.profile_id.text(), k_id);
  }
  // A migration that starts before the last step in these cases also passes the step that sets a
  // fresh profile id, so the old one must be gone.
  if (item.outcome == "migrated" && !item.last_step_only) {
    EXPECT_NE(save->progress.profile_id.text(), k_id);
  }
}

std::vector<VersionCase> version_cases() {
  const std::string hash_9 = migration_hash_for(9).value();
  const std::string from_zero = R"(,"current_level_set_index":1)";
  // Only a version written as a plain non-negative integer counts. `"3"`, `-1`, `2.0` and even
  // `10.0` are treated as version zero and go through the steps from the start. The hash matters
  // at version 9 alone: the wrong one at version 5 is ignored, and the right one doesn't make
  // version 11 acceptable. In the excerpt case column 144 is the quote that closes `"Xx"`.
  return {
      {"CurrentIsReadAsItIs", document("10", R"(,"migration_hash":"anything")"), "current"},
      {"CurrentWithoutHash", document("10"), "current"},
      {"FractionalTenCountsAsZero", document("10.0", from_zero), "migrated", true},
      {"TypedReadErrorCarriesAnExcerpt", document("10", R"(,"language":"Xx")"),
       "error: unknown variant `Xx`, expected one of " + test_support::saved_language_names() +
           " at line 1 column 144, json: ...:10,\"language\":\"Xx\"}\u250B..."},
      {"NineWithItsHashRunsTheLastStep", document("9", R"(,"migration_hash":")" + hash_9 + "\""),
       "migrated", false, true},
      {"NineWithAnotherHash", document("9", R"(,"migration_hash":"00")"),
       "error: migration_hash mismatch"},
      {"NineWithoutHash", document("9"), "error: migration_hash mismatch"},
      {"NineWithANumberHash", document("9", R"(,"migration_hash":9)"),
       "error: migration_hash mismatch"},
      {"FiveIgnoresTheHash", document("5", R"(,"migration_hash":"00")"), "migrated"},
      {"Eleven", document("11"), "error: Expected progress version `10`, got `11`", false, false,
       11},
      {"ElevenWithTheHashOfNine", document("11", R"(,"migration_hash":")" + hash_9 + "\""),
       "error: Expected progress version `10`, got `11`", false, false, 11},
      {"FarFuture", document("18446744073709551615"),
       "error: Expected progress version `10`, got `18446744073709551615`", false, false,
       18446744073709551615ULL},
      {"NoVersion",
       R"({"levels":[0,{"solution":[],"info_pages_read":0,"succeeded":false}],)"
       R"("preferred_world_speed":1,"current_level_set_index":1})",
       "migrated", true},
      {"StringVersionCountsAsZero", document("\"3\"", from_zero), "migrated", true},
      {"NegativeVersionCountsAsZero", document("-1", from_zero), "migrated", true},
      {"FractionalVersionCountsAsZero", document("2.0", from_zero), "migrated", true},
      {"NotJson", "{\"version\":", "error: EOF while parsing a value at line 1 column 11"},
  };
}

INSTANTIATE_TEST_SUITE_P(Versions, MigrateSaveVersionTest, testing::ValuesIn(version_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// The digits are written out because version_cases takes its hash from migration_hash_for itself
// and would go on passing if the result changed, while existing saves at version 9 would be
// refused.
TEST(MigrateSaveTest, HashOfTheLastButOneVersionIsFrozen) {
  EXPECT_EQ(migration_hash_for(9).value(),
            "471ddfaf8cb03b57e2c5559a90394c39ab906431b3f6352043722a4910ff0721");
}

TEST(MigrateSaveTest, RecordsTheDocumentBeforeMigrationWithoutNesting) {
  auto parsed =
      JsonValue::parse(R"({"version":3,"before_migration":"older copy",)"
                       R"("before_migration_date":"2020-01-01T00:00:00+00:00","levels":[]})");
  ASSERT_TRUE(parsed.has_value());
  // Comparing the whole result with true fails for an error as well as for a document on which no
  // step ran.
  ASSERT_EQ(migrate_document(*parsed), true);
  const auto copy_text = parsed->get("before_migration").string();
  ASSERT_TRUE(copy_text.has_value());
  // The copy is the old text with its own `before_migration` set to null. Otherwise each migration
  // would wrap the previous copy in a new one and the save would keep growing. The old date stays
  // inside the copy, while the outer date is replaced.
  EXPECT_EQ(*copy_text, R"({"version":3,"before_migration":null,)"
                        R"("before_migration_date":"2020-01-01T00:00:00+00:00","levels":[]})");
  const auto date = parsed->get("before_migration_date").string();
  ASSERT_TRUE(date.has_value());
  EXPECT_TRUE(date->ends_with("+00:00")) << *date;
  EXPECT_NE(*date, "2020-01-01T00:00:00+00:00");
  EXPECT_TRUE(parsed->get("version").equals_number(10));
  EXPECT_EQ(parsed->get("migration_hash").string(), current_migration_hash());
}

TEST(MigrateSaveTest, CurrentDocumentGainsNothing) {
  auto parsed = JsonValue::parse(document("10"));
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(migrate_document(*parsed), false);
  // The document has no `migration_hash`, and none is added. The text built by document() is
  // already compact, so the two can be compared directly.
  EXPECT_EQ(parsed->compact(), document("10"));
}

TEST(MigrateSaveTest, UnversionedDocumentBecomesACurrentProfile) {
  const auto save = migrate_save(read_fixture("unversioned.json"));
  ASSERT_TRUE(save.has_value()) << save.error().message;
  EXPECT_TRUE(save->migrated);
  const Progress& progress = save->progress;
  EXPECT_EQ(progress.version, 10u);
  EXPECT_EQ(progress.migration_hash, current_migration_hash());
  EXPECT_EQ(progress.current_level_id, "4c71");
  EXPECT_TRUE(progress.viewing_facility);
  EXPECT_EQ(progress.preferred_world_speed, 2);
  EXPECT_EQ(progress.shown_overlays, std::set<Overlay>{Overlay::TypeHere});
  ASSERT_EQ(progress.levels.size(), 2u);
  // The ids come from the positions of the levels, 1 and 2, through the first step. The same step
  // sets `design_hash` to "none".
  const std::vector<std::string> ids = {"8017", "4c71"};
  const std::vector<std::vector<std::string>> robot_lines = {{"robo_forward()", "robo_left()"}, {}};
  for (std::size_t index = 0; index < 2; ++index) {
    const LevelProgress& level = progress.levels[index];
    EXPECT_EQ(level.id, ids[index]);
    EXPECT_EQ(level.design_hash, "none");
    EXPECT_FALSE(level.satisfied_requirements);
    EXPECT_FALSE(level.completed_info.has_value());
    ASSERT_EQ(level.solutions.size(), 1u);
    const auto& lines = level.solutions.begin()->second;
    // A level without a solution would have a null pointer here. The second level has an empty
    // list of lines, which is not the same thing.
    ASSERT_TRUE(lines != nullptr);
    EXPECT_EQ(std::vector<std::string>(lines->begin(), lines->end()), robot_lines[index]);
  }
  EXPECT_EQ(progress.levels[0].info_pages_read, 2u);
  EXPECT_TRUE(progress.levels[0].succeeded);
}

// ---- The error excerpt ----

struct ExcerptCase {
  std::string name;
  std::string text;
  std::uint64_t column;
  std::string excerpt;  // what follows "m, json: "
};

class ExcerptTest : public testing::TestWithParam<ExcerptCase> {};

TEST_P(ExcerptTest, ShowsTheTextAroundTheColumn) {
  const ExcerptCase& item = GetParam();
  const std::string message = message_with_excerpt("m", item.text, item.column);
  EXPECT_EQ(message, "m, json: " + item.excerpt);
  // A cut inside a multi-byte character would leave bytes that aren't valid UTF-8.
  EXPECT_TRUE(is_utf8(message));
}

// The digit at a position is the position modulo 10, so an excerpt that starts up to nine places
// off doesn't match.
std::string digits(std::size_t count) {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) text.push_back(char('0' + index % 10));
  return text;
}

std::string repeated(std::string_view chunk, std::size_t count) {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) text += chunk;
  return text;
}

std::vector<ExcerptCase> excerpt_cases() {
  const std::string ascii = digits(200);
  const std::string marker = "\u250B";
  // The start is counted in characters and the lengths in bytes. Column 100 skips 81 characters,
  // then shows up to 20 bytes before the marker and up to 30 after it. A character that doesn't
  // fit whole is left for the next part: of the three-byte signs six (18 bytes) stand before the
  // marker and ten (30 bytes) after it. With `ééx` in front, column 21 skips 2 characters, which
  // are 4 bytes. Small columns such as 5 and 2 skip one character, and the dots are written even
  // when nothing was cut.
  return {
      {"ColumnOneHundred", ascii, 100,
       "..." + ascii.substr(81, 20) + marker + ascii.substr(101, 30) + "..."},
      {"SmallColumn", ascii, 5,
       "..." + ascii.substr(1, 20) + marker + ascii.substr(21, 30) + "..."},
      {"ShortText", "abc", 2, "...bc" + marker + "..."},
      {"ColumnPastTheText", "abc", 90, "..." + marker + "..."},
      {"ThreeByteCharactersAreNotSplit", repeated("\u20AC", 40), 0,
       "..." + repeated("\u20AC", 6) + marker + repeated("\u20AC", 10) + "..."},
      {"SkipCountsCharacters", "\u00E9\u00E9x" + ascii, 21,
       "...x" + ascii.substr(0, 19) + marker + ascii.substr(19, 30) + "..."},
  };
}

INSTANTIATE_TEST_SUITE_P(Excerpts, ExcerptTest, testing::ValuesIn(excerpt_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tessarine::compute::progress::migrate
