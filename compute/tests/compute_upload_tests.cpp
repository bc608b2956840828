// Score and solution uploads: which best scores an upload carries and how their upload states
// move (on the channels alone), then the upload threads against the loopback server: the exact
// bodies, the answers and their log lines, a gone thread, a client that cannot be built, and a
// game with no score service configured.
#include <gtest/gtest.h>

#include <thread>

#include "loopback_server.hpp"
#include "online/upload_body.hpp"
#include "online/upload_threads.hpp"
#include "platform/thread.hpp"
#include "progress/json_value.hpp"
#include "tessarine_compute/online/network_threads.hpp"
#include "test_support.hpp"
#include "upload_test_support.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::online {
namespace {

using platform::test_support::LogCapture;
using platform::test_support::LoopbackReply;
using platform::test_support::LoopbackServer;
using platform::test_support::RefusedPort;
using robo_api::CodeableKind;
using world::UploadState;

// Limits the wait in apply_next, which returns as soon as an answer has been applied.
constexpr auto k_patience = std::chrono::seconds(20);

world::SharedCodeMap code(std::string_view line) {
  return world::make_code_map({{CodeableKind::Robot, {std::string(line)}}});
}

// The settings with one loaded profile.
progress::Profiles profiles_with_steam(std::optional<std::uint64_t> steam_id) {
  // One profile is enough: the tests expect its id in the upload and reach it as profiles[0].
  progress::Profiles profiles;
  profiles.profiles.push_back(progress::Progress::create());
  profiles.steam_id = steam_id;
  return profiles;
}

// The upload states of a level's three records: tu, solution, run.
std::vector<UploadState> states(const world::Level& level) {
  // value() throws when the level has no best scores, so a level must have been completed before
  // its states are read.
  const world::BestScores& best = level.best_scores.value();
  return {best.tu.uploaded, best.solution.uploaded, best.run.uploaded};
}

const std::vector<UploadState> k_all_not_uploaded(3, UploadState::NotUploaded);
const std::vector<UploadState> k_all_pending(3, UploadState::Pending);
const std::vector<UploadState> k_all_uploaded(3, UploadState::Uploaded);

// A level "8017" completed once by `first`.
std::vector<world::Level> completed_level(const world::SharedCodeMap& first,
                                          std::uint64_t time = 2000) {
  // The completion's last three numbers are the time, the solution size and the run size, which
  // the upload sends as unit_time_score, solution_score and run_score. Being the first completion,
  // it sets all three records, none of them uploaded yet.
  std::vector<world::Level> levels(1);
  levels[0].id = "8017";
  levels[0].design_hash = "d3sign";
  (void)levels[0].update_best_scores(world::completion(1.0, time, 7, 31), first);
  return levels;
}

// ---- Which records an upload carries, on bare channels ----

// The compute side's ends, with the thread's ends kept by the test.
struct Channels {
  // The end the game holds: it sends requests through this and polls it for answers.
  ScoreUploader uploader;
  // Receives what queue_score_upload sent, so a test can inspect an upload without any thread or
  // network.
  platform::Receiver<ScoreUpload> requests;
  // Lets the test play the upload thread and choose the answer itself.
  platform::Sender<ScoreUploadResult> results;
};

Channels channels() {
  auto ends = test_support::thread_channels<ScoreUpload, ScoreUploadResult>();
  return {{std::move(ends.to_thread), std::move(ends.from_thread)},
          std::move(ends.requests),
          std::move(ends.results)};
}

TEST(QueueScoreUpload, FirstCompletionCarriesAllThree) {
  auto levels = completed_level(code("a"));
  const auto profiles = profiles_with_steam(std::nullopt);
  Channels ends = channels();
  queue_score_upload(levels[0], profiles, ends.uploader);
  auto upload = ends.requests.try_recv();
  ASSERT_TRUE(upload.has_value());
  EXPECT_EQ(upload->body.best_types, (std::vector<std::string>{"tu", "solution", "run"}));
  EXPECT_EQ(upload->level_id, "8017");
  // The fingerprint is derived from the code and the level id. The answer brings it back, and it
  // decides which records the answer applies to.
  EXPECT_EQ(upload->fingerprint, world::solution_fingerprint(*code("a"), "8017"));
  EXPECT_EQ(upload->body.profile, profiles.profiles[0].profile_id);
  EXPECT_EQ(upload->body.steam_id, std::nullopt);
  // The records turn pending as soon as the request is queued, before any answer exists.
  EXPECT_EQ(states(levels[0]), k_all_pending);

  // While they are pending, another completion sends nothing.
  (void)levels[0].update_best_scores(world::completion(2.0, 2000, 7, 31), code("a"));
  // Pending records are not picked again, so completing a level repeatedly during a slow request
  // does not send duplicates.
  queue_score_upload(levels[0], profiles, ends.uploader);
  EXPECT_FALSE(ends.requests.try_recv().has_value());

  // An answer holds the fingerprint, the level id and whether the upload succeeded.
  ASSERT_TRUE(ends.results.send({upload->fingerprint, "8017", true}));
  // True means an answer was taken from the channel; the second poll below finds it empty and
  // returns false.
  EXPECT_TRUE(poll_score_upload_result(ends.uploader, levels));
  EXPECT_EQ(states(levels[0]), k_all_uploaded);
  EXPECT_FALSE(poll_score_upload_result(ends.uploader, levels));
}

TEST(QueueScoreUpload, OnlyTheImprovedRunSize) {
  auto levels = completed_level(code("a"));
  // Marks the first completion's records as sent, so that what the next completion improves is all
  // that is left to upload.
  for (auto* record : {&levels[0].best_scores->tu, &levels[0].best_scores->solution,
                       &levels[0].best_scores->run}) {
    record->uploaded = UploadState::Uploaded;
  }
  (void)levels[0].update_best_scores(world::completion(2.0, 3000, 9, 20), code("b"));
  Channels ends = channels();
  queue_score_upload(levels[0], profiles_with_steam(42), ends.uploader);
  const auto upload = ends.requests.try_recv();
  ASSERT_TRUE(upload.has_value());
  // Against the first completion's 2000, 7 and 31, the new 3000, 9 and 20 are better in run size
  // alone.
  EXPECT_EQ(upload->body.best_types, std::vector<std::string>{"run"});
  EXPECT_EQ(upload->body.run_score, "20");
  // The scores sent are those of the completion that holds the run record, so the time is its own
  // 3000 and not the level's best of 2000.
  EXPECT_EQ(upload->body.unit_time_score, "3000");
  EXPECT_EQ(upload->body.steam_id, 42u);
  EXPECT_EQ(states(levels[0]),
            (std::vector{UploadState::Uploaded, UploadState::Uploaded, UploadState::Pending}));
}

TEST(QueueScoreUpload, ADifferentSolutionWaitsForTheNextCompletion) {
  // Time and run size from solution A, solution size from B, none uploaded.
  auto levels = completed_level(code("a"), 2000);
  world::BestScores& best = *levels[0].best_scores;
  // Replaces one record directly, leaving a level whose best scores come from two different
  // programs.
  best.solution = {code("b"), world::completion(2.0, 2500, 3, 40), UploadState::NotUploaded};
  Channels ends = channels();
  queue_score_upload(levels[0], profiles_with_steam(std::nullopt), ends.uploader);
  const auto upload = ends.requests.try_recv();
  ASSERT_TRUE(upload.has_value());
  // An upload carries a single program, so it can name just the records that program holds. B's
  // solution record stays behind as not uploaded.
  EXPECT_EQ(upload->body.best_types, (std::vector<std::string>{"tu", "run"}));
  EXPECT_EQ(test_support::unpack_code(upload->body.code), R"({"Robot":["a"]})");
  EXPECT_EQ(states(levels[0]),
            (std::vector{UploadState::Pending, UploadState::NotUploaded, UploadState::Pending}));

  // A failed answer puts A's records back; the next completion sends A again, then B.
  ASSERT_TRUE(ends.results.send({upload->fingerprint, "8017", false}));
  // The fingerprint matches A's two records, which go from pending back to not uploaded and may be
  // sent again.
  EXPECT_TRUE(poll_score_upload_result(ends.uploader, levels));
  EXPECT_EQ(states(levels[0]), k_all_not_uploaded);
  // The first call takes A's records and makes them pending; the second then finds B's solution
  // record as the one still to send.
  queue_score_upload(levels[0], profiles_with_steam(std::nullopt), ends.uploader);
  ASSERT_TRUE(ends.requests.try_recv().has_value());
  queue_score_upload(levels[0], profiles_with_steam(std::nullopt), ends.uploader);
  const auto second = ends.requests.try_recv();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->body.best_types, std::vector<std::string>{"solution"});
  EXPECT_EQ(states(levels[0]), k_all_pending);
}

TEST(QueueScoreUpload, AnswerForAGoneLevelOrChangedBestIsOnlyLogged) {
  auto levels = completed_level(code("a"));
  Channels ends = channels();
  // The two failures are logged under different names, so each capture should hold exactly one
  // line.
  const LogCapture world_log("tessarine_compute::world");
  const LogCapture best_log("tessarine_compute::world::best_scores");
  ASSERT_TRUE(ends.results.send({1, "ffff", true}));
  // The level exists, but no record of it was made by program "x", so the fingerprint matches
  // nothing.
  ASSERT_TRUE(ends.results.send({world::solution_fingerprint(*code("x"), "8017"), "8017", true}));
  // Both polls return true although no record changes: the result says an answer was consumed, not
  // that it was applied.
  EXPECT_TRUE(poll_score_upload_result(ends.uploader, levels));
  EXPECT_TRUE(poll_score_upload_result(ends.uploader, levels));
  EXPECT_EQ(world_log.lines(),
            std::vector<std::string>{"warning Level ffff / best_scores not found"});
  EXPECT_EQ(best_log.lines(),
            std::vector<std::string>{"warning No best score upload-states were updated"});
  // Both answers reported success, yet the records of "a" must not be marked uploaded on behalf of
  // another solution.
  EXPECT_EQ(states(levels[0]), k_all_not_uploaded);
}

TEST(QueueScoreUpload, GoneThreadIsLoggedAndTheGameGoesOn) {
  auto levels = completed_level(code("a"));
  Channels ends = channels();
  { auto gone = std::move(ends.requests); }  // the upload thread has ended
  const LogCapture log(k_score_upload_log);
  // With the receiver destroyed, the send fails. The failure is logged and the records are left
  // not uploaded instead of pending, since no answer could ever release them.
  queue_score_upload(levels[0], profiles_with_steam(std::nullopt), ends.uploader);
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "error Score upload of level 8017 not sent: the upload thread has "
                             "ended"});
  EXPECT_EQ(states(levels[0]), k_all_not_uploaded);
  { auto gone = std::move(ends.results); }  // a closed result channel is simply empty
  // A caller polling each turn sees the same false as when no answer is waiting.
  EXPECT_FALSE(poll_score_upload_result(ends.uploader, levels));
}

TEST(QueueSolveUpload, GoneThreadIsLogged) {
  auto [sender, receiver] = platform::make_channel<SolveUpload>();
  { auto gone = std::move(receiver); }
  const LogCapture log(k_solve_upload_log);
  const auto levels = completed_level(code("a"));
  // The solve queue returns nothing to the caller, so the log line is the sign that the upload was
  // lost.
  queue_solve_upload(sender, levels[0], progress::Progress::create());
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "error Solution upload of level 8017 not sent: the upload thread has "
                             "ended"});
}

// ---- The upload threads against the loopback server ----

// A service whose statistics and solution hosts are `origin`, with `timeout`.
ScoreService service_at(const std::string& origin,
                        std::chrono::milliseconds timeout = k_request_timeout) {
  // Both hosts share one origin, so the request path is what tells the two kinds of upload apart
  // on the server.
  ScoreService service;
  service.statistics = ServiceOrigin::parse(origin).value();
  service.solution = service.statistics;
  service.timeout = timeout;
  return service;
}

// Waits for the next answer of the score-upload thread and applies it.
void apply_next(ScoreUploader& uploader, std::span<world::Level> levels) {
  const auto deadline = std::chrono::steady_clock::now() + k_patience;
  // Polling applies the answer on the calling thread, so the levels are not touched by the upload
  // thread. A failed assertion leaves this helper but not the calling test, which goes on to its
  // own checks.
  while (!poll_score_upload_result(uploader, levels)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no answer from the upload thread";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A thread body that takes move-only channel ends.
template <class Body>
std::function<void()> shared_body(Body body) {
  // std::function needs a copyable target, and a lambda owning channel ends is not. Copies of this
  // wrapper share one body through the pointer. The body must run once, because it moves its
  // captured ends out.
  return [shared = std::make_shared<Body>(std::move(body))] { (*shared)(); };
}

// The score-upload thread on a thread the test waits for.
class ScoreUploadRun {
 public:
  // The test keeps the sending end of the requests and the receiving end of the results; the
  // opposite ends move into the thread. A test can pass its own make_client to control how the
  // HTTP client is built.
  explicit ScoreUploadRun(ScoreService service,
                          HttpClientFactory make_client = HttpClient::create) {
    auto [request_sender, request_receiver] = platform::make_channel<ScoreUpload>();
    auto [result_sender, result_receiver] = platform::make_channel<ScoreUploadResult>();
    uploader_ = {std::move(request_sender), std::move(result_receiver)};
    // The handle is filled in here because the thread can start only after its channels exist.
    // value() throws if the thread could not be spawned.
    thread_.emplace(
        platform::spawn_named(
            "score-upload", platform::k_system_stack_size,
            shared_body([requests = std::move(request_receiver), results = std::move(result_sender),
                         service = std::move(service),
                         make_client = std::move(make_client)]() mutable {
              score_upload_thread(std::move(requests), std::move(results), service, make_client);
            }))
            .value());
  }
  // Copying is ruled out because the destructor joins the one thread this object owns.
  ScoreUploadRun(const ScoreUploadRun&) = delete;
  ScoreUploadRun& operator=(const ScoreUploadRun&) = delete;
  // Closes the request channel, which ends the thread, and waits for it.
  ~ScoreUploadRun() {
    // Assigning a new sender destroys the old one and so closes the thread's request channel. This
    // must come before the join, which would otherwise wait for a thread still waiting for
    // requests.
    uploader_.requests = platform::make_channel<ScoreUpload>().first;
    EXPECT_TRUE(thread_->join());
  }

  ScoreUploader& uploader() { return uploader_; }

  // Waits for the next answer and applies it.
  void apply_next(std::span<world::Level> levels) {
    // The qualified name is needed: inside the class, a plain apply_next would find this member
    // and hide the free function.
    compute::online::apply_next(uploader_, levels);
  }

 private:
  // Placeholder ends whose other halves are destroyed at once; the constructor replaces them with
  // the thread's real channels.
  ScoreUploader uploader_{platform::make_channel<ScoreUpload>().first,
                          platform::make_channel<ScoreUploadResult>().second};
  std::optional<platform::JoinHandle> thread_;
};

// Malformed JSON fails the test but still returns an empty string, so the caller's comparison can
// run. A member that is not a string also gives an empty string.
std::string body_member(const std::string& body, std::string_view key) {
  const auto value = progress::JsonValue::parse(body);
  EXPECT_TRUE(value.has_value()) << body;
  if (!value) return {};
  return std::string(value->get(key).string().value_or(""));
}

TEST(ScoreUploadThread, PostsTheExactBody) {
  LoopbackServer server;
  const auto profiles = profiles_with_steam(76561197960287930u);
  auto levels = completed_level(code("robo_forward()"), 450);
  ScoreUploadRun run(service_at(server.origin()));
  queue_score_upload(levels[0], profiles, run.uploader());
  // Waiting for the answer first guarantees that the server has already received the request read
  // below.
  run.apply_next(levels);
  EXPECT_EQ(states(levels[0]), k_all_uploaded);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/prod/level-stats");
  EXPECT_EQ(requests[0].content_type, "application/json");
  // Packing the same program again must give the same text for the whole body to be compared
  // exactly.
  const std::string packed = pack_code(*code("robo_forward()"));
  // The time of 450 thousandths appears twice, as tu_score "0.45" and as unit_time_score "450".
  EXPECT_EQ(requests[0].body,
            R"({"profile":")" + profiles.profiles[0].profile_id.text() +
                R"(","level":"8017","best_types":["tu","solution","run"],"code":")" + packed +
                R"(","tu_score":"0.45","unit_time_score":"450","solution_score":"7",)"
                R"("run_score":"31","design_hash":"d3sign","steam_id":"76561197960287930"})");
  // Unpacking the sent code checks its content independently of pack_code, which also produced the
  // expected text above.
  EXPECT_EQ(test_support::unpack_code(body_member(requests[0].body, "code")),
            R"x({"Robot":["robo_forward()"]})x");
}

struct AnswerCase {
  // Used as the test's name, so it must be unique and made of letters and digits.
  std::string name;
  std::optional<int> status;  // none: the connection is refused
  bool held = false;          // the server answers too late
  // The expected end state of all three records: uploaded, or back to not uploaded.
  bool uploaded = false;
  std::string log;  // after "warning Post {url} -> "; empty: no line; "*": any client text
};

class ScoreUploadAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(ScoreUploadAnswers, SetTheUploadStates) {
  const AnswerCase& c = GetParam();
  LoopbackServer server;
  const RefusedPort refused;
  // Without a status the 200 set here goes unused, because the request is sent to the refused port
  // instead.
  server.set_default_reply(LoopbackReply{.status = c.status.value_or(200), .hold = c.held});
  const std::string origin = c.status ? server.origin() : refused.origin();
  const LogCapture log(k_score_upload_log);
  auto levels = completed_level(code("a"));
  {
    // A held reply gets a 250 ms limit so that the timeout comes quickly. The other cases get 30
    // s, longer than the 20 s wait in apply_next, so a slow machine is not mistaken for a client
    // timeout.
    ScoreUploadRun run(service_at(origin, std::chrono::milliseconds(c.held ? 250 : 30'000)));
    queue_score_upload(levels[0], profiles_with_steam(std::nullopt), run.uploader());
    // This cannot race with the thread: even if the answer is already waiting, the states change
    // only when this thread applies it.
    EXPECT_EQ(states(levels[0]), k_all_pending);
    run.apply_next(levels);
  }
  EXPECT_EQ(states(levels[0]), c.uploaded ? k_all_uploaded : k_all_not_uploaded);
  // The run has left its scope and joined its thread by now, so no further line can arrive.
  const auto lines = log.lines();
  if (c.log.empty()) {
    EXPECT_TRUE(lines.empty());
    return;
  }
  ASSERT_EQ(lines.size(), 1u);
  const std::string prefix = "warning Post " + origin + "/prod/level-stats -> ";
  ASSERT_TRUE(lines[0].starts_with(prefix)) << lines[0];
  if (c.log == "*") {
    // The text for a refused connection comes from the client and may vary, so it is enough that
    // something follows the arrow.
    EXPECT_GT(lines[0].size(), prefix.size());
  } else {
    // The search starts after the prefix, so a match in the address does not count.
    EXPECT_NE(lines[0].find(c.log, prefix.size()), std::string::npos) << lines[0];
  }
}

// Only status 200 counts as uploaded: 201 and 204 are successes in HTTP but leave the records not
// uploaded and log a warning. The timed-out case also has status 200, which arrives too late to
// count.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreUploadAnswers,
    testing::Values(AnswerCase{"Ok", 200, false, true, ""},
                    AnswerCase{"Created", 201, false, false, "201 Created"},
                    AnswerCase{"NoContent", 204, false, false, "204 No Content"},
                    AnswerCase{"ServerError", 503, false, false, "503 Service Unavailable"},
                    AnswerCase{"Refused", std::nullopt, false, false, "*"},
                    AnswerCase{"TimedOut", 200, true, false, "timed out"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(ScoreUploadThread, ServiceDownThenBack) {
  LoopbackServer server;
  // The script covers the first request alone; the second gets the server's default reply, which
  // the test expects to be a success.
  server.script({LoopbackReply{.status = 502}});
  auto levels = completed_level(code("a"));
  const auto profiles = profiles_with_steam(std::nullopt);
  ScoreUploadRun run(service_at(server.origin()));
  queue_score_upload(levels[0], profiles, run.uploader());
  run.apply_next(levels);
  EXPECT_EQ(states(levels[0]), k_all_not_uploaded);
  // Nothing is retried by itself: the next completion sends the records again.
  (void)levels[0].update_best_scores(world::completion(2.0, 2000, 7, 31), code("a"));
  // The failed answer made the records not uploaded again, which is what lets this completion send
  // them. The same thread handles it, so one failure does not end the thread.
  queue_score_upload(levels[0], profiles, run.uploader());
  run.apply_next(levels);
  EXPECT_EQ(states(levels[0]), k_all_uploaded);
  // One request per queued upload; a hidden retry would raise the count.
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(ScoreUploadThread, ClientThatCannotBeBuiltAnswersNotUploaded) {
  const LogCapture log(k_score_upload_log);
  // The factory increments this on the upload thread. A plain int is enough because it is read
  // after the block below has joined that thread.
  int attempts = 0;
  auto levels = completed_level(code("a"));
  {
    ScoreUploadRun run(service_at("http://127.0.0.1:9"), [&attempts](std::chrono::milliseconds) {
      ++attempts;
      // std::unexpect builds the error in place, so the factory fails without opening a
      // connection.
      return std::expected<HttpClient, HttpError>(std::unexpect, HttpErrorKind::ClientUnavailable,
                                                  "HTTPS client could not be built");
    });
    for (int round = 0; round < 2; ++round) {  // the thread stays to answer again
      queue_score_upload(levels[0], profiles_with_steam(std::nullopt), run.uploader());
      run.apply_next(levels);
      EXPECT_EQ(states(levels[0]), k_all_not_uploaded);
    }
  }
  // Two requests made two attempts: a failed build is not remembered, and the next request tries
  // again.
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(log.lines(),
            std::vector<std::string>(2,
                                     "warning Post http://127.0.0.1:9/prod/level-stats -> "
                                     "HTTPS client could not be built"));
}

TEST(ScoreUploadThread, NoServiceConfiguredSendsNothing) {
  const LogCapture log(k_score_upload_log);
  // The counter covers the whole process, so the test compares it with its value before the
  // threads started instead of with zero.
  const std::uint64_t clients_before = http_clients_built();
  auto levels = completed_level(code("a"));
  const auto profiles = profiles_with_steam(std::nullopt);
  // Declared before the two uploaders and therefore destroyed after them, by which time their
  // request channels are closed.
  NetworkThreads threads;
  ScoreUploader uploader = spawn_score_uploader(ScoreService{}, threads);
  auto solve = spawn_solve_uploader(ScoreService{}, threads);
  queue_solve_upload(solve, levels[0], profiles.profiles[0]);
  queue_score_upload(levels[0], profiles, uploader);
  // Queuing does not depend on a service being configured; the records turn pending as usual.
  EXPECT_EQ(states(levels[0]), k_all_pending);
  apply_next(uploader, levels);
  // The thread still answers, with a failure. Without that answer the records would stay pending
  // and be skipped by later completions.
  EXPECT_EQ(states(levels[0]), k_all_not_uploaded);
  // Only a client opens sockets, and none was built.
  EXPECT_EQ(http_clients_built(), clients_before);
  // Having no service is a normal setup, so unlike a failed request it leaves no line in either
  // the answer or the log capture.
  EXPECT_TRUE(log.lines().empty());
}

TEST(SolveUploadThread, PostsWholeSecondsAndLogsFailuresOnce) {
  LoopbackServer server;
  // The first round's two uploads get 200 and then 500, so one of them fails.
  server.script({LoopbackReply{.status = 200}, LoopbackReply{.status = 500}});
  const RefusedPort refused;
  const LogCapture log(k_solve_upload_log);
  auto levels = completed_level(code("a"));
  // The body must show 95, the whole seconds of 95.7.
  levels[0].solve = {95, 700'000'000};
  levels[0].requirement = true;  // a syntax requirement still stands
  const progress::Progress profile = progress::Progress::create();
  // Each round has its own channel and thread: the first reaches the server, the second is refused
  // on both uploads.
  for (const std::string& origin : {server.origin(), refused.origin()}) {
    auto [sender, receiver] = platform::make_channel<SolveUpload>();
    auto thread = platform::spawn_named(
        "solve-upload", platform::k_system_stack_size,
        shared_body([requests = std::move(receiver), service = service_at(origin)]() mutable {
          solve_upload_thread(std::move(requests), service);
        }));
    ASSERT_TRUE(thread.has_value());
    queue_solve_upload(sender, levels[0], profile);
    // The same solve is queued twice on purpose. Solve uploads have no pending state, so both are
    // posted.
    queue_solve_upload(sender, levels[0], profile);
    { auto done = std::move(sender); }  // the thread ends once both are posted
    // Closing the channel does not discard what was queued: both uploads are handled before the
    // thread ends, so the join also means that their log lines are written.
    EXPECT_TRUE(thread->join());
  }
  const auto requests = server.requests();
  // Both come from the first round; the refused uploads do not reach this server.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/prod/level-solve");
  EXPECT_EQ(requests[0].body, R"({"profile":")" + profile.profile_id.text() +
                                  R"(","level_id":"8017","design_hash":"d3sign","solve":95,)"
                                  R"("satisfied_requirements":false})");
  const auto lines = log.lines();
  // One line for the 500 and two for the refused connections; the successful upload logs nothing.
  ASSERT_EQ(lines.size(), 3u);  // one per failed upload, none repeated
  EXPECT_EQ(lines[0],
            "error Post " + server.origin() + "/prod/level-solve -> 500 Internal Server Error");
  for (std::size_t at = 1; at < 3; ++at) {
    // Just the start is compared, because the reason for a refused connection is worded by the
    // client.
    EXPECT_TRUE(lines[at].starts_with("error Post " + refused.origin() + "/prod/level-solve -> "))
        << lines[at];
  }
}

}  // namespace
}  // namespace tessarine::compute::online
