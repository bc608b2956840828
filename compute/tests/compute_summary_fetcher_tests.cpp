// The compute side of score-summary fetching on bare channels: when a level is asked for, how
// answers and failures reach the levels and the log, the back-off after failures (also for
// levels that hold an old summary, and after an answer about another level), and the readers of
// the service's answers.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "limits.hpp"
#include "online/summary_fetch_thread.hpp"
#include "test_support.hpp"
#include "upload_test_support.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::online {
namespace {

using platform::test_support::LogCapture;
using namespace std::chrono_literals;

// A fixed moment instead of the system clock: ages and waits in these tests follow from the
// offsets alone.
const world::UtcTime k_epoch{std::chrono::seconds(1'700'000'000)};

// Both clocks advance together: at(2s) is 102 seconds since the start and two seconds after
// k_epoch. A score stamped 111.0 is thus eleven seconds after k_epoch.
world::Now at(std::chrono::seconds offset, double since_start = 100.0) {
  return {since_start + static_cast<double>(offset.count()), k_epoch + offset};
}

// The design is derived from the id, so a request that mixed up two levels would show in its
// design. No summary is set, which makes these levels due on the first turn.
std::vector<world::Level> levels_of(std::initializer_list<std::string_view> ids) {
  std::vector<world::Level> levels;
  for (std::string_view id : ids) {
    world::Level level;
    level.id = id;
    level.design_hash = std::string(id) + "-design";
    levels.push_back(std::move(level));
  }
  return levels;
}

// All three scores share one small histogram, since these tests look at which level gets the
// summary and when, not at its numbers.
LevelStatSummaries summary_of(std::string_view level_id, world::UtcTime parsed) {
  const LevelStatSummary histogram{100, {{0, 1}}, true, std::nullopt};
  return {parsed, level_id, histogram, histogram, histogram, {}};
}

// The fetcher with the thread's ends kept by the test.
struct Ends {
  // The test plays the thread: it reads what the fetcher asks and sends the answers itself, so
  // nothing changes between two turns unless the test does it. Destroying either of the other two
  // members closes that channel.
  ScoreSummaryFetcher fetcher;
  platform::Receiver<LevelSummariesRequest> requests;
  platform::Sender<ScoreSummaryFetchResult> results;
};

Ends ends() {
  auto ends = test_support::thread_channels<LevelSummariesRequest, ScoreSummaryFetchResult>();
  return {ScoreSummaryFetcher(std::move(ends.to_thread), std::move(ends.from_thread)),
          std::move(ends.requests), std::move(ends.results)};
}

// The requests are taken out as they are counted, so the next call counts only what was asked
// since this one. It does not wait when there are none.
std::size_t drain(platform::Receiver<LevelSummariesRequest>& requests) {
  return requests.try_recv_all().size();
}

TEST(ScoreSummaryFetcher, AsksOnceWhileInFlight) {
  auto levels = levels_of({"8017", "24ee"});
  Ends e = ends();
  // The level stays due on all five turns, so it is the request in flight that holds back the
  // other four.
  for (int turn = 0; turn < 5; ++turn) e.fetcher.update(levels, 0, at(0s));
  auto sent = e.requests.try_recv_all();
  ASSERT_EQ(sent.size(), 1u);
  // The friend list is empty because the fetcher knows nothing of friends; the fetch thread adds
  // them before it sends.
  EXPECT_EQ(sent[0], (LevelSummariesRequest{"8017", "8017-design", {}}));
  EXPECT_TRUE(e.fetcher.in_flight());

  // The answer clears the flag; the level is no longer due.
  ASSERT_TRUE(e.results.send(summary_of("8017", k_epoch)));
  // A single turn both takes the answer and decides whether to ask again. Nothing is asked,
  // because the new summary is already in place when that is decided.
  e.fetcher.update(levels, 0, at(1s));
  EXPECT_FALSE(e.fetcher.in_flight());
  EXPECT_EQ(drain(e.requests), 0u);
  const auto* received = std::get_if<world::StatSummaryReceived>(&levels[0].stat_summary);
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->summaries->level_id, "8017");

  // An index out of range stands for the first level.
  e.fetcher.update(levels, 7, at(2s));
  EXPECT_EQ(drain(e.requests), 0u);
  // Level 1 has had no summary yet, so it is asked for at once, whereas the turn with index 7 fell
  // back to level 0, whose summary is fresh.
  e.fetcher.update(levels, 1, at(2s));
  EXPECT_EQ(drain(e.requests), 1u);
}

TEST(ScoreSummaryFetcher, FailureIsLoggedMarksTheLevelAndWaits) {
  auto levels = levels_of({"8017"});
  Ends e = ends();
  const LogCapture log("tessarine_compute::online");
  e.fetcher.update(levels, 0, at(0s));
  ASSERT_EQ(drain(e.requests), 1u);
  ASSERT_TRUE(e.results.send(ScoreSummaryFetchError{"8017", "Post x -> 503 Service Unavailable"}));
  e.fetcher.update(levels, 0, at(1s));
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "warning ScoreSummaryFetchError { level_id: \"8017\", error: \"Post x "
                             "-> 503 Service Unavailable\" }"});
  const auto& pending = std::get<world::StatSummaryPending>(levels[0].stat_summary);
  // The wait counts from the turn that took the failure, at 1 s, and not from the request at 0 s.
  // At 3601 s exactly 3600 seconds have passed and nothing is asked; at 3602 s the level is asked
  // for again.
  EXPECT_EQ(pending.last_request, k_epoch + 1s);
  // Not again within the hour, then once.
  for (auto offset : {2s, 600s, 3601s}) e.fetcher.update(levels, 0, at(offset));
  EXPECT_EQ(drain(e.requests), 0u);
  e.fetcher.update(levels, 0, at(3602s));
  EXPECT_EQ(drain(e.requests), 1u);
}

TEST(ScoreSummaryFetcher, FetchedLevelBacksOffAfterAFailure) {
  auto levels = levels_of({"8017"});
  // Two hours old, so the level is due while it still holds a summary. This is the case where a
  // failure leaves no mark on the level itself.
  levels[0].stat_summary = world::stat_summary_received(k_epoch - 7200s);
  Ends e = ends();
  const LogCapture log("tessarine_compute::online");
  e.fetcher.update(levels, 0, at(0s));
  ASSERT_EQ(drain(e.requests), 1u);
  ASSERT_TRUE(e.results.send(ScoreSummaryFetchError{"8017", "down"}));
  // The old summary stays; the level is not asked again in the same turn or for the next hour.
  for (auto offset : {1s, 2s, 60s, 3601s}) e.fetcher.update(levels, 0, at(offset));
  EXPECT_EQ(drain(e.requests), 0u);
  EXPECT_EQ(std::get<world::StatSummaryReceived>(levels[0].stat_summary).parsed(), k_epoch - 7200s);
  // The level calls itself due at 3 s and yet was not asked for, so the wait is kept by the
  // fetcher and not by the level. Relying on stat_summary_due() alone would repeat the request
  // every turn.
  EXPECT_TRUE(levels[0].stat_summary_due(at(3s)));  // the level's own rule is unchanged
  e.fetcher.update(levels, 0, at(3602s));
  EXPECT_EQ(drain(e.requests), 1u);
}

TEST(ScoreSummaryFetcher, NewBestAfterAFailureIsAskedForOnceSettled) {
  auto levels = levels_of({"8017"});
  levels[0].stat_summary = world::stat_summary_received(k_epoch - 7200s);
  Ends e = ends();
  e.fetcher.update(levels, 0, at(0s));
  ASSERT_TRUE(e.results.send(ScoreSummaryFetchError{"8017", "down"}));
  e.fetcher.update(levels, 0, at(1s));
  ASSERT_EQ(drain(e.requests), 1u);
  // A best score 10 s later: due once it is 5 s old, and only then.
  (void)levels[0].update_best_scores(
      world::completion(111.0, 2000, 7, 31),
      world::make_code_map({{robo_api::CodeableKind::Robot, {"a"}}}));
  // The score is stamped 111.0 and this turn is at 114.0, so it is 3 seconds old and still too
  // fresh. At 17 s it is 6 seconds old and is asked for, although the hour after the failure at 1
  // s has barely begun.
  e.fetcher.update(levels, 0, at(14s));
  EXPECT_EQ(drain(e.requests), 0u);
  e.fetcher.update(levels, 0, at(17s));
  EXPECT_EQ(drain(e.requests), 1u);
}

TEST(ScoreSummaryFetcher, AnswerAboutAnotherLevelMarksTheRequestedOne) {
  auto levels = levels_of({"8017", "24ee"});
  Ends e = ends();
  e.fetcher.update(levels, 0, at(0s));
  ASSERT_EQ(drain(e.requests), 1u);
  // The summary goes to the level it names, so "24ee" is filled without having been asked for.
  // "8017" is marked as pending from the turn at 1 s; without that mark it would be due again on
  // the next turn.
  ASSERT_TRUE(e.results.send(summary_of("24ee", k_epoch)));
  for (auto offset : {1s, 2s, 3s}) e.fetcher.update(levels, 0, at(offset));
  EXPECT_EQ(drain(e.requests), 0u);
  EXPECT_TRUE(std::holds_alternative<world::StatSummaryReceived>(levels[1].stat_summary));
  EXPECT_EQ(std::get<world::StatSummaryPending>(levels[0].stat_summary).last_request, k_epoch + 1s);
  // An answer naming no level of the world is dropped, and also marks the requested one.
  e.fetcher.update(levels, 0, at(3602s));
  ASSERT_EQ(drain(e.requests), 1u);
  ASSERT_TRUE(e.results.send(summary_of("ffff", k_epoch)));
  // The first of these turns drops the answer and marks "8017" anew at 3603 s; the second shows
  // that the mark holds.
  e.fetcher.update(levels, 0, at(3603s));
  e.fetcher.update(levels, 0, at(3604s));
  EXPECT_EQ(drain(e.requests), 0u);
}

TEST(ScoreSummaryFetcher, ClosedResultChannelIsLoggedOnceAndNothingMoreIsAsked) {
  auto levels = levels_of({"8017"});
  Ends e = ends();
  const LogCapture log("tessarine_compute::online::score_summary");
  { auto gone = std::move(e.results); }
  // After the closed channel has been noticed, the later turns must be silent: neither a second
  // log line nor a request that nobody could answer.
  for (int turn = 0; turn < 500; ++turn)
    e.fetcher.update(levels, 0, at(std::chrono::seconds(turn)));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"error ScoreSummaryFetcher disconnected"});
  EXPECT_FALSE(e.fetcher.in_flight());
  // At most the request of the first turn, before the closed channel was seen.
  EXPECT_LE(drain(e.requests), 1u);
}

TEST(ScoreSummaryFetcher, AnswerNamingAnUnknownLevelIsLoggedAndDropped) {
  auto levels = levels_of({"8017"});
  Ends e = ends();
  const LogCapture log("tessarine_compute::online");
  e.fetcher.update(levels, 0, at(0s));
  ASSERT_EQ(drain(e.requests), 1u);
  // The quote inside the id shows that the log line escapes what the service sent, so an odd id
  // cannot break up the quoted text.
  ASSERT_TRUE(e.results.send(summary_of("ff\"ff", k_epoch)));
  // All five turns share one time. The first takes the answer and logs it; the other four would
  // ask again if the requested level had not been marked.
  for (int turn = 0; turn < 5; ++turn) e.fetcher.update(levels, 0, at(1s));
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             R"(warning Score summary names an unknown level "ff\"ff"; dropped)"});
  EXPECT_FALSE(std::holds_alternative<world::StatSummaryReceived>(levels[0].stat_summary));
  // The requested level waits as after a failure.
  EXPECT_EQ(drain(e.requests), 0u);
}

TEST(ScoreSummaryFetcher, ClosedRequestChannelLeavesTheFlagClear) {
  auto levels = levels_of({"8017"});
  Ends e = ends();
  { auto gone = std::move(e.requests); }
  // If a failed send still set the flag, the fetcher would wait for an answer that cannot come and
  // would ask for nothing more.
  EXPECT_FALSE(e.fetcher.request(levels[0]));
  EXPECT_FALSE(e.fetcher.in_flight());
}

TEST(ScoreSummaryFetcher, WithoutServiceNothingIsAskedOrLogged) {
  auto levels = levels_of({"8017"});
  // The capture is set up before start(), so a line logged while the fetcher is being made would
  // be caught as well.
  const LogCapture log("tessarine_compute::online::score_summary");
  NetworkThreads threads;
  // A default ScoreService has no statistics origin set. The fetcher made from it takes turns like
  // any other but sends nothing, so callers need no special case for a missing service.
  ScoreSummaryFetcher fetcher = ScoreSummaryFetcher::start(ScoreService{}, {"1"}, threads);
  for (int turn = 0; turn < 3; ++turn) fetcher.update(levels, 0, at(0s));
  EXPECT_FALSE(fetcher.in_flight());
  EXPECT_TRUE(log.lines().empty());
}

TEST(ScoreSummaryFetchError, DiagnosticQuotesAndEscapes) {
  const ScoreSummaryFetchError error{"8\"17",
                                     "a\\b\tc\nd\x01\x7f"
                                     "é"};
  EXPECT_EQ(error.diagnostic(),
            R"(ScoreSummaryFetchError { level_id: "8\"17", error: "a\\b\tc\nd\u{1}\u{7f}é" })");
}

// ---- Readers of the answers ----

const ServiceUrl k_url{"http://127.0.0.1:1/prod/level-summaries", true, true};
// The time is handed to the reader as an argument, so the parsed time of a summary can be compared
// exactly.
const auto k_answer_parsed =
    std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));

constexpr std::string_view k_valid_answer =
    R"({"level_id":"8017","tu":{"step":"1","score_counts":{"2":"3"}},)"
    R"("solution":{"step":"1","score_counts":{"2":"3"}},"run":{"step":"1","score_counts":{"2":"3"}}})";

TEST(ReadLevelSummaries, FailureTexts) {
  const struct {
    long status;
    std::string body;
    std::string error;  // empty: any non-empty text
  } cases[] = {
      {204, "", "Post http://127.0.0.1:1/prod/level-summaries -> 204 No Content"},
      {201, std::string(k_valid_answer),
       "Post http://127.0.0.1:1/prod/level-summaries -> 201 Created"},
      {404, "<html>", "Post http://127.0.0.1:1/prod/level-summaries -> 404 Not Found"},
      {200, R"({"tu":{}})", "LevelStatSummaries::from_json failed"},
      {200, "[]", "LevelStatSummaries::from_json failed"},
      {200, "<html>", ""},
      {200, "", ""},
  };
  // The 201 case carries a valid body and still fails, so success of the 2xx kind is not enough
  // and the body does not rescue it. With status 200 the text depends on the body: JSON of the
  // wrong shape names the reader, and text that is not JSON gives the parser's message.
  for (const auto& c : cases) {
    const auto read =
        read_level_summaries(k_url, HttpAnswer{c.status, c.body, ""}, k_answer_parsed);
    ASSERT_FALSE(read.has_value()) << c.body;
    // An empty expected text marks the cases whose wording belongs to the JSON parser; there the
    // test asks for some text, not for none.
    if (c.error.empty()) {
      EXPECT_FALSE(read.error().empty());
    } else {
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

// A valid answer for 8017 with `buckets` buckets in the run histogram and `friends` friends.
std::string answer_with(std::size_t buckets, std::size_t friends) {
  // Keys run from 0 to buckets - 1, so no key repeats and the histogram read back holds exactly as
  // many entries as were asked for.
  std::string counts;
  for (std::size_t i = 0; i < buckets; ++i) {
    counts += fmt::format("{}\"{}\":\"1\"", i == 0 ? "" : ",", i);
  }
  std::string friend_list;
  for (std::size_t i = 0; i < friends; ++i) {
    friend_list +=
        fmt::format(R"({}{{"id":"{}","tu":"1","solution":"2","run":"3"}})", i == 0 ? "" : ",", i);
  }
  return fmt::format(
      R"({{"level_id":"8017","friends":[{}],"tu":{{"step":"1","score_counts":{{"2":"3"}}}},)"
      R"("solution":{{"step":"1","score_counts":{{"2":"3"}}}},)"
      R"("run":{{"step":"1","score_counts":{{{}}}}}}})",
      friend_list, counts);
}

TEST(ReadLevelSummaries, BucketsAndFriendsAreBounded) {
  const struct {
    std::size_t buckets;
    std::size_t friends;
    std::string error;  // empty: read
  } cases[] = {
      {k_max_summary_buckets, k_max_summary_friends, ""},
      {k_max_summary_buckets + 1, 0,
       fmt::format("LevelStatSummaries holds {} buckets in one score, more than {}",
                   k_max_summary_buckets + 1, k_max_summary_buckets)},
      {1, k_max_summary_friends + 1,
       fmt::format("LevelStatSummaries holds {} friends, more than {}", k_max_summary_friends + 1,
                   k_max_summary_friends)},
  };
  // The first case sits on both limits at once and is read; the others go one over a single limit,
  // so each message can be traced to its own bound. The numbers come from the constants, so the
  // cases follow if a limit changes.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.buckets << " buckets, " << c.friends << " friends");
    const auto read = read_level_summaries(
        k_url, HttpAnswer{200, answer_with(c.buckets, c.friends), "application/json"},
        k_answer_parsed);
    if (c.error.empty()) {
      ASSERT_TRUE(read.has_value()) << read.error();
      // The sizes are compared as well, so an answer at the limit must be kept whole and not cut
      // short.
      EXPECT_EQ(read->run.score_counts.size(), c.buckets);
      EXPECT_EQ(read->friends.size(), c.friends);
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

TEST(ReadLevelSummaries, DecodesTheCharsetOfTheContentType) {
  std::string latin1(k_valid_answer);
  // Three bytes replace the four of "8017". A lone 0xE9 is é in ISO-8859-1 but not valid UTF-8, so
  // the same body tells the two decodings apart.
  latin1.replace(latin1.find("8017"), 4, "\xE9t\xE9");  // "été" in ISO-8859-1
  const auto read = read_level_summaries(
      k_url, HttpAnswer{200, latin1, "application/json; charset=ISO-8859-1"}, k_answer_parsed);
  ASSERT_TRUE(read.has_value());
  // The id is held as UTF-8, where é takes two bytes, 0xC3 0xA9.
  EXPECT_EQ(read->level_id, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(read->parsed, k_answer_parsed);

  // As UTF-8 the same bytes are not valid: they become replacement characters.
  const auto as_utf8 =
      read_level_summaries(k_url, HttpAnswer{200, latin1, "application/json"}, k_answer_parsed);
  ASSERT_TRUE(as_utf8.has_value());
  // Each stray 0xE9 becomes U+FFFD, which is the three bytes EF BF BD, and the "t" between them
  // survives. Bad bytes thus change the id but do not make the read fail.
  EXPECT_EQ(as_utf8->level_id, "\xEF\xBF\xBDt\xEF\xBF\xBD");
}

TEST(ReadKnownFriends, OnlyAnArrayOfStrings) {
  // An empty array and an unusable body are different results: the first is an empty list, the
  // second no list at all. One element of the wrong type spoils the whole answer.
  const std::pair<std::string, std::optional<std::vector<std::string>>> cases[] = {
      {R"(["7","3"])", std::vector<std::string>{"7", "3"}},
      {"[]", std::vector<std::string>{}},
      {R"(["7",3])", std::nullopt},
      {R"({"ids":["7"]})", std::nullopt},
      {"<html><body>502 Bad Gateway</body></html>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [body, expected] : cases) {
    EXPECT_EQ(read_known_friends(HttpAnswer{200, body, "application/json"}), expected) << body;
  }
  // Whatever the status.
  EXPECT_EQ(read_known_friends(HttpAnswer{500, R"(["1"])", ""}), std::vector<std::string>{"1"});
}

TEST(KeepAskedFriends, OnlyAskedIdsOnceInTheAnswersOrder) {
  using Ids = std::vector<std::string>;
  // Order comes from the answer and membership from the asked list. For the repeats, 7, 7, 5, 7
  // gives 7, 5: the first occurrence fixes the place and later ones are dropped. Ids are compared
  // whole, so "77" and "7 " do not pass for "7".
  const struct {
    const char* name;
    Ids answered;
    Ids asked;
    Ids kept;
  } cases[] = {
      {"all asked", {"7", "5"}, {"5", "6", "7"}, {"7", "5"}},
      {"strangers dropped", {"9", "7", "8", "5"}, {"5", "6", "7"}, {"7", "5"}},
      {"repeats dropped", {"7", "7", "5", "7"}, {"5", "7"}, {"7", "5"}},
      {"nothing asked", {"7"}, {}, {}},
      {"nothing answered", {}, {"7"}, {}},
      {"a prefix is not the id", {"77", "7 ", ""}, {"7"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keep_asked_friends(c.answered, c.asked), c.kept) << c.name;
  }
}

}  // namespace
}  // namespace tessarine::compute::online
