// Level score summaries: the two ways the service writes scores with their saturation, the
// service's answer turned into a summary (which the saves then keep), and the operations on one
// histogram.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "progress/json_value.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/online/score_summary.hpp"

namespace tessarine::compute::online {
namespace {

using progress::JsonValue;

// Checks how score texts and the service's JSON become level histograms. Tables of texts go
// straight to read_score_text and read_whole_text. Whole answers are put together as JSON text by
// `metric` and `answer`, parsed by `parse` and converted by summaries_from_json, and the result is
// compared with summaries written out by hand. The tests of below, mean and highest_score skip the
// JSON and build a LevelStatSummary directly. The last test stores a converted answer, reads it
// back and expects an equal value.
constexpr std::uint32_t k_u32_max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t k_u64_max = std::numeric_limits<std::uint64_t>::max();
// One constant time is passed to the conversion, so the tests can compare `parsed` exactly without
// reading a clock.
const auto k_parsed = std::chrono::system_clock::time_point(std::chrono::seconds(1'709'546'400));

// A text that is not JSON fails the calling test but does not stop it: a default JsonValue is
// returned and the test goes on. A typing slip in a case's JSON is thus reported here, even where
// the case expects the conversion to refuse the answer anyway.
JsonValue parse(std::string_view text) {
  auto value = JsonValue::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::move(*value) : JsonValue();
}

// ---- Score texts ----

struct ScoreTextCase {
  std::string text;
  ScoreMode mode;
  // No value means that the text is refused, which differs from a score of 0: in decimal mode "-3"
  // is read and saturates to 0, while "abc" gives nothing.
  std::optional<std::uint32_t> score;
};

// Decimal texts are multiplied by 1000 before rounding: "12.3456" is 12345.6 and gives 12346.
// "4294967.2955" is 4294967295.5, past 2^32 - 1, and saturates, while "4294967.294" gives
// 4294967294, one below the limit. Whole-number mode refuses what is too large and does not
// saturate it.
TEST(ScoreText, BothModes) {
  const ScoreTextCase cases[] = {
      // Decimal mode, scale 1000: rounded to nearest, halves away from zero, saturated.
      {"0.5", ScoreMode::Decimal, 500},
      {"12.3456", ScoreMode::Decimal, 12346},
      {"0.0005", ScoreMode::Decimal, 1},
      {"0.0004", ScoreMode::Decimal, 0},
      {"+2.5", ScoreMode::Decimal, 2500},
      {"1.", ScoreMode::Decimal, 1000},
      {".5", ScoreMode::Decimal, 500},
      {"2E2", ScoreMode::Decimal, 200000},
      {"-3", ScoreMode::Decimal, 0},
      {"-0", ScoreMode::Decimal, 0},
      {"1e10", ScoreMode::Decimal, k_u32_max},
      {"4294967.2955", ScoreMode::Decimal, k_u32_max},
      {"4294967.294", ScoreMode::Decimal, 4294967294},
      {"1e400", ScoreMode::Decimal, k_u32_max},  // beyond every double: infinity
      {"-1e400", ScoreMode::Decimal, 0},
      {"1e-400", ScoreMode::Decimal, 0},
      {"0.000e99999999999999999999", ScoreMode::Decimal, 0},
      {"abc", ScoreMode::Decimal, std::nullopt},
      {"nan", ScoreMode::Decimal, std::nullopt},
      {"inf", ScoreMode::Decimal, std::nullopt},
      {"", ScoreMode::Decimal, std::nullopt},
      {".", ScoreMode::Decimal, std::nullopt},
      {"1e", ScoreMode::Decimal, std::nullopt},
      {"0x10", ScoreMode::Decimal, std::nullopt},
      {" 1", ScoreMode::Decimal, std::nullopt},
      {"1 ", ScoreMode::Decimal, std::nullopt},
      {"--1", ScoreMode::Decimal, std::nullopt},
      // Whole-number mode: an optional "+" and digits, nothing else, at most 2^32 - 1.
      {"+12", ScoreMode::Whole, 12},
      {"007", ScoreMode::Whole, 7},
      {"4294967295", ScoreMode::Whole, k_u32_max},
      {"4294967296", ScoreMode::Whole, std::nullopt},
      {"99999999999999999999999", ScoreMode::Whole, std::nullopt},
      {"-12", ScoreMode::Whole, std::nullopt},
      {"-0", ScoreMode::Whole, std::nullopt},
      {"12.0", ScoreMode::Whole, std::nullopt},
      {"1e3", ScoreMode::Whole, std::nullopt},
      {" 12", ScoreMode::Whole, std::nullopt},
      {"", ScoreMode::Whole, std::nullopt},
      {"+", ScoreMode::Whole, std::nullopt},
      {"++1", ScoreMode::Whole, std::nullopt},
  };
  for (const ScoreTextCase& c : cases) {
    // The scale is passed in both modes, but whole-number rows expect the digits unscaled: "+12"
    // is 12, not 12000. The quotes in the message make an empty text or a stray space visible.
    EXPECT_EQ(read_score_text(c.text, c.mode, k_time_score_scale), c.score) << '"' << c.text << '"';
  }
}

// The limit is an argument of read_whole_text, here 2^64 - 1. The limit itself is accepted, and
// one more gives no value, so an overflow neither wraps around nor saturates.
TEST(ScoreText, WholeNumbersUpTo64Bits) {
  EXPECT_EQ(read_whole_text("18446744073709551615", k_u64_max), k_u64_max);
  EXPECT_EQ(read_whole_text("18446744073709551616", k_u64_max), std::nullopt);
  EXPECT_EQ(read_whole_text("+0", k_u64_max), 0u);
}

// ---- The service's answer ----

// A metric object with the given members' texts.
std::string metric(std::string_view step, std::string_view counts, std::string_view extra = "") {
  // The arguments are pasted in as raw JSON: a caller passes "0.5" with its quotes to get a
  // string, and 100 without them to get a number. `extra` follows the counts directly, so it must
  // bring its own leading comma.
  return std::string(R"({"step":)") + std::string(step) + R"(,"score_counts":)" +
         std::string(counts) + std::string(extra) + "}";
}

// An answer whose metrics are `tu`, `solution` and `run`, with `friends` when not empty.
std::string answer(std::string_view tu, std::string_view solution, std::string_view run,
                   std::string_view friends = "") {
  std::string text = R"({"level_id":"8017","tu":)" + std::string(tu) + R"(,"solution":)" +
                     std::string(solution) + R"(,"run":)" + std::string(run);
  // An empty `friends` leaves the member out altogether, so the answers built without it also show
  // that it is optional.
  if (!friends.empty()) text += R"(,"friends":)" + std::string(friends);
  return text + "}";
}

// Each of these three metrics converts on its own, so a case that swaps one of them for a broken
// metric is refused because of that metric alone.
const std::string k_tu = metric(R"("0.5")", R"({"1.5":"3","2":"1"})", R"(,"lowest":"1.25")");
const std::string k_solution = metric(R"("1")", R"({"9":"4"})");
const std::string k_run = metric(R"("10")", R"({"120":"2","130":"1"})", R"(,"lowest":"120")");

TEST(LevelStatSummariesFromJson, ConvertsAWholeAnswer) {
  const auto summaries =
      online::summaries_from_json(parse(answer(k_tu, k_solution, k_run)), k_parsed);
  ASSERT_TRUE(summaries.has_value());
  EXPECT_EQ(summaries->parsed, k_parsed);
  EXPECT_EQ(summaries->level_id, "8017");
  // `tu` is read in decimal mode as thousandths: the step "0.5" becomes 500, the score "1.5"
  // becomes 1500 and the lowest "1.25" becomes 1250. `solution` and `run` keep their whole
  // numbers. The `true` is more_accurate_first_step, which the conversion sets although the JSON
  // has no such member.
  EXPECT_EQ(summaries->tu, (LevelStatSummary{500, {{1500, 3}, {2000, 1}}, true, 1250}));
  EXPECT_EQ(summaries->solution, (LevelStatSummary{1, {{9, 4}}, true, std::nullopt}));
  EXPECT_EQ(summaries->run, (LevelStatSummary{10, {{120, 2}, {130, 1}}, true, 120}));
  EXPECT_TRUE(summaries->friends.empty());
}

// `name` becomes part of the test's name through the lambda at the end of the instantiation, so it
// must be unique among the cases and hold nothing but letters, digits and underscores.
struct AnswerCase {
  std::string name;
  std::string text;
  bool converts;
};

class AnswerUsable : public testing::TestWithParam<AnswerCase> {};

// One bad metric or a level id that is not a string refuses the whole answer, while a `friends`
// that is not an array and unknown keys do not. The UnknownKeys text appends the answer from its
// second character on, which drops the opening brace and puts the extra member into the same
// object.
TEST_P(AnswerUsable, ConvertsOrNot) {
  EXPECT_EQ(online::summaries_from_json(parse(GetParam().text), k_parsed).has_value(),
            GetParam().converts);
}

// Texts around an answer are built by appending to what comes first: GCC 12 optimising takes a
// text put in front of a string (`"[" + answer(...)`) for a copy of more bytes than memory holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerUsable,
    testing::Values(
        AnswerCase{"Whole", answer(k_tu, k_solution, k_run), true},
        AnswerCase{"AnArray", std::string("[").append(answer(k_tu, k_solution, k_run)).append("]"),
                   false},
        AnswerCase{"NoLevelId",
                   R"({"tu":)" + k_tu + R"(,"solution":)" + k_solution + R"(,"run":)" + k_run + "}",
                   false},
        AnswerCase{"LevelIdANumber",
                   R"({"level_id":8017,"tu":)" + k_tu + R"(,"solution":)" + k_solution +
                       R"(,"run":)" + k_run + "}",
                   false},
        AnswerCase{"StepANumberInTu", answer(metric("100", R"({"1":"1"})"), k_solution, k_run),
                   false},
        AnswerCase{"StepANumberInRun", answer(k_tu, k_solution, metric("100", R"({"1":"1"})")),
                   false},
        AnswerCase{"NoStep", answer(k_tu, R"({"score_counts":{"1":"1"}})", k_run), false},
        AnswerCase{"EmptyCountsInTu", answer(metric(R"("1")", "{}"), k_solution, k_run), false},
        AnswerCase{"EmptyCountsInSolution", answer(k_tu, metric(R"("1")", "{}"), k_run), false},
        AnswerCase{"EmptyCountsInRun", answer(k_tu, k_solution, metric(R"("1")", "{}")), false},
        AnswerCase{"CountsAnArray", answer(k_tu, metric(R"("1")", R"([1])"), k_run), false},
        AnswerCase{"NoCounts", answer(k_tu, R"({"step":"1"})", k_run), false},
        AnswerCase{"CountANumber", answer(k_tu, metric(R"("1")", R"({"1":1})"), k_run), false},
        AnswerCase{"CountNegative", answer(k_tu, metric(R"("1")", R"({"1":"-1"})"), k_run), false},
        AnswerCase{"WholeScoreKeyWithFraction",
                   answer(k_tu, metric(R"("1")", R"({"1.5":"1"})"), k_run), false},
        AnswerCase{"DecimalScoreKeyOfLetters",
                   answer(metric(R"("1")", R"({"x":"1"})"), k_solution, k_run), false},
        AnswerCase{"MissingRun",
                   R"({"level_id":"8017","tu":)" + k_tu + R"(,"solution":)" + k_solution + "}",
                   false},
        AnswerCase{"FriendsNotAnArray", answer(k_tu, k_solution, k_run, R"({"id":"x"})"), true},
        AnswerCase{"UnknownKeys",
                   std::string(R"({"extra":[1,2],)").append(answer(k_tu, k_solution, k_run), 1),
                   true}),
    [](const auto& param_info) { return param_info.param.name; });

// The JSON lists 1000 before 500, and as texts "1000" also sorts before "500", so just a sort by
// the numeric score gives the expected order.
TEST(LevelStatSummaryFromJson, ScoresComeOutAscending) {
  const auto summary = online::stat_summary_from_json(
      parse(metric(R"("1")", R"({"1000":"1","500":"2"})")), ScoreMode::Whole);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->score_counts, (std::vector<ScoreCount>{{500, 2}, {1000, 1}}));
  EXPECT_TRUE(summary->more_accurate_first_step);
}

TEST(LevelStatSummaryFromJson, TwoKeysOfOneScoreKeepTheLaterCount) {
  // 1.0 and 1 are both 1000 thousandths; 3 is the later count.
  const auto summary =
      online::stat_summary_from_json(parse(metric(R"("1")", R"({"2":"7","1.0":"5","1":"3"})")),
                                     ScoreMode::Decimal, k_time_score_scale);
  ASSERT_TRUE(summary.has_value());
  // The counts of equal scores are not added up, which would give 8 here; the later one replaces
  // the earlier, and each score has a single entry.
  EXPECT_EQ(summary->score_counts, (std::vector<ScoreCount>{{1000, 3}, {2000, 7}}));
}

// A lowest that is missing, null, a number or unreadable in the given mode is dropped, and the
// metric still converts. A bad step or a bad count, by contrast, refuses it.
TEST(LevelStatSummaryFromJson, LowestIsOptional) {
  for (const char* extra :
       {"", R"(,"lowest":"x")", R"(,"lowest":5)", R"(,"lowest":"-1")", R"(,"lowest":null)"}) {
    const auto summary = online::stat_summary_from_json(
        parse(metric(R"("1")", R"({"1":"1"})", extra)), ScoreMode::Whole);
    ASSERT_TRUE(summary.has_value()) << extra;
    EXPECT_EQ(summary->lowest, std::nullopt) << extra;
  }
}

// A friend needs a text id and three readable number texts. The second entry has no id, "c" has a
// number for `tu`, "e" has a fraction for a whole number, and 7 is no object. These are left out
// without refusing the answer.
TEST(FriendScoreFromJson, BadEntriesAreSkippedInOrder) {
  const std::string friends =
      R"([{"id":"a","tu":"1.9999","solution":"4","run":"18446744073709551615"},)"
      R"({"tu":"1","solution":"1","run":"1"},)"
      R"({"id":"c","tu":2,"solution":"1","run":"1"},)"
      R"({"id":"d","tu":"-5","solution":"+2","run":"0"},)"
      R"({"id":"e","tu":"1","solution":"1.5","run":"1"},)"
      R"({"id":"f","tu":"1e30","solution":"1","run":"1"},)"
      R"(7])";
  const auto summaries =
      online::summaries_from_json(parse(answer(k_tu, k_solution, k_run, friends)), k_parsed);
  ASSERT_TRUE(summaries.has_value());
  // The time "1.9999" is 1999.9 thousandths and gives 1999, where a histogram score would be
  // rounded to 2000. "-5" saturates to 0 and "1e30" to the 64-bit maximum.
  const std::vector<FriendScore> expected = {
      {"a", 1999, 4, k_u64_max},  // the time is rounded down
      {"d", 0, 2, 0},
      {"f", k_u64_max, 1, 1},
  };
  EXPECT_EQ(summaries->friends, expected);
}

// ---- Operations on one histogram ----

TEST(LevelStatSummary, Below) {
  // `below` keeps the scores strictly under the limit and gives no value when none is left: a
  // limit of 200.0 drops the score 200, and 200.5 keeps it. No score compares as less than NaN, so
  // NaN leaves nothing.
  const LevelStatSummary summary{100, {{0, 1}, {100, 2}, {200, 3}}, true, 0};
  EXPECT_EQ(summary.below(0.0F), std::nullopt);  // at the smallest score
  EXPECT_EQ(summary.below(-1.0F), std::nullopt);
  EXPECT_EQ(summary.below(std::numeric_limits<float>::quiet_NaN()), std::nullopt);
  EXPECT_EQ(summary.below(200.5F), summary);
  EXPECT_EQ(summary.below(std::numeric_limits<float>::infinity()), summary);
  EXPECT_EQ(summary.below(200.0F), (LevelStatSummary{100, {{0, 1}, {100, 2}}, true, 0}));
  // Scores compare as 32-bit floats: 16777217 becomes 16777216, not below the limit.
  const LevelStatSummary large{1, {{16777217, 1}}, false, std::nullopt};
  // 16777217 is 2^24 + 1, the first whole number that a 32-bit float cannot hold.
  EXPECT_EQ(large.below(16777216.0F), std::nullopt);
}

TEST(LevelStatSummary, Mean) {
  // A bucket counts at its centre. With the fine first step, a tenth of the step, the bucket at 0
  // has its centre at 5, so the first row is (5 * 10 + 150 * 10) / 20 = 77.5, rounded down to a
  // multiple of 10. In the last row the mean 4500 is rounded down by the whole step to 4000; the
  // fine step of 100 would have left 4500. A NaN result comes out as 0.
  const struct {
    LevelStatSummary summary;
    std::uint32_t mean;
  } cases[] = {
      {{100, {{0, 10}, {100, 10}}, true, {}}, 70},    // fine first step: 77.5 rounds down to 70
      {{100, {{0, 10}, {100, 10}}, false, {}}, 100},  // centres 50 and 150
      {{10, {{120, 2}, {130, 1}}, false, {}}, 120},   // 128.33
      {{0, {{5, 1}, {7, 1}}, true, {}}, 0},           // remainder by 0 is NaN
      {{100, {}, true, {}}, 0},                       // nobody: NaN
      {{100, {{0, 0}}, true, {}}, 0},
      {{4, {{0, 1}}, true, {}}, 0},  // fine step max(round(0.4), 1) = 1: 0.5
      {{1000, {{4000, 3}}, true, {}}, 4000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.summary.mean(), c.mean) << c.summary.step;
  }
}

// The answer is the largest score, not the score with the largest count. An empty histogram gives
// no value, so it can be told from one whose highest score is 0.
TEST(LevelStatSummary, HighestScore) {
  EXPECT_EQ((LevelStatSummary{1, {{3, 1}, {9, 2}}, true, {}}.highest_score()), 9u);
  EXPECT_EQ((LevelStatSummary{1, {}, true, {}}.highest_score()), std::nullopt);
}

// ---- Through the stored form ----

TEST(LevelStatSummariesFromJson, StoreAndReadBackEqual) {
  // `solution` has no lowest, so the round trip covers an optional left empty as well as filled
  // ones, and the comparison includes the parse time and the level id.
  const auto converted =
      online::summaries_from_json(parse(answer(k_tu, k_solution, k_run)), k_parsed);
  ASSERT_TRUE(converted.has_value());
  EXPECT_EQ(progress::from_json<LevelStatSummaries>(progress::to_json(*converted)).value(),
            *converted);
}

}  // namespace
}  // namespace tessarine::compute::online
