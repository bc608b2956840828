// The summary-fetch thread against the loopback server: the known-friends request (never without
// friends, once whatever its answer) and the friends it adds to every level request, the failure
// texts that come back, the reuse of a client within the burst window and not after it, the end
// of the thread, and the back-off of a due level while the service is down.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "loopback_server.hpp"
#include "online/summary_fetch_thread.hpp"
#include "platform/thread.hpp"
#include "test_support.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::online {
namespace {

using platform::test_support::LogCapture;
using platform::test_support::LoopbackReply;
using platform::test_support::LoopbackServer;
using namespace std::chrono_literals;

// An upper bound, not a delay: each wait returns as soon as its answer is there, so the full
// twenty seconds pass just in a run that is failing anyway.
constexpr auto k_fetch_patience = 20s;

// It names level 8017 whatever level was asked about. A test that asks for "24ee" and gets this
// text therefore gets a summary of another level, which some tests below rely on.
constexpr std::string_view k_valid_answer =
    R"({"level_id":"8017","tu":{"step":"1","score_counts":{"2":"3"}},)"
    R"("solution":{"step":"1","score_counts":{"2":"3"}},"run":{"step":"1","score_counts":{"2":"3"}}})";

// Both URLs are built on the one origin given, so a single loopback server sees the known-friends
// requests and the level requests in one list, and their order can be checked.
SummaryEndpoints endpoints_at(const std::string& origin) {
  ScoreService service;
  service.statistics = ServiceOrigin::parse(origin).value();
  return {service.url(Endpoint::KnownFriends).value(),
          service.url(Endpoint::LevelSummaries).value(), k_request_timeout};
}

// The friend list stays empty here, so ids found in a recorded request body were put there by the
// fetch thread and not by the test.
LevelSummariesRequest request_for(std::string_view level) {
  return {level, "d3sign", {}};
}

// The thread on a thread the test waits for, with the compute side's ends.
class FetchRun {
 public:
  // Two channels are made and split crosswise: the test keeps the request sender and the result
  // receiver, and the thread gets the other two ends. By default the settings are the fetch code's
  // own; tests about bursts override them.
  FetchRun(const std::string& origin, std::vector<std::string> friend_ids,
           SummaryFetchSettings settings = {}) {
    auto [request_sender, request_receiver] = platform::make_channel<LevelSummariesRequest>();
    auto [result_sender, result_receiver] = platform::make_channel<ScoreSummaryFetchResult>();
    requests_.emplace(std::move(request_sender));
    results_.emplace(std::move(result_receiver));
    // A std::function needs a callable that can be copied, so the two channel ends sit behind
    // shared pointers instead of being captured directly.
    auto body = std::make_shared<std::function<void()>>(
        [requests = std::make_shared<platform::Receiver<LevelSummariesRequest>>(
             std::move(request_receiver)),
         results =
             std::make_shared<platform::Sender<ScoreSummaryFetchResult>>(std::move(result_sender)),
         friend_ids = std::move(friend_ids), endpoints = endpoints_at(origin), settings] {
          // The ends are moved out of their shared holders, so this body can run once only; a
          // second run would start from moved-from channel ends.
          score_summary_fetch_thread(std::move(*requests), friend_ids, std::move(*results),
                                     endpoints, settings);
        });
    thread_.emplace(platform::spawn_named("summary-fetch", platform::k_system_stack_size, [body] {
                      (*body)();
                    }).value());
  }
  FetchRun(const FetchRun&) = delete;
  FetchRun& operator=(const FetchRun&) = delete;
  // Closes the request channel, which ends the thread, and waits for it.
  ~FetchRun() {
    // A test may already have called close_and_join() itself. Checking joinable() first keeps the
    // thread from being joined a second time.
    if (thread_->joinable()) {
      EXPECT_TRUE(close_and_join());
    }
  }

  // ASSERT_TRUE leaves only this helper, not the test that called it. A failed send is recorded as
  // a failure, and the test then goes on to its next line.
  void send(LevelSummariesRequest request) { ASSERT_TRUE(requests_->send(std::move(request))); }

  // The next answer; fails the test when none comes.
  ScoreSummaryFetchResult next() {
    // ASSERT macros cannot be used in a function that returns a value, so a missing answer is
    // recorded with EXPECT and a stand-alone error is returned. The caller's own check on the
    // result then has something to read instead of an empty optional.
    auto result = results_->recv_for(k_fetch_patience);
    EXPECT_TRUE(result.has_value()) << "no answer from the fetch thread";
    return result ? std::move(*result) : ScoreSummaryFetchError{"", "no answer"};
  }

  // The compute side's handle on this thread's channels; it must go before the run does.
  ScoreSummaryFetcher take_fetcher() {
    // From here on send() and next() must not be called, since both dereference the optionals
    // emptied below. The run's destructor can no longer close the request channel either: the
    // fetcher now holds the sender, and a join would wait for as long as it is held.
    ScoreSummaryFetcher fetcher(std::move(*requests_), std::move(*results_));
    requests_.reset();
    results_.reset();
    return fetcher;
  }

  // Drops the request sender and waits for the thread.
  bool close_and_join() {
    // The order matters: the thread ends when it finds the request channel closed, so joining
    // before the sender is dropped would wait for a thread that is itself waiting for a request.
    requests_.reset();
    return thread_->join();
  }

 private:
  // Optionals let an end of a channel be dropped or handed over while the run itself lives on,
  // which is how the thread is told to finish before it is joined.
  std::optional<platform::Sender<LevelSummariesRequest>> requests_;
  std::optional<platform::Receiver<ScoreSummaryFetchResult>> results_;
  std::optional<platform::JoinHandle> thread_;
};

// When the result is a summary, the failure is recorded and an empty error is returned, so the
// caller's comparison fails too and no null pointer is read.
ScoreSummaryFetchError error_of(const ScoreSummaryFetchResult& result) {
  const auto* error = std::get_if<ScoreSummaryFetchError>(&result);
  EXPECT_NE(error, nullptr);
  return error != nullptr ? *error : ScoreSummaryFetchError{};
}

std::vector<std::string> paths(const LoopbackServer& server) {
  std::vector<std::string> out;
  for (const auto& request : server.requests()) out.push_back(request.path);
  return out;
}

TEST(SummaryFetchThread, NoFriendsMeansNoKnownFriendsRequest) {
  LoopbackServer server;
  server.set_default_reply(LoopbackReply{.body = std::string(k_valid_answer)});
  // With a window of zero the second request does not count as part of the first one's burst. The
  // loop thus checks two separate bursts, not two requests inside one.
  FetchRun run(server.origin(), {}, {.burst_window = 0ms});
  for (int burst = 0; burst < 2; ++burst) {
    run.send(request_for("8017"));
    const auto result = run.next();
    ASSERT_TRUE(std::holds_alternative<LevelStatSummaries>(result));
  }
  const auto requests = server.requests();
  // A known-friends request, even a single one, would make this three. The body below also fixes
  // that an empty friend list is sent as an empty array and not left out.
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.path, "/prod/level-summaries");
    EXPECT_EQ(request.content_type, "application/json");
    EXPECT_EQ(request.body, R"({"level":"8017","design":"d3sign","friends":[]})");
  }
}

TEST(SummaryFetchThread, KnownFriendsAreAppendedInOrderToEveryRequest) {
  LoopbackServer server;
  // The scripted reply goes to the first request and the default reply to those after it. The test
  // therefore depends on the known-friends request going out before the first level request.
  server.script({LoopbackReply{.body = R"(["7","5"])"}});
  server.set_default_reply(LoopbackReply{.body = std::string(k_valid_answer)});
  FetchRun run(server.origin(), {"5", "6", "7"}, {.burst_window = 0ms});
  for (int burst = 0; burst < 2; ++burst) {
    // Two different levels show that the friend list belongs to the thread and not to one level:
    // the second request carries it without another known-friends request.
    run.send(request_for(burst == 0 ? "8017" : "24ee"));
    (void)run.next();
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/prod/known-friends");
  // The ids are asked about in the order given, 5, 6, 7. The level requests carry them in the
  // order of the answer, 7 then 5, and 6 is missing because the answer did not name it.
  EXPECT_EQ(requests[0].body, R"(["5","6","7"])");
  EXPECT_EQ(requests[1].body, R"({"level":"8017","design":"d3sign","friends":["7","5"]})");
  EXPECT_EQ(requests[2].body, R"({"level":"24ee","design":"d3sign","friends":["7","5"]})");
}

TEST(SummaryFetchThread, KnownFriendsKeepOnlyTheAskedIdsOnce) {
  // Forty thousand ids, among them the three asked about, one of them twice.
  std::string flood = "[";
  // The loop writes ids 1000 to 40999, each followed by a comma, so the text appended after it
  // continues the same array.
  for (int id = 1000; id < 41000; ++id) flood += fmt::format("\"{}\",", id);
  flood += R"("7","99","5","7"])";
  LoopbackServer server;
  server.script({LoopbackReply{.body = flood}});
  server.set_default_reply(LoopbackReply{.body = std::string(k_valid_answer)});
  const LogCapture log("tessarine_compute::online::score_summary");
  {
    // The inner scope ends the run, and with it joins the thread, before the requests and the log
    // are read. The capture is set up earlier, so it covers the thread's whole life.
    FetchRun run(server.origin(), {"5", "6", "7"}, {.burst_window = 0ms});
    for (int burst = 0; burst < 2; ++burst) {
      run.send(request_for("8017"));
      ASSERT_TRUE(std::holds_alternative<LevelStatSummaries>(run.next()));
    }
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  for (std::size_t at = 1; at < 3; ++at) {
    EXPECT_EQ(requests[at].body, R"({"level":"8017","design":"d3sign","friends":["7","5"]})");
  }
  // The answer holds 40004 ids: 40000 from the loop plus "7", "99", "5" and "7" again. Two are
  // kept, so 40002 are counted as dropped: the loop's ids, "99" and the repeated "7". One line
  // reports them all, not one line per id.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"warning Known friends answer named 40002 ids "
                                                  "not asked about or named twice; kept 2"});
}

TEST(SummaryFetchThread, UnusableKnownFriendsAnswerIsNeverAskedAgain) {
  // Three ways to be unusable: a body that is not JSON, an object instead of an array, and an
  // array with one element that is not a string. In the last one the good id "5" is not kept
  // either.
  const LoopbackReply unusable[] = {
      LoopbackReply{.status = 502, .body = "<html>Bad Gateway</html>", .content_type = "text/html"},
      LoopbackReply{.body = R"({"friends":["5"]})"},
      LoopbackReply{.body = R"(["5",6])"},
  };
  for (const LoopbackReply& reply : unusable) {
    LoopbackServer server;
    // Only one reply is scripted. If the thread asked for known friends again, that request would
    // get the default reply and show up as an extra path below.
    server.script({reply});
    server.set_default_reply(LoopbackReply{.body = std::string(k_valid_answer)});
    {
      FetchRun run(server.origin(), {"5"}, {.burst_window = 0ms});
      for (int burst = 0; burst < 3; ++burst) {
        run.send(request_for("8017"));
        ASSERT_TRUE(std::holds_alternative<LevelStatSummaries>(run.next())) << reply.body;
      }
    }
    EXPECT_EQ(paths(server),
              (std::vector<std::string>{"/prod/known-friends", "/prod/level-summaries",
                                        "/prod/level-summaries", "/prod/level-summaries"}))
        << reply.body;
    // Losing the known friends does not stop the level requests: they go out with an empty friend
    // list. Index 0 is the known-friends request, so the check starts at 1.
    for (std::size_t at = 1; at < 4; ++at) {
      EXPECT_EQ(server.requests()[at].body, R"({"level":"8017","design":"d3sign","friends":[]})");
    }
  }
}

TEST(SummaryFetchThread, FailuresComeBackWithTheRequestedLevel) {
  LoopbackServer server;
  // The run has no friends, so no known-friends request takes the first reply, and the three
  // replies match the three level requests in order.
  server.script({LoopbackReply{.status = 204},
                 LoopbackReply{.body = R"({"tu":{"step":"1","score_counts":{"1":"1"}}})"},
                 LoopbackReply{.body = "{\"level_id\":"}});
  FetchRun run(server.origin(), {});
  const std::string url = server.origin() + "/prod/level-summaries";

  run.send(request_for("8017"));
  EXPECT_EQ(error_of(run.next()),
            (ScoreSummaryFetchError{"8017", "Post " + url + " -> 204 No Content"}));
  run.send(request_for("24ee"));
  // This body is well-formed JSON but has no level id, so the text names the reader of the
  // summary. The level in the error comes from the request, as the answer gives none.
  EXPECT_EQ(error_of(run.next()),
            (ScoreSummaryFetchError{"24ee", "LevelStatSummaries::from_json failed"}));
  run.send(request_for("4b98"));
  // The truncated body fails in the JSON parser, whose wording is not fixed here. The test just
  // requires some text, and not the form used for a bad status.
  const ScoreSummaryFetchError broken = error_of(run.next());
  EXPECT_EQ(broken.level_id, "4b98");
  EXPECT_FALSE(broken.error.empty());
  EXPECT_FALSE(broken.error.starts_with("Post")) << broken.error;
}

TEST(SummaryFetchThread, AnswerNamingAnotherLevelIsThatLevelsSummary) {
  LoopbackServer server;
  server.script({LoopbackReply{.body = std::string(k_valid_answer)}});
  FetchRun run(server.origin(), {});
  // The thread passes such an answer on as a success and does not compare the two ids. Whoever
  // takes the result must deal with the mismatch.
  run.send(request_for("24ee"));
  const auto result = run.next();
  ASSERT_TRUE(std::holds_alternative<LevelStatSummaries>(result));
  EXPECT_EQ(std::get<LevelStatSummaries>(result).level_id, "8017");
}

// A valid answer for 8017 whose run histogram holds `buckets` buckets.
std::string answer_with_buckets(std::size_t buckets) {
  // The keys count up from 0 and a comma precedes each entry but the first: two buckets give
  // "0":"1","1":"1".
  std::string counts;
  for (std::size_t i = 0; i < buckets; ++i) {
    counts += fmt::format("{}\"{}\":\"1\"", i == 0 ? "" : ",", i);
  }
  // Doubled braces are fmt's way to write one literal brace; the single pair left in the run
  // histogram is where the counts go.
  return fmt::format(R"({{"level_id":"8017","tu":{{"step":"1","score_counts":{{"2":"3"}}}},)"
                     R"("solution":{{"step":"1","score_counts":{{"2":"3"}}}},)"
                     R"("run":{{"step":"1","score_counts":{{{}}}}}}})",
                     counts);
}

// A world of one level that has never had a summary, so it is due at once.
std::vector<world::Level> one_level(std::string_view id) {
  std::vector<world::Level> levels(1);
  levels[0].id = id;
  levels[0].design_hash = "d3sign";
  return levels;
}

// The compute side's turns until the request in flight is answered.
void turns_until_answered(ScoreSummaryFetcher& fetcher, std::vector<world::Level>& levels,
                          const world::Now& now) {
  // The same `now` is passed on every turn, so the world's clock stands still while real time
  // passes and no back-off can run out in the loop. The check for a request in flight keeps the
  // helper from succeeding without anything having been asked.
  fetcher.update(levels, 0, now);
  ASSERT_TRUE(fetcher.in_flight());
  const auto deadline = std::chrono::steady_clock::now() + k_fetch_patience;
  while (fetcher.in_flight()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no answer";
    std::this_thread::sleep_for(1ms);
    fetcher.update(levels, 0, now);
  }
}

TEST(SummaryFetchThread, AHugeSummaryIsRejectedWithOneLogLineAndNeverStored) {
  const std::string huge = answer_with_buckets(50'000);
  // Most keys have five digits and take twelve bytes with quotes, colon, value and comma, so the
  // body comes to about 589,000 bytes.
  ASSERT_GT(huge.size(), 500'000u);
  LoopbackServer server;
  server.set_default_reply(LoopbackReply{.body = huge});
  std::vector<world::Level> levels = one_level("8017");
  const world::Now now{100.0, world::UtcTime{std::chrono::seconds(1'700'000'000)}};
  const LogCapture log("tessarine_compute::online");

  FetchRun run(server.origin(), {});
  // Declared after the run, the fetcher is destroyed before it. That order is needed because the
  // run's destructor waits for a thread that ends once the fetcher's request sender is gone.
  ScoreSummaryFetcher fetcher = run.take_fetcher();
  turns_until_answered(fetcher, levels, now);
  // The level still has no summary, so without the back-off these turns would ask again and add
  // both requests and log lines.
  for (int turn = 0; turn < 100; ++turn) fetcher.update(levels, 0, now);
  EXPECT_FALSE(std::holds_alternative<world::StatSummaryReceived>(levels[0].stat_summary));
  EXPECT_EQ(server.requests().size(), 1u);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("warning ScoreSummaryFetchError { level_id: \"8017\""));
  // The text is checked up to "more than", which leaves the limit itself out of this test.
  EXPECT_NE(lines[0].find("50000 buckets in one score, more than"), std::string::npos) << lines[0];
  fetcher.close();
}

TEST(SummaryFetchThread, AnAnswerNamingAnUnknownLevelIsLoggedOnce) {
  LoopbackServer server;
  server.set_default_reply(LoopbackReply{.body = std::string(k_valid_answer)});
  std::vector<world::Level> levels = one_level("24ee");
  const world::Now now{100.0, world::UtcTime{std::chrono::seconds(1'700'000'000)}};
  const LogCapture log("tessarine_compute::online");

  FetchRun run(server.origin(), {});
  ScoreSummaryFetcher fetcher = run.take_fetcher();
  turns_until_answered(fetcher, levels, now);
  // The world holds only "24ee" while the answer is about 8017. The requested level has to be
  // backed off as after a failure, or each of these turns could ask and log again.
  for (int turn = 0; turn < 100; ++turn) fetcher.update(levels, 0, now);
  EXPECT_FALSE(std::holds_alternative<world::StatSummaryReceived>(levels[0].stat_summary));
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             R"(warning Score summary names an unknown level "8017"; dropped)"});
  fetcher.close();
}

// A burst window the test opens and closes: each wait of the thread after an answer takes the
// test's next word, open (the next request comes within the window) or closed.
class BurstWindow {
 public:
  // The receiver is shared because the function made by wait() keeps its own reference to it and
  // may be called on the fetch thread after this object is gone.
  BurstWindow() {
    auto [sender, receiver] = platform::make_channel<bool>();
    words_.emplace(std::move(sender));
    waits_ = std::make_shared<platform::Receiver<bool>>(std::move(receiver));
  }

  // The thread's wait: it takes the next word, and once the test has said all it will say, waits
  // for a request no longer.
  BurstWait wait() const {
    return [waits = waits_](platform::Receiver<LevelSummariesRequest>& requests,
                            std::chrono::milliseconds window)
               -> std::expected<LevelSummariesRequest, platform::RecvError> {
      // The real window is only compared, not waited for, so the test does not depend on how fast
      // the machine is.
      EXPECT_EQ(window, k_summary_burst_window) << "the window the settings give";
      const auto open = waits->recv();
      // An open window waits for the next request without a time limit. A closed one, or a
      // destroyed sender, reports a timeout at once, even if a request is already queued; that
      // request is left for the next burst.
      if (open && *open) return requests.recv();
      return std::unexpected(platform::RecvError::Timeout);
    };
  }

  void say(bool open) { ASSERT_TRUE(words_->send(open)); }

 private:
  std::optional<platform::Sender<bool>> words_;
  std::shared_ptr<platform::Receiver<bool>> waits_;
};

TEST(SummaryFetchThread, ClientIsReusedWithinTheBurstWindowOnly) {
  LoopbackServer server(LoopbackServer::k_long_keep_alive);
  server.set_default_reply(LoopbackReply{.body = std::string(k_valid_answer)});
  // The counter may already have been raised by other tests in the process, so the checks compare
  // against its value here.
  const std::uint64_t clients_at_start = http_clients_built();
  {
    // The optional separates declaration from construction: the run needs window.wait() to be
    // built, yet must be destroyed after the window. The other way round, the join would wait for
    // a thread blocked on a word that is not coming.
    std::optional<FetchRun> run;
    // Gone before the run: the thread's last wait then ends, and the run can end.
    BurstWindow window;
    run.emplace(server.origin(), std::vector<std::string>{},
                SummaryFetchSettings{.wait_in_burst = window.wait()});
    run->send(request_for("8017"));
    (void)run->next();
    window.say(true);
    run->send(request_for("8017"));
    (void)run->next();
    EXPECT_EQ(http_clients_built(), clients_at_start + 1);
    // The word is queued, so it does not matter whether the thread is already waiting for it. It
    // closes the window before the third request is taken, which then needs a second client.
    window.say(false);
    run->send(request_for("8017"));
    (void)run->next();
    EXPECT_EQ(http_clients_built(), clients_at_start + 2);
  }

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  // The client's port identifies the connection: the same port for the first two requests shows
  // one reused connection, and a new port for the third shows a new one.
  EXPECT_EQ(requests[0].remote_port, requests[1].remote_port);
  EXPECT_NE(requests[1].remote_port, requests[2].remote_port);
}

TEST(SummaryFetchThread, ClosingTheSenderEndsTheThreadWithoutTraffic) {
  LoopbackServer server;
  const std::uint64_t clients_at_start = http_clients_built();
  // Friends are given on purpose for this check: if the thread asked for known friends at its
  // start, and not with the first level request, the server would have seen it.
  FetchRun run(server.origin(), {"5", "6"});
  EXPECT_TRUE(run.close_and_join());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(http_clients_built(), clients_at_start);
}

TEST(SummaryFetchThread, ServiceDownAsksForADueLevelOncePerBackOff) {
  LoopbackServer server;
  server.set_default_reply(LoopbackReply{.status = 503});
  const world::UtcTime epoch{std::chrono::seconds(1'700'000'000)};
  std::vector<world::Level> levels(1);
  levels[0].id = "8017";
  levels[0].design_hash = "d3sign";
  // A summary two hours old is due again, so the level is asked for on the first turn although it
  // holds one.
  levels[0].stat_summary = world::stat_summary_received(epoch - 2h);

  FetchRun run(server.origin(), {});
  ScoreSummaryFetcher fetcher = run.take_fetcher();
  const auto turns_until_answered = [&](std::chrono::seconds offset) {
    // Both clocks move by the same offset, so rules based on time since the start and rules based
    // on UTC see the same passing of time.
    const world::Now now{100.0 + static_cast<double>(offset.count()), epoch + offset};
    fetcher.update(levels, 0, now);
    const auto deadline = std::chrono::steady_clock::now() + k_fetch_patience;
    while (fetcher.in_flight()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no answer";
      std::this_thread::sleep_for(1ms);
      fetcher.update(levels, 0, now);
    }
    // Many more turns in the same second and the rest of the hour ask nothing.
    for (int turn = 0; turn < 200; ++turn) fetcher.update(levels, 0, now);
    // The failure was taken at `now`, so 3599 seconds later the hour is not over yet. The later
    // call at 3602 seconds is past it and may ask once more.
    fetcher.update(levels, 0, {now.seconds_since_start + 3599.0, now.utc + 3599s});
  };
  // A request the fetcher sends stays in flight until its answer is taken, and the server
  // records a request before it answers: a request sent wrongly is seen in one or the other.
  turns_until_answered(0s);
  EXPECT_FALSE(fetcher.in_flight());
  EXPECT_EQ(server.requests().size(), 1u);
  turns_until_answered(3602s);
  EXPECT_FALSE(fetcher.in_flight());
  EXPECT_EQ(server.requests().size(), 2u);
  fetcher.close();
}

}  // namespace
}  // namespace tessarine::compute::online
