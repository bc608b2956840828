// Dark-fail reports against the loopback server: the exact body, which reports are sent again
// and which are dropped as repeats (racing threads included), the failure log line, a client that
// cannot be built, and a game without a failure-report host.
#include <gtest/gtest.h>

#include <thread>

#include "loopback_server.hpp"
#include "online/upload_body.hpp"
#include "online/upload_threads.hpp"
#include "test_support.hpp"
#include "upload_test_support.hpp"

namespace tessarine::compute::online {
namespace {

using platform::test_support::LogCapture;
using platform::test_support::LoopbackReply;
using platform::test_support::LoopbackServer;
using robo_api::CodeableKind;

// Sets only the failure-report origin, the one these reports need. A default ScoreService has
// none, which the test without a host relies on.
ScoreService failure_service_at(const std::string& origin) {
  ScoreService service;
  service.failure_report = ServiceOrigin::parse(origin).value();
  return service;
}

const progress::Uuid k_profile =
    progress::Uuid::parse("0f8e2c4a-6b1d-4e3f-9a7c-5d2b8e1f4a6c").value();

// Level and design are fixed, so two reports from here differ only in their robot lines or their
// profile.
DarkFailReport report(std::vector<std::string> robot, progress::Uuid profile = k_profile) {
  return {profile, "cab9", "d3sign", world::make_code_map({{CodeableKind::Robot, robot}})};
}

// The design hash holds a quote, which has to arrive escaped in the JSON. The probe has no lines,
// yet its key must still appear in the packed code.
TEST(DarkFail, PostsTheExactBody) {
  LoopbackServer server;
  DarkFailMemory memory;
  const DarkFailReport failed{
      k_profile, "cab9", "d\"esign",
      world::make_code_map({{CodeableKind::Robot, {"robo_forward()"}}, {CodeableKind::Probe, {}}})};
  // Called directly, the function does its work on this thread, so the request can be read as soon
  // as it returns.
  dark_fail_thread(failed, failure_service_at(server.origin()), memory);
  const auto requests = server.requests();
  // Stops the test here if nothing arrived, because the lines below index the first request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/prod/dark-fail");
  EXPECT_EQ(requests[0].content_type, "application/json");
  const std::string packed = pack_code(*failed.code);
  EXPECT_EQ(requests[0].body, R"({"profile":"0f8e2c4a-6b1d-4e3f-9a7c-5d2b8e1f4a6c",)"
                              R"("level_id":"cab9","design_hash":"d\"esign","code":")" +
                                  packed + R"("})");
  // The expected body was built with pack_code itself, so unpacking is what pins down the content
  // and the order of the keys.
  EXPECT_EQ(test_support::unpack_code(packed), R"x({"Robot":["robo_forward()"],"Probe":[]})x");
}

// Each report is compared with the last one only, not with all earlier ones. That is why the third
// {"a"} is sent again after {"a", "b"} came between.
TEST(DarkFail, OnlyTheSameReportInARowIsDropped) {
  const progress::Uuid other_profile = progress::Uuid::random_v4();
  const std::vector<std::pair<DarkFailReport, bool>> sequence = {
      {report({"a"}), true},
      {report({"a"}), false},                // the same failure again
      {report({"a", "b"}), true},            // one line changed
      {report({"a"}), true},                 // A, B, A: each is new against the last
      {report({"a"}, other_profile), true},  // another profile
      {report({"a"}, other_profile), false},
  };
  LoopbackServer server;
  DarkFailMemory memory;
  std::size_t expected = 0;
  for (const auto& [failed, sent] : sequence) {
    dark_fail_thread(failed, failure_service_at(server.origin()), memory);
    expected += sent ? 1 : 0;
    // The count is cumulative and is checked after every step: 1, 1, 2, 3, 4, 4. A wrong send or a
    // wrong drop therefore shows at the row that caused it.
    EXPECT_EQ(server.requests().size(), expected);
  }
}

// Checking the memory and recording the report must be one step. If they were separate, both
// threads could find the report new and both would post it.
TEST(DarkFail, TwoRacingIdenticalReportsPostOnce) {
  LoopbackServer server;
  DarkFailMemory memory;
  const ScoreService service = failure_service_at(server.origin());
  for (int round = 0; round < 8; ++round) {
    // The round number makes each round's report differ from the last, so every round must add
    // exactly one request. Repeating the round gives the threads more chances to collide.
    const DarkFailReport failed = report({"robo_left()", std::to_string(round)});
    std::thread first([&] { dark_fail_thread(failed, service, memory); });
    std::thread second([&] { dark_fail_thread(failed, service, memory); });
    // Both threads must be joined before the count is read, and before the locals they hold by
    // reference go out of scope.
    first.join();
    second.join();
    EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(round + 1));
  }
}

// A report is remembered even when the server answers with an error, so a failing service is not
// sent the same failure over and over. The second call neither posts nor logs.
TEST(DarkFail, FailedRequestIsLoggedAndNotSentAgain) {
  LoopbackServer server;
  server.script({LoopbackReply{.status = 500}});
  const LogCapture log(k_dark_fail_log);
  DarkFailMemory memory;
  dark_fail_thread(report({"a"}), failure_service_at(server.origin()), memory);
  dark_fail_thread(report({"a"}), failure_service_at(server.origin()), memory);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"warning Post " + server.origin() +
                                                  "/prod/dark-fail -> 500 Internal Server Error"});
}

// Unlike a failed request, a client that was never built must leave the memory untouched, since
// nothing was sent and the same report may still get through later.
TEST(DarkFail, ClientThatCannotBeBuiltRemembersNothing) {
  LoopbackServer server;
  const LogCapture log(k_dark_fail_log);
  DarkFailMemory memory;
  // Replaces the client factory: it ignores the time-out and returns the error directly, so the
  // failure does not depend on the machine.
  const HttpClientFactory broken = [](std::chrono::milliseconds) {
    return std::expected<HttpClient, HttpError>(std::unexpect, HttpErrorKind::ClientUnavailable,
                                                "HTTPS client could not be built");
  };
  dark_fail_thread(report({"a"}), failure_service_at(server.origin()), memory, broken);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"warning Post " + server.origin() +
                                                  "/prod/dark-fail -> HTTPS client could not be "
                                                  "built"});
  // The same report with the same memory, now with the default factory. Its arrival proves that
  // the first attempt recorded nothing.
  dark_fail_thread(report({"a"}), failure_service_at(server.origin()), memory);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(DarkFail, WithoutAHostNothingHappens) {
  // The counter covers the whole process and other tests may have raised it, so only the
  // difference counts.
  const std::uint64_t clients_at_start = http_clients_built();
  DarkFailMemory memory;
  dark_fail_thread(report({"a"}), ScoreService{}, memory);
  NetworkThreads threads;
  spawn_dark_fail_report(ScoreService{}, report({"a"}), threads);
  EXPECT_EQ(http_clients_built(), clients_at_start);
  // A claim succeeds only for a fingerprint that differs from the remembered one. Success here
  // shows that the direct call above returned before recording its report.
  EXPECT_TRUE(memory.claim(
      dark_fail_fingerprint(k_profile.text(), "cab9", "d3sign", pack_code(*report({"a"}).code))));
}

TEST(DarkFail, FingerprintSeparatesItsFields) {
  // Moving a character from one field to the next changes the fingerprint.
  EXPECT_NE(dark_fail_fingerprint("p", "ab", "c", "d"), dark_fail_fingerprint("p", "a", "bc", "d"));
  // Equal fields must give equal fingerprints, or no repeat would ever be recognised.
  EXPECT_EQ(dark_fail_fingerprint("p", "ab", "c", "d"), dark_fail_fingerprint("p", "ab", "c", "d"));
}

TEST(DarkFail, SpawnedReportArrives) {
  LoopbackServer server;
  // Declared after the server, so it is destroyed first, while the server still exists.
  NetworkThreads threads;
  // A profile of its own, so the process-wide memory holds nothing equal.
  spawn_dark_fail_report(failure_service_at(server.origin()),
                         report({"a"}, progress::Uuid::random_v4()), threads);
  // The report is sent from another thread, so the test waits for it before looking at the
  // request.
  EXPECT_TRUE(server.wait_for_requests(1));
  EXPECT_EQ(server.requests()[0].path, "/prod/dark-fail");
}

}  // namespace
}  // namespace tessarine::compute::online
