// The saved records of a profile: the level record, the saved completions, best scores and
// branches, and the whole save document, each with its reading rules on bad input; and a
// hand-written profile that must come back byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include "progress/save_json.hpp"
#include "saved_language_names.hpp"

namespace tessarine::compute::progress {
namespace {

// All members own their text, because many inputs and expected texts are put together at run time
// by the helpers below. The name does more than label a case: `SavableRead` picks the reader by
// its first letters.
struct RecordCase {
  std::string name;
  std::string input;
  std::string written;  // the record written back, or "error: " and the message
};

// GoogleTest takes this as the name of the case, so within one table the names have to be unique
// and free of spaces and punctuation. The four tables of this file share it.
std::string case_name(const testing::TestParamInfo<RecordCase>& info) {
  return info.param.name;
}

// Reads `text` with `read`, writes the value back and reads that again: the written text, or
// the first error.
template <class Read>
std::string read_and_write(std::string_view text, Read read) {
  // `read` decides the record type. The type of `value` and the `write_json` overload follow from
  // it, so the same helper serves the level records, the score summaries and the savable records.
  const auto value = read_json_document(text, read);
  if (!value) return "error: " + value.error().message;
  std::string written;
  JsonWriter out(written);
  write_json(out, *value);
  // The text just written goes through the same reader. This checks that the writer gives what the
  // reader takes, and that no member is lost or changed on the way, as far as `==` compares it.
  const auto again = read_json_document(written, read);
  // `EXPECT` and not `ASSERT`, because GoogleTest's `ASSERT` macros return without a value and do
  // not compile in a function that returns a string. The `if` after it therefore guards the access
  // to `*again`.
  EXPECT_TRUE(again.has_value()) << written;
  if (again) {
    EXPECT_TRUE(*again == *value) << written;
  }
  return written;
}

// `text` with the first `from` replaced by `to`.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  // The first match alone is changed. A pattern that occurs several times has to be passed with
  // enough text around it: `"lowest":4` is unique in `k_stored`, while `"lowest":` occurs three
  // times.
  const std::size_t at = out.find(from);
  // A pattern that isn't there is reported by its text, since otherwise a case would quietly test
  // the unchanged input. The check after it is still needed, as `replace` at `npos` would throw
  // `std::out_of_range`.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

// ---- LevelProgress ----

const std::string k_level_required =
    R"("solutions":{},"info_pages_read":0,"satisfied_requirements":false,"succeeded":false)";

// What the writer gives for a level with nothing but its required members. Absent optional values
// are written as null and not left out, the two totals default to 999 and the key order is fixed.
// The other successful cases replace a few members of this text, so they check the rest of it as
// well.
const std::string k_level_written =
    R"({"solutions":{},"completed_info":null,"best_scores":null,"stat_summary":null,)"
    R"("info_pages_read":0,"user_branches":{},"current_user_branch":null,"pre_scans_read":0,)"
    R"("total_pre_scans":999,"scans_read":0,"total_scans":999,"id":null,"design_hash":null,)"
    R"("satisfied_requirements":false,"succeeded":false,"cheesed":false,)"
    R"("solve":{"secs":0,"nanos":0},"company_message_read":false})";

// The opening brace and the required members take columns 1 to 84 and the comma 85, so extra
// members start at column 86 and `"cheesed":null` ends at 99. Because the required members come
// first, naming one of them again in `members` makes a duplicate key, which `SucceededTwice` uses.
std::string level(std::string_view members) {
  return "{" + k_level_required + (members.empty() ? "" : ",") + std::string(members) + "}";
}

// `from` is matched against the written order, not the order of the input: in `StoredTotalsKept`
// it has to include `"scans_read":0`, which the writer puts between the two totals.
std::string level_written(std::string_view from, std::string_view to) {
  return replaced(k_level_written, from, to);
}

class LevelProgressRead : public testing::TestWithParam<RecordCase> {};

// Record members and map keys differ on repeats. A member given twice, such as `succeeded`, is an
// error; a solution kind or a branch name given twice keeps the later value, so
// `{"Robot":["first"],"Robot":["second"]}` becomes `{"Robot":["second"]}`.
TEST_P(LevelProgressRead, ReadsAndWritesBack) {
  EXPECT_EQ(read_and_write(GetParam().input, read_as<LevelProgress>), GetParam().written);
}

// With both `solutions` and `succeeded` missing, the error names `solutions`, the earlier one.
// `solve` carries whole seconds out of the nanoseconds, so 1 s and 1500000000 ns become 2 s and
// 500000000 ns. 18446744073709551614 s with 4000000000 ns would carry 4 s, pass the u64 limit, and
// is refused at the closing brace. An unknown kind is reported at the colon after the key, column
// 22 for `robot`. `score_counts` keep the order they were read in, so 2000 stays before 1500.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelProgressRead,
    testing::Values(
        RecordCase{"MissingTotalsAre999", level(""), k_level_written},
        RecordCase{"AbsentOptionalsAreNull",
                   level(R"("completed_info":null,"best_scores":null,"stat_summary":null,)"
                         R"("id":null,"design_hash":null,"current_user_branch":null)"),
                   k_level_written},
        RecordCase{"StoredTotalsKept", level(R"("total_pre_scans":0,"total_scans":4)"),
                   level_written(R"("total_pre_scans":999,"scans_read":0,"total_scans":999)",
                                 R"("total_pre_scans":0,"scans_read":0,"total_scans":4)")},
        RecordCase{"MissingSucceeded",
                   R"({"solutions":{},"info_pages_read":0,"satisfied_requirements":false})",
                   "error: missing field `succeeded` at line 1 column 67"},
        RecordCase{"MissingSolutionsAndSucceeded",
                   R"({"info_pages_read":0,"satisfied_requirements":false})",
                   "error: missing field `solutions` at line 1 column 52"},
        RecordCase{"NotAnObject", "null",
                   "error: invalid type: null, expected struct LevelProgress at line 1 column 4"},
        RecordCase{
            "KindInLowerCase",
            R"({"solutions":{"robot":[]},"info_pages_read":0,"satisfied_requirements":false,"succeeded":false})",
            "error: unknown variant `robot`, expected `Robot` or `Probe` at line 1 column 22"},
        RecordCase{
            "RobotAndEmptyProbe",
            replaced(level(""), R"("solutions":{})",
                     R"("solutions":{"Probe":[],"Robot":["a","b"]})"),
            level_written(R"("solutions":{})", R"("solutions":{"Robot":["a","b"],"Probe":[]})")},
        RecordCase{"RobotTwiceKeepsTheSecond",
                   replaced(level(""), R"("solutions":{})",
                            R"("solutions":{"Robot":["first"],"Robot":["second"]})"),
                   level_written(R"("solutions":{})", R"("solutions":{"Robot":["second"]})")},
        RecordCase{"SolutionsNull", replaced(level(""), R"("solutions":{})", R"("solutions":null)"),
                   "error: invalid type: null, expected a map at line 1 column 17"},
        RecordCase{"SolutionsArray", replaced(level(""), R"("solutions":{})", R"("solutions":[])"),
                   "error: invalid type: sequence, expected a map at line 1 column 14"},
        RecordCase{"InfoPagesNegative",
                   replaced(level(""), R"("info_pages_read":0)", R"("info_pages_read":-1)"),
                   "error: invalid value: integer `-1`, expected u64 at line 1 column 36"},
        RecordCase{"InfoPagesFraction",
                   replaced(level(""), R"("info_pages_read":0)", R"("info_pages_read":1.5)"),
                   "error: invalid type: floating point `1.5`, expected u64 at line 1 column 37"},
        RecordCase{"InfoPagesWholeFloat",
                   replaced(level(""), R"("info_pages_read":0)", R"("info_pages_read":3.0)"),
                   "error: invalid type: floating point `3.0`, expected u64 at line 1 column 37"},
        RecordCase{
            "InfoPagesMax",
            replaced(level(""), R"("info_pages_read":0)",
                     R"("info_pages_read":18446744073709551615)"),
            level_written(R"("info_pages_read":0)", R"("info_pages_read":18446744073709551615)")},
        RecordCase{"InfoPagesPastMax",
                   replaced(level(""), R"("info_pages_read":0)",
                            R"("info_pages_read":18446744073709551616)"),
                   "error: invalid value: integer `18446744073709551616`, expected u64 at line 1 "
                   "column 54"},
        RecordCase{"CheesedNull", level(R"("cheesed":null)"),
                   "error: invalid type: null, expected a boolean at line 1 column 99"},
        RecordCase{"UnknownKeySkipped", level(R"("colour":[1,{"a":null}],"id":"8017")"),
                   level_written(R"("id":null)", R"("id":"8017")")},
        RecordCase{"SucceededTwice", level(R"("succeeded":true)"),
                   "error: duplicate field `succeeded` at line 1 column 97"},
        RecordCase{"SolveCarriesNanos", level(R"("solve":{"secs":1,"nanos":1500000000})"),
                   level_written(R"("secs":0,"nanos":0)", R"("secs":2,"nanos":500000000)")},
        RecordCase{"SolveOverflow",
                   level(R"("solve":{"nanos":4000000000,"secs":18446744073709551614})"),
                   "error: overflow deserializing Duration at line 1 column 141"},
        RecordCase{"SolveMissingNanos", level(R"("solve":{"secs":1})"),
                   "error: missing field `nanos` at line 1 column 103"},
        RecordCase{"SolveNanosPast32Bits", level(R"("solve":{"secs":1,"nanos":4294967296})"),
                   "error: invalid value: integer `4294967296`, expected u32 at line 1 column 121"},
        RecordCase{"StatSummaryTyped",
                   level(R"("stat_summary": { "run" : {"more_accurate_first_step":true,"step":1,)"
                         R"("score_counts":{"7":1}}, "solution":{"step":1,"score_counts":{},)"
                         R"("more_accurate_first_step":false,"lowest":3},"level_id":"8017",)"
                         R"("tu":{"step":100,"score_counts":{"2000":1,"1500":3},)"
                         R"("more_accurate_first_step":true,"lowest":null},)"
                         R"("parsed":"2024-03-04T11:00:00.5+01:00"})"),
                   level_written(
                       R"("stat_summary":null)",
                       R"("stat_summary":{"parsed":"2024-03-04T10:00:00.500Z","level_id":"8017",)"
                       R"("tu":{"step":100,"score_counts":{"2000":1,"1500":3},)"
                       R"("more_accurate_first_step":true,"lowest":null},)"
                       R"("solution":{"step":1,"score_counts":{},"more_accurate_first_step":false,)"
                       R"("lowest":3},"run":{"step":1,"score_counts":{"7":1},)"
                       R"("more_accurate_first_step":true,"lowest":null},"friends":[]})")},
        RecordCase{"StatSummaryNotAnObject", level(R"("stat_summary":[])"),
                   "error: invalid type: sequence, expected struct LevelStatSummaries at line 1 "
                   "column 101"},
        RecordCase{"StatSummaryBadJson", level(R"("stat_summary":{"a":01})"),
                   "error: invalid number at line 1 column 107"},
        RecordCase{
            "BranchesLaterWins",
            level(
                R"("user_branches":{"b":{"name":"b","code":{}},"b":{"name":"b2","code":{"Robot":["x"]}}},"current_user_branch":"b")"),
            level_written(
                R"("user_branches":{},"current_user_branch":null)",
                R"("user_branches":{"b":{"name":"b2","code":{"Robot":["x"]},"info":null}},"current_user_branch":"b")")},
        RecordCase{"BranchNotARecord", level(R"("user_branches":{"b":true})"),
                   "error: invalid type: boolean `true`, expected struct SavableUserBranch at line "
                   "1 column 110"}),
    case_name);

// ---- Score summaries ----

const std::string k_stored =
    R"({"parsed":"2024-03-04T10:00:00.123456Z","level_id":"8017",)"
    R"("tu":{"step":100,"score_counts":{"1500":3,"2000":1},"more_accurate_first_step":true,)"
    R"("lowest":null},)"
    R"("solution":{"step":1,"score_counts":{},"more_accurate_first_step":false,"lowest":4},)"
    R"("run":{"step":10,"score_counts":{"120":2},"more_accurate_first_step":true,"lowest":120},)"
    R"("friends":[{"id":"f1","time":1500,"solution":9,"run":18446744073709551615}]})";

// `k_stored` already has the writer's key order and number forms, so reading and writing it must
// change no byte. Single values are checked as well, because a value misread in a way the writer
// undoes would still give the same text.
TEST(StatSummaries, WriteBackByteForByteAndReadBackEqual) {
  const auto summaries = from_json<world::LevelStatSummaries>(k_stored);
  ASSERT_TRUE(summaries.has_value()) << summaries.error().message;
  EXPECT_EQ(summaries->tu.score_counts, (std::vector<world::ScoreCount>{{1500, 3}, {2000, 1}}));
  EXPECT_EQ(summaries->solution.lowest, 4u);
  // The largest u64 would not survive a detour through a double, which holds every whole number
  // exactly only up to 2 to the power of 53.
  EXPECT_EQ(summaries->friends.at(0).run, std::numeric_limits<std::uint64_t>::max());
  // 10:00:00 UTC on 4 March 2024 is 1709546400 seconds after the epoch: 19786 days of 86400
  // seconds plus 36000. The fraction is added in microseconds, so a reader that cut it to
  // milliseconds would fail.
  EXPECT_EQ(summaries->parsed.time_since_epoch(),
            std::chrono::seconds(1'709'546'400) + std::chrono::microseconds(123456));
  EXPECT_EQ(to_json(*summaries), k_stored);
  EXPECT_EQ(from_json<world::LevelStatSummaries>(to_json(*summaries)).value(), *summaries);
}

class StatSummariesRead : public testing::TestWithParam<RecordCase> {};

TEST_P(StatSummariesRead, ReadsAndWritesBack) {
  EXPECT_EQ(read_and_write(GetParam().input, read_as<world::LevelStatSummaries>),
            GetParam().written);
}

// `FriendsMissing` cuts the text from the `friends` key to the end and closes it again; the
// missing list is written as an empty array. A missing `lowest` becomes null, but a missing
// `more_accurate_first_step` is an error at the closing brace of its summary: 240 less the 33
// characters removed gives column 207. Score keys have to be u32 numbers and may not repeat,
// unlike the kinds in `solutions`. A well-formed date may still fail: `parsed` is a clock time,
// and the year 9999 is outside its range.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatSummariesRead,
    testing::Values(
        RecordCase{"FriendsMissing",
                   replaced(k_stored, k_stored.substr(k_stored.find(",\"friends")), "}"),
                   replaced(k_stored, k_stored.substr(k_stored.find("[{\"id\"")), "[]}")},
        RecordCase{"LowestMissing", replaced(k_stored, R"(,"lowest":4)", ""),
                   replaced(k_stored, R"("lowest":4)", R"("lowest":null)")},
        RecordCase{"OffsetTimeToUtc",
                   replaced(k_stored, "10:00:00.123456Z", "12:30:00.123456+02:30"), k_stored},
        RecordCase{"UnknownKeySkipped",
                   replaced(k_stored, R"("level_id")", R"("x":[{}],"level_id")"), k_stored},
        RecordCase{"MoreAccurateMissing",
                   replaced(k_stored, R"("more_accurate_first_step":false,)", ""),
                   "error: missing field `more_accurate_first_step` at line 1 column 207"},
        RecordCase{
            "KeyTwice",
            replaced(k_stored, R"("level_id":"8017")", R"("level_id":"8017","level_id":"8017")"),
            "error: duplicate field `level_id` at line 1 column 69"},
        RecordCase{"ScoreTwice", replaced(k_stored, R"({"120":2})", R"({"120":2,"120":3})"),
                   "error: duplicate score `120` at line 1 column 288"},
        RecordCase{"ScoreKeyNotANumber", replaced(k_stored, R"({"120":2})", R"({"12x":2})"),
                   "error: invalid value: string \"12x\", expected u32 at line 1 column 280"},
        RecordCase{"ScoreKeyPast32Bits", replaced(k_stored, R"({"120":2})", R"({"4294967296":2})"),
                   "error: invalid value: string \"4294967296\", expected u32 at line 1 column "
                   "287"},
        RecordCase{"StepAString", replaced(k_stored, R"("step":100)", R"("step":"100")"),
                   "error: invalid type: string \"100\", expected u32 at line 1 column 76"},
        RecordCase{"TimeNegative", replaced(k_stored, R"("time":1500)", R"("time":-1)"),
                   "error: invalid value: integer `-1`, expected u64 at line 1 column 360"},
        RecordCase{"MetricNotAnObject", replaced(k_stored, R"("tu":{)", R"("tu":7,"x":{)"),
                   "error: invalid type: integer `7`, expected struct LevelStatSummary at line 1 "
                   "column 64"},
        RecordCase{"FriendNotAnObject", replaced(k_stored, R"([{"id")", R"([true,{"id")"),
                   "error: invalid type: boolean `true`, expected struct FriendScore at line 1 "
                   "column 344"},
        RecordCase{"NotAnObject", "[]",
                   "error: invalid type: sequence, expected struct LevelStatSummaries at line 1 "
                   "column 1"},
        RecordCase{"DateUnreadable", replaced(k_stored, "2024-03-04T10", "2024-03-04 10"),
                   "error: input contains invalid characters at line 1 column 39"},
        RecordCase{"DateBeyondTheClock", replaced(k_stored, "2024-03-04", "9999-03-04"),
                   "error: date and time out of the clock's range at line 1 column 39"}),
    case_name);

// ---- Saved completions, best scores and branches ----

constexpr std::string_view k_run = R"({"completed":"2024-03-01T09:15:42Z","stats":{}})";
// Serves as input and as expected text, so its members stand in the order the writer uses. An
// element put into `call_stats` starts at column 16, one put into `environmental_delays` at column
// 42.
constexpr std::string_view k_source =
    R"({"call_stats":[],"environmental_delays":[],"distinct_node_count":1,"total_node_count":2})";

std::string run_with_robot(std::string_view source) {
  return replaced(k_run, R"("stats":{})", R"("stats":{"Robot":)" + std::string(source) + "}");
}

// `info` goes in as it stands, which lets `EntryInfoNull` pass `null`. Without an argument the
// entry is 83 characters long. The columns of the best-score cases build on that: `BestMissingRun`
// ends at 6 + 83 + 12 + 83 + 1 = 185.
std::string entry(std::string_view info = k_run) {
  return R"({"info":)" + std::string(info) + R"(,"uploaded":false,"code":{}})";
}

// `extra` follows the last required member directly, so it has to bring its own comma or be empty.
// Expected texts are built with the same function; `BestLastBestsKept` swaps the two extra members
// there, because `last_best_time` is written before `last_best_run` whatever the input order.
std::string best(std::string_view extra = "") {
  return R"({"tu":)" + entry() + R"(,"solution":)" + entry() + R"(,"run":)" + entry() +
         std::string(extra) + "}";
}

class SavableRead : public testing::TestWithParam<RecordCase> {};

TEST_P(SavableRead, ReadsAndWritesBack) {
  const RecordCase& test = GetParam();
  std::string got;
  // The name of a case chooses the reader for its input. Renaming a case from `Run...` to
  // `Source...` would read a completed run as a source record, so the first word has to fit the
  // record type.
  if (test.name.starts_with("Source")) {
    got = read_and_write(test.input, read_as<SavableSourceCompletedInfo>);
  } else if (test.name.starts_with("Run")) {
    got = read_and_write(test.input, read_as<SavableCompletedInfo>);
  } else if (test.name.starts_with("Branch")) {
    got = read_and_write(test.input, read_as<SavableUserBranch>);
  } else if (test.name.starts_with("Entry")) {
    got = read_and_write(test.input, read_as<SavableUploadAwareCompletedInfo>);
  } else {
    // Reached by names with none of the four prefixes; in the table these all begin with `Best`. A
    // misspelt prefix ends up here too, and its input is read as best scores.
    got = read_and_write(test.input, read_as<SavableBestScores>);
  }
  EXPECT_EQ(got, test.written);
}

const std::string k_source_written = std::string(k_source);

// `from` may be just `{`: the first one opens the object, so the replacement puts a member in
// front. In `SourceKeyTwice` this adds 21 characters, and the colon of the second
// `total_node_count` moves from column 86 to 107, where the duplicate is reported.
std::string source_with(std::string_view from, std::string_view to) {
  return replaced(k_source, from, to);
}

// A delay without a number can be given as a name or as an object with null, and is written as the
// name, so `{"Kind3":null}` comes back as `"Kind3"`; `Launch` needs its number. The object holds
// one member, and a second one fails at the comma, column 53. A `last_best_time` of null is left
// out on writing, while a branch without `info` writes null. Fractions of a second are written
// with 3, 6 or 9 digits: `.000002000` shortens to `.000002`, `.000001500` needs all nine.
INSTANTIATE_TEST_SUITE_P(
    Cases, SavableRead,
    testing::Values(
        RecordCase{"BestWithoutLastBests", best(), best()},
        RecordCase{"BestLastBestNull", best(R"(,"last_best_time":null)"), best()},
        RecordCase{"BestLastBestsKept",
                   best(R"(,"last_best_run":)" + std::string(k_run) + R"(,"last_best_time":)" +
                        std::string(k_run)),
                   best(R"(,"last_best_time":)" + std::string(k_run) + R"(,"last_best_run":)" +
                        std::string(k_run))},
        RecordCase{"BestMissingRun", R"({"tu":)" + entry() + R"(,"solution":)" + entry() + "}",
                   "error: missing field `run` at line 1 column 185"},
        RecordCase{"BranchWithoutInfo", R"({"name":"n","code":{"Robot":["a"]}})",
                   R"({"name":"n","code":{"Robot":["a"]},"info":null})"},
        RecordCase{"BranchMissingCode", R"({"name":"n"})",
                   "error: missing field `code` at line 1 column 12"},
        RecordCase{"EntryInfoNull", entry("null"),
                   "error: invalid type: null, expected struct SavableCompletedInfo at line 1 "
                   "column 12"},
        RecordCase{"EntryMissingUploaded", R"({"info":)" + std::string(k_run) + R"(,"code":{}})",
                   "error: missing field `uploaded` at line 1 column 66"},
        RecordCase{"EntryUploadedNull",
                   replaced(entry(), R"("uploaded":false)", R"("uploaded":null)"),
                   "error: invalid type: null, expected a boolean at line 1 column 71"},
        RecordCase{"SourceLaunchThenKind4",
                   source_with(R"("environmental_delays":[])",
                               R"("environmental_delays":[{"Launch":250},"Kind4"])"),
                   source_with(R"("environmental_delays":[])",
                               R"("environmental_delays":[{"Launch":250},"Kind4"])")},
        RecordCase{"SourceKind3Object",
                   source_with(R"("environmental_delays":[])",
                               R"("environmental_delays":[{"Kind3":null},"Kind2"])"),
                   source_with(R"("environmental_delays":[])",
                               R"("environmental_delays":["Kind3","Kind2"])")},
        RecordCase{
            "SourceLaunchWithoutNumber",
            source_with(R"("environmental_delays":[])", R"("environmental_delays":["Launch"])"),
            "error: invalid type: unit variant, expected newtype variant at line 1 column "
            "49"},
        RecordCase{
            "SourceUnknownDelay",
            source_with(R"("environmental_delays":[])", R"("environmental_delays":["Kind5"])"),
            "error: unknown variant `Kind5`, expected one of `Launch`, `Kind2`, `Kind3`, "
            "`Kind4` at line 1 column 48"},
        RecordCase{"SourceUnknownDelayKey",
                   source_with(R"("environmental_delays":[])",
                               R"("environmental_delays":[{"Kind1":null}])"),
                   "error: unknown variant `Kind1`, expected one of `Launch`, `Kind2`, `Kind3`, "
                   "`Kind4` at line 1 column 50"},
        RecordCase{"SourceDelayTwoMembers",
                   source_with(R"("environmental_delays":[])",
                               R"("environmental_delays":[{"Launch":1,"Kind2":null}])"),
                   "error: expected `}` at line 1 column 53"},
        RecordCase{"SourceDelayNumber",
                   source_with(R"("environmental_delays":[])", R"("environmental_delays":[2])"),
                   "error: invalid type: integer `2`, expected variant identifier at line 1 "
                   "column 42"},
        RecordCase{
            "SourceCountMax",
            source_with(R"("call_stats":[])", R"j("call_stats":[["robo_use()",4294967295]])j"),
            source_with(R"("call_stats":[])", R"j("call_stats":[["robo_use()",4294967295]])j")},
        RecordCase{
            "SourceCountPastMax",
            source_with(R"("call_stats":[])", R"j("call_stats":[["robo_use()",4294967296]])j"),
            "error: invalid value: integer `4294967296`, expected u32 at line 1 column 39"},
        RecordCase{"SourceCountNegative",
                   source_with(R"("call_stats":[])", R"j("call_stats":[["robo_use()",-1]])j"),
                   "error: invalid value: integer `-1`, expected u32 at line 1 column 31"},
        RecordCase{"SourceCountWholeFloat",
                   source_with(R"("call_stats":[])", R"j("call_stats":[["robo_use()",3.0]])j"),
                   "error: invalid type: floating point `3.0`, expected u32 at line 1 column 32"},
        RecordCase{"SourceCallStatTooShort",
                   source_with(R"("call_stats":[])", R"j("call_stats":[["robo_use()"]])j"),
                   "error: invalid length 1, expected a tuple of size 2 at line 1 column 29"},
        RecordCase{
            "SourceCallStatTooLong",
            source_with(R"("call_stats":[])", R"j("call_stats":[["robo_use()",1,2]])j"),
            "error: invalid length 3 or more, expected a tuple of size 2 at line 1 column 31"},
        RecordCase{"SourceMissingDistinct",
                   R"({"call_stats":[],"environmental_delays":[],"total_node_count":2})",
                   "error: missing field `distinct_node_count` at line 1 column 64"},
        RecordCase{"SourceExtraKey", source_with("{", R"({"priced":[1,2],)"), k_source_written},
        RecordCase{"SourceKeyTwice", source_with("{", R"({"total_node_count":5,)"),
                   "error: duplicate field `total_node_count` at line 1 column 107"},
        RecordCase{"RunProbeBeforeRobot",
                   replaced(k_run, R"("stats":{})",
                            R"("stats":{"Probe":)" + std::string(k_source) + R"(,"Robot":)" +
                                std::string(k_source) + "}"),
                   replaced(k_run, R"("stats":{})",
                            R"("stats":{"Robot":)" + std::string(k_source) + R"(,"Probe":)" +
                                std::string(k_source) + "}")},
        RecordCase{
            "RunKindLowerCase",
            replaced(k_run, R"("stats":{})", R"("stats":{"probe":)" + std::string(k_source) + "}"),
            "error: unknown variant `probe`, expected `Robot` or `Probe` at line 1 column 53"},
        RecordCase{"RunOffsetIntoUtc", replaced(k_run, "09:15:42Z", "09:15:42.120+02:00"),
                   replaced(k_run, "09:15:42Z", "07:15:42.120Z")},
        RecordCase{"RunNanosecondsKept", replaced(k_run, "42Z", "42.000001500Z"),
                   replaced(k_run, "42Z", "42.000001500Z")},
        RecordCase{"RunMicrosecondsShortened", replaced(k_run, "42Z", "42.000002000Z"),
                   replaced(k_run, "42Z", "42.000002Z")},
        RecordCase{"RunCompletedNumber", replaced(k_run, R"("2024-03-01T09:15:42Z")", "5"),
                   "error: invalid type: integer `5`, expected an RFC 3339 formatted date and time "
                   "string at line 1 column 14"},
        RecordCase{"RunCompletedWithoutOffset", replaced(k_run, "42Z", "42"),
                   "error: premature end of input at line 1 column 34"},
        RecordCase{"RunMissingStats", R"({"completed":"2024-03-01T09:15:42Z"})",
                   "error: missing field `stats` at line 1 column 36"},
        RecordCase{"RunWithRobot", run_with_robot(k_source), run_with_robot(k_source)}),
    case_name);

TEST(SavableRecords, CodeMapsStaySharedAndCompareByContent) {
  const auto code = world::make_code_map({{robo_api::CodeableKind::Robot, {"a", "b"}}});
  const auto same = world::make_code_map({{robo_api::CodeableKind::Robot, {"a", "b"}}});
  SavableUserBranch branch{world::SharedText("n"), code, std::nullopt};
  SavableUserBranch copy = branch;
  EXPECT_EQ(copy.code, branch.code);  // the same shared map, no text copied
  copy.code = same;
  // `copy` now holds the map from the second call, so equality has to look at the kinds and lines
  // and not at where the map is stored.
  EXPECT_EQ(copy, branch);
  copy.code = world::make_code_map({{robo_api::CodeableKind::Robot, {"a"}}});
  EXPECT_NE(copy, branch);
  copy.code = nullptr;
  // A branch with no code map at all counts as equal to one whose map is empty. The comparison
  // therefore has to cope with a null `code` on either side before it looks at the content.
  EXPECT_EQ(copy, (SavableUserBranch{branch.name, world::make_code_map({}), std::nullopt}));
}

// ---- Progress ----

const std::string k_progress_required =
    R"("profile_id":"3f2504e0-4f89-41d3-9a0c-0305e82c3301","levels":[],)"
    R"("preferred_world_speed":0,"viewing_facility":false,"version":10)";

// The text a profile written as `written` (a whole profile, its members in the saved order) is
// written as today: the same, byte for byte, then the members saved after its last one, as a
// default profile writes them. A text written before a choice joined the profile leaves the
// choice out, reads it as its default and writes that, so these texts need not list every
// choice added since.
std::string with_newer_members(const std::string& written) {
  // The last `,"` starts the last member as long as that member's value has no such pair inside,
  // which holds for a plain value such as `false`. A text whose last member is an array or object
  // with several entries does not meet this condition.
  const std::size_t last_key = written.rfind(",\"");
  const std::size_t key_end = written.find('"', last_key + 2);
  // The key is taken with both quotes. For `k_progress_written` it is `"seen_vault_cutaway"`, and
  // the quotes keep the search from matching a longer key that begins the same way.
  const std::string last_member = written.substr(last_key + 1, key_end - last_key);
  const std::string defaults = progress_to_json(Progress{});
  const std::size_t at = defaults.find(last_member);
  if (at == std::string::npos) return written;  // not a saved member: the comparison shows it
  // The default of that last member is a plain value, without a comma.
  const std::size_t newer = defaults.find(",\"", at);
  // Drops the closing brace and adds the rest of the default text from the comma on, which ends
  // with a brace of its own. If nothing follows the last member, the brace is put back and the
  // text is returned as it came. `written` has to end with that brace, with no line break after
  // it, because exactly one character is removed.
  return written.substr(0, written.size() - 1) +
         (newer == std::string::npos ? std::string("}") : defaults.substr(newer));
}

// Expected text for a profile with nothing but its required members: absent single values such as
// `current_level_id` are null, an absent overlay list is an empty array, and the language is `En`.
// The literal ends with `seen_vault_cutaway`; what is saved after it comes from a default profile.
const std::string k_progress_written = with_newer_members(
    R"({"profile_id":"3f2504e0-4f89-41d3-9a0c-0305e82c3301","levels":[],"current_level_id":null,)"
    R"("preferred_world_speed":0,"viewing_facility":false,"shown_overlays":[],)"
    R"("current_overlay":null,"version":10,"migration_hash":null,)"
    R"("autocomplete_while_typing":true,"language":"En","seen_vault_cutaway":false})");

// The opening brace and the required members take 128 columns and the comma one more, so extra
// members start at column 130; `"seen_vault_cutaway":null` then ends at 154. Without extra members
// the closing brace is at column 129, and the `1` of `SecondValueAfter` stands at 131.
std::string progress(std::string_view members) {
  return "{" + k_progress_required + (members.empty() ? "" : ",") + std::string(members) + "}";
}

std::string progress_written(std::string_view from, std::string_view to) {
  return replaced(k_progress_written, from, to);
}

class ProgressRead : public testing::TestWithParam<RecordCase> {};

TEST_P(ProgressRead, ReadsAndWritesBack) {
  // A whole profile goes through `progress_from_json` and `progress_to_json` and not through
  // `read_and_write`, but the checks are the same: text or error first, then a second read of what
  // was written.
  const auto value = progress_from_json(GetParam().input);
  const std::string got = value ? progress_to_json(*value) : "error: " + value.error().message;
  EXPECT_EQ(got, GetParam().written);
  if (value) {
    EXPECT_EQ(progress_from_json(got).value(), *value);
  }
}

// Overlays are written without repeats and in their own order, not the input's: `PressPlay`,
// `TypeHere`, `PressPlay` becomes `TypeHere`, `PressPlay`. A UUID may have capitals, no hyphens or
// a `urn:uuid:` prefix and is written in small letters with hyphens. 2147483648 is one past the
// i32 range, while -1 is valid. Values of unknown keys are skipped but still count their nesting:
// the brackets of `deep` start at column 137, so the error at 263 comes with the 127th, which is
// the 128th open level counting the profile's object.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressRead,
    testing::Values(
        RecordCase{"Defaults", progress(""), k_progress_written},
        RecordCase{"MissingVersion", replaced(progress(""), R"(,"version":10)", ""),
                   "error: missing field `version` at line 1 column 116"},
        RecordCase{"MissingProfileIdAndVersion",
                   R"({"levels":[],"preferred_world_speed":0,"viewing_facility":false})",
                   "error: missing field `profile_id` at line 1 column 64"},
        RecordCase{"NotAnObject", R"(["x"])",
                   "error: invalid type: sequence, expected struct Progress at line 1 column 1"},
        RecordCase{"CurrentOverlayNull", progress(R"("current_overlay":null)"), k_progress_written},
        RecordCase{"CurrentOverlayNone", progress(R"("current_overlay":"None")"),
                   "error: unknown variant `None`, expected one of `TypeHere`, `AddSomeLines`, "
                   "`PressPlay`, `GetToTheExit`, `ExitLevel`, `UsePips`, `OneCodeManyPips`, "
                   "`SolveFirstStage`, `SolveAllStages`, `CodeReference`, `CloseCodeReference`, "
                   "`TryRunningIt`, `MessageArchive`, `ChangeSpeed`, `PauseButton`, "
                   "`StepThroughCode`, `StepThroughCodeAlt`, `ReadComparison`, "
                   "`GetToTheHiddenExit`, `BranchSelect`, `BranchSelect2`, `DarkStage`, "
                   "`DarkStage2`, `FailDarkStage`, `FailDarkStage2` at line 1 column 153"},
        RecordCase{"CurrentOverlayLetterCase", progress(R"("current_overlay":"pressPlay")"),
                   "error: unknown variant `pressPlay`, expected one of `TypeHere`, "
                   "`AddSomeLines`, `PressPlay`, `GetToTheExit`, `ExitLevel`, `UsePips`, "
                   "`OneCodeManyPips`, `SolveFirstStage`, `SolveAllStages`, `CodeReference`, "
                   "`CloseCodeReference`, `TryRunningIt`, `MessageArchive`, `ChangeSpeed`, "
                   "`PauseButton`, `StepThroughCode`, `StepThroughCodeAlt`, `ReadComparison`, "
                   "`GetToTheHiddenExit`, `BranchSelect`, `BranchSelect2`, `DarkStage`, "
                   "`DarkStage2`, `FailDarkStage`, `FailDarkStage2` at line 1 column 158"},
        RecordCase{"CurrentOverlayObjectForm", progress(R"("current_overlay":{"UsePips":null})"),
                   progress_written(R"("current_overlay":null)", R"("current_overlay":"UsePips")")},
        RecordCase{"OverlayShownTwice",
                   progress(R"("shown_overlays":["PressPlay","TypeHere","PressPlay"])"),
                   progress_written(R"("shown_overlays":[])",
                                    R"("shown_overlays":["TypeHere","PressPlay"])")},
        RecordCase{"OverlaysNull", progress(R"("shown_overlays":null)"),
                   "error: invalid type: null, expected a sequence at line 1 column 150"},
        RecordCase{
            "WorldSpeedNegative",
            replaced(progress(""), R"("preferred_world_speed":0)", R"("preferred_world_speed":-1)"),
            progress_written(R"("preferred_world_speed":0)", R"("preferred_world_speed":-1)")},
        RecordCase{"WorldSpeedPast32Bits",
                   replaced(progress(""), R"("preferred_world_speed":0)",
                            R"("preferred_world_speed":2147483648)"),
                   "error: invalid value: integer `2147483648`, expected i32 at line 1 column 99"},
        RecordCase{"ProfileIdUpperCase",
                   replaced(progress(""), "3f2504e0-4f89-41d3-9a0c-0305e82c3301",
                            "3F2504E0-4F89-41D3-9A0C-0305E82C3301"),
                   k_progress_written},
        RecordCase{"ProfileIdSimple",
                   replaced(progress(""), "3f2504e0-4f89-41d3-9a0c-0305e82c3301",
                            "3f2504e04f8941d39a0c0305e82c3301"),
                   k_progress_written},
        RecordCase{"ProfileIdUrn",
                   replaced(progress(""), "3f2504e0-4f89-41d3-9a0c-0305e82c3301",
                            "urn:uuid:3f2504e0-4f89-41d3-9a0c-0305e82c3301"),
                   k_progress_written},
        RecordCase{"ProfileIdBad",
                   replaced(progress(""), "3f2504e0-4f89-41d3-9a0c-0305e82c3301", "player-one"),
                   "error: invalid value: string \"player-one\", expected a UUID at line 1 column "
                   "26"},
        RecordCase{"ProfileIdNumber",
                   replaced(progress(""), R"("3f2504e0-4f89-41d3-9a0c-0305e82c3301")", "7"),
                   "error: invalid type: integer `7`, expected a UUID string at line 1 column 15"},
        RecordCase{"MigrationKeyPassedOver",
                   progress(R"("before_migration":{"levels":[[[[]]]],"x":"y"})"),
                   k_progress_written},
        RecordCase{"WhiteSpaceAfter", progress("") + " \r\n\t ", k_progress_written},
        RecordCase{"SecondValueAfter", progress("") + " 1",
                   "error: trailing characters at line 1 column 131"},
        RecordCase{"VersionWholeFloat",
                   replaced(progress(""), R"("version":10)", R"("version":10.0)"),
                   "error: invalid type: floating point `10.0`, expected u64 at line 1 column 130"},
        RecordCase{"LanguageLowerCase", progress(R"("language":"de")"),
                   "error: unknown variant `de`, expected one of " +
                       test_support::saved_language_names() + " at line 1 column 144"},
        RecordCase{"LanguageZhTw", progress(R"("language":"ZhTw")"),
                   progress_written(R"("language":"En")", R"("language":"ZhTw")")},
        RecordCase{"LevelsNull", replaced(progress(""), R"("levels":[])", R"("levels":null)"),
                   "error: invalid type: null, expected a sequence at line 1 column 66"},
        RecordCase{"BoolNull", progress(R"("seen_vault_cutaway":null)"),
                   "error: invalid type: null, expected a boolean at line 1 column 154"},
        RecordCase{"LevelError",
                   replaced(progress(""), R"("levels":[])", R"("levels":[{"solutions":{}}])"),
                   "error: missing field `info_pages_read` at line 1 column 79"},
        RecordCase{"DeepUnknownValue",
                   progress(R"("deep":)" + std::string(k_max_json_depth, '[') +
                            std::string(k_max_json_depth, ']')),
                   "error: recursion limit exceeded at line 1 column 263"}),
    case_name);

// ---- The hand-written profile ----

std::string read_fixture(std::string_view name) {
  // `TESSARINE_PROGRESS_FIXTURES` has to be defined by the build as the directory of the files.
  // Binary mode keeps the bytes as they are; in text mode Windows would turn each CR LF pair into
  // LF, and the byte for byte comparison would no longer see the file's real content.
  std::ifstream file(std::string(TESSARINE_PROGRESS_FIXTURES) + "/" + std::string(name),
                     std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ProfileFixture, WritesBackByteForByteAndReadsBackEqual) {
  const std::string text = read_fixture("profile.json");
  // `read_fixture` gives an empty text for a file it cannot open, so this tells a missing fixture
  // from a reader that fails.
  ASSERT_FALSE(text.empty());
  const auto profile = progress_from_json(text);
  ASSERT_TRUE(profile.has_value()) << profile.error().message;
  // The file is already in the writer's form, so nothing but the members saved after its last one
  // may be added. That makes the comparison catch a changed order, number form or spacing.
  EXPECT_EQ(progress_to_json(*profile), with_newer_members(text));
  EXPECT_EQ(progress_from_json(progress_to_json(*profile)).value(), *profile);

  // From here on single values are checked. Indexing with `[]` does not check the length, so the
  // test has to stop here if there are too few levels.
  ASSERT_GE(profile->levels.size(), 3u);
  const LevelProgress& first = profile->levels[0];
  ASSERT_TRUE(first.best_scores.has_value());
  // The first level lacks an earlier best time, while the second below has time and run but no
  // solution. An absent one must stay empty and not turn into a default record.
  EXPECT_FALSE(first.best_scores->last_best_time.has_value());
  EXPECT_EQ(first.user_branches.size(), 2u);
  EXPECT_EQ(first.current_user_branch, world::SharedText("first try"));
  // The summary is held through a pointer, so it is checked with `ASSERT` before the lines below
  // follow it.
  ASSERT_NE(first.stat_summary, nullptr);
  EXPECT_EQ(first.stat_summary->level_id, "8017");
  EXPECT_EQ(first.stat_summary->tu.score_counts,
            (std::vector<world::ScoreCount>{{1500, 3}, {2000, 1}}));
  EXPECT_TRUE(first.stat_summary->solution.score_counts.empty());
  EXPECT_EQ(first.stat_summary->run.lowest, 120u);
  ASSERT_EQ(first.stat_summary->friends.size(), 1u);
  EXPECT_EQ(first.stat_summary->friends[0].time, 1500u);
  const LevelProgress& second = profile->levels[1];
  ASSERT_TRUE(second.best_scores.has_value());
  EXPECT_TRUE(second.best_scores->last_best_time.has_value());
  EXPECT_FALSE(second.best_scores->last_best_solution.has_value());
  EXPECT_TRUE(second.best_scores->last_best_run.has_value());
  // Both parts are at their largest: one more nanosecond would carry into the seconds and overflow
  // them. The expected value stands in extra parentheses because the macro would otherwise split
  // its arguments at the comma inside the braces.
  EXPECT_EQ(second.solve, (world::SolveDuration{18446744073709551615u, 999'999'999}));
  EXPECT_EQ(profile->language, translation::Language::ZhTw);
  EXPECT_EQ(profile->preferred_world_speed, -1);
}

TEST(ProfileFixture, WhiteSpaceBetweenTokensReadsTheSameProfile) {
  const auto compact = progress_from_json(read_fixture("profile.json"));
  const auto pretty = progress_from_json(read_fixture("profile_pretty.json"));
  ASSERT_TRUE(pretty.has_value()) << pretty.error().message;
  // The record and the text are both compared: the first shows that spaces and line breaks between
  // tokens mean nothing to the reader, the second that none of them reach the writer.
  EXPECT_EQ(*pretty, compact.value());
  EXPECT_EQ(progress_to_json(*pretty), progress_to_json(compact.value()));
}

TEST(ProfileFixture, EveryCutShortTextFails) {
  const std::string text = read_fixture("profile.json");
  // Takes every seventh length from 0 up to below the full size, so the whole text is not among
  // them. Each piece lacks at least the last character, and must give an error and not a partly
  // filled profile.
  for (std::size_t length = 0; length < text.size(); length += 7) {
    EXPECT_FALSE(progress_from_json(std::string_view(text).substr(0, length)).has_value())
        << length;
  }
}

}  // namespace
}  // namespace tessarine::compute::progress
