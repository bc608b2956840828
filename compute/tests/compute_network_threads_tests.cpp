// Quitting with the network threads busy: each kind of network thread, started as the game starts
// it, is caught mid-request by a loopback server that never answers, and stopping the threads
// must end the transfer and join the thread well inside the request time-out. Also the bounded
// wait for a thread that ignores the stop, and no thread started after it. The stops that must
// join wait generously: how soon a thread gets the processor on a busy machine is not checked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.hpp"
#include "online/http_client.hpp"
#include "tessarine_compute/online/dark_fail.hpp"
#include "tessarine_compute/online/network_threads.hpp"
#include "tessarine_compute/online/score_summary_fetch.hpp"
#include "tessarine_compute/online/score_upload.hpp"
#include "tessarine_compute/online/solve_upload.hpp"
#include "test_support.hpp"

namespace tessarine::compute::online {
namespace {

using platform::test_support::LoopbackReply;
using platform::test_support::LoopbackServer;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Far beyond anything a stop may take, so only a stopped transfer can end the request in time.
constexpr std::chrono::milliseconds k_stalled_timeout = 10min;
// How long a stop that must join waits: far inside the request time-out, far beyond a thread's
// way out however busy the machine.
constexpr std::chrono::milliseconds k_generous_stop_wait = 60s;
// What a stop that gives up on a thread must stay under: its own wait and ample slack.
constexpr auto k_stop_bound = k_network_stop_wait + 5s;

// The names of this process's threads as the system shows them.
std::vector<std::string> process_thread_names() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}

bool process_has_thread(std::string_view name) {
  for (const std::string& seen : process_thread_names()) {
    if (seen == name) return true;
  }
  return false;
}

// Every host of the service on the loopback server, with a time-out nobody reaches.
ScoreService stalled_service_at(const std::string& origin) {
  ScoreService service;
  service.statistics = ServiceOrigin::parse(origin).value();
  service.solution = service.statistics;
  service.failure_report = service.statistics;
  service.timeout = k_stalled_timeout;
  return service;
}

world::Level stalled_level() {
  world::Level level;
  level.id = "8017";
  level.design_hash = "d3sign";
  return level;
}

// One kind of network thread: how the game starts it and has it post one request. What it
// returns holds the compute side's channel ends; dropping it closes them.
struct StallCase {
  std::string_view thread;  // its name
  std::string_view path;    // where its request goes
  std::function<std::shared_ptr<void>(const ScoreService&, NetworkThreads&)> start;
};

const StallCase k_stall_cases[] = {
    {"score-upload", "/prod/level-stats",
     [](const ScoreService& service, NetworkThreads& threads) -> std::shared_ptr<void> {
       auto uploader = std::make_shared<ScoreUploader>(spawn_score_uploader(service, threads));
       ScoreUpload upload;
       upload.body.level = "8017";
       upload.level_id = "8017";
       EXPECT_TRUE(uploader->requests.send(std::move(upload)));
       return uploader;
     }},
    {"solve-upload", "/prod/level-solve",
     [](const ScoreService& service, NetworkThreads& threads) -> std::shared_ptr<void> {
       auto uploader =
           std::make_shared<platform::Sender<SolveUpload>>(spawn_solve_uploader(service, threads));
       SolveUpload upload;
       upload.level_id = "8017";
       EXPECT_TRUE(uploader->send(std::move(upload)));
       return uploader;
     }},
    {"summary-fetch", "/prod/level-summaries",
     [](const ScoreService& service, NetworkThreads& threads) -> std::shared_ptr<void> {
       auto fetcher =
           std::make_shared<ScoreSummaryFetcher>(ScoreSummaryFetcher::start(service, {}, threads));
       EXPECT_TRUE(fetcher->request(stalled_level()));
       return fetcher;
     }},
    {"dark-fail", "/prod/dark-fail",
     [](const ScoreService& service, NetworkThreads& threads) -> std::shared_ptr<void> {
       // A profile of its own, so the process-wide memory of reports holds nothing equal.
       spawn_dark_fail_report(service,
                              DarkFailReport{.profile = progress::Uuid::random_v4(),
                                             .level_id = "8017",
                                             .design_hash = "d3sign",
                                             .code = nullptr},
                              threads);
       return nullptr;
     }},
};

TEST(NetworkThreadsStop, EndsAStalledRequestAndJoinsItsThread) {
  for (const StallCase& c : k_stall_cases) {
    SCOPED_TRACE(c.thread);
    LoopbackServer server;
    server.set_default_reply(LoopbackReply{.hold = true});
    NetworkThreads threads(k_generous_stop_wait);
    std::shared_ptr<void> ends = c.start(stalled_service_at(server.origin()), threads);
    ASSERT_TRUE(server.wait_for_requests(1));
    EXPECT_EQ(server.requests()[0].path, c.path);
    EXPECT_TRUE(process_has_thread(c.thread));

    ends.reset();  // what the compute loop does first when it quits
    EXPECT_EQ(threads.stop(), (NetworkStopReport{.joined = 1, .left_running = 0}));
    EXPECT_FALSE(process_has_thread(c.thread));
  }
}

TEST(NetworkThreadsStop, NoClientIsBuiltOnceStopped) {
  const auto stop = std::make_shared<std::atomic<bool>>(true);
  const std::uint64_t built_before = http_clients_built();
  const auto client = HttpClient::create_stoppable(k_stalled_timeout, stop);
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().kind, HttpErrorKind::Stopped);
  EXPECT_EQ(http_clients_built(), built_before);
}

TEST(NetworkThreadsStop, LeavesAThreadThatIgnoresItAfterTheWait) {
  auto [release, held] = platform::make_channel<int>();
  auto [done_sender, done] = platform::make_channel<int>();
  NetworkThreads threads;
  ASSERT_TRUE(threads.start(
      "net-stuck", [wait = std::make_shared<platform::Receiver<int>>(std::move(held)),
                    finish = std::make_shared<platform::Sender<int>>(std::move(done_sender))] {
        (void)wait->recv();
        (void)finish->send(1);
      }));

  const auto started = Clock::now();
  const NetworkStopReport report = threads.stop(50ms);
  EXPECT_LT(Clock::now() - started, k_stop_bound);
  EXPECT_EQ(report, (NetworkStopReport{.joined = 0, .left_running = 1}));

  // Nothing starts once stopped; the thread left goes on unwaited and ends once let go.
  EXPECT_FALSE(threads.start("net-late", [] {}));
  (void)release.send(1);
  EXPECT_EQ(done.recv(), 1);
}

TEST(NetworkThreadsStop, DestructionStopsAndJoins) {
  {
    NetworkThreads owner(k_generous_stop_wait);
    ASSERT_TRUE(owner.start("net-owned", [stop = owner.stop_flag()] {
      while (!stop->load()) std::this_thread::sleep_for(1ms);
    }));
  }  // destruction sets the flag and waits: the thread sees it and ends
  EXPECT_FALSE(process_has_thread("net-owned"));
}

}  // namespace
}  // namespace tessarine::compute::online
