// The score service's HTTPS client against the loopback server: what a post sends, which answers
// count as success and the one log line of each failure (other statuses, a refused connection,
// a time-out, a client that cannot be built), connection reuse, proxies and plain http.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "limits.hpp"
#include "loopback_server.hpp"
#include "online/http_client.hpp"
#include "test_support.hpp"

namespace tessarine::compute::online {
namespace {

using platform::test_support::LogCapture;
using platform::test_support::LoopbackReply;
using platform::test_support::LoopbackServer;
using platform::test_support::RefusedPort;

constexpr std::string_view k_target = "tessarine_compute::online::http_client_test";
const PostLog k_log{k_target, spdlog::level::warn};
// Short, because the time-out test waits it out in full twice.
constexpr std::chrono::milliseconds k_short_timeout{250};

// Gives both origins the same server, so that a test can ask for endpoints of either one and still
// reach its loopback server.
ServiceUrl url_of(const std::string& origin, Endpoint endpoint = Endpoint::LevelStats) {
  ScoreService service;
  service.statistics = ServiceOrigin::parse(origin).value();
  service.solution = service.statistics;
  return service.url(endpoint).value();
}

TEST(PostJson, SendsTheBodyAsJson) {
  LoopbackServer server;
  const LogCapture log(k_target);
  const std::string body = R"({"a":"\u00e9","b":[1,2]})";
  EXPECT_TRUE(post_json(url_of(server.origin()), body, k_request_timeout, k_log));
  ASSERT_EQ(server.requests().size(), 1u);
  const auto request = server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/prod/level-stats");
  EXPECT_EQ(request.content_type, "application/json");
  EXPECT_EQ(request.body, body);
  // Success is silent: only failures write a line.
  EXPECT_TRUE(log.lines().empty());
}

// Even the other 2xx codes count as failures, and a 302 is reported as it is instead of being
// followed. 299 has no standard phrase, so the log shows the bare number.
TEST(PostJson, OnlyStatus200Succeeds) {
  const std::pair<int, std::string> cases[] = {
      {201, "201 Created"},   {204, "204 No Content"},
      {404, "404 Not Found"}, {500, "500 Internal Server Error"},
      {302, "302 Found"},     {299, "299"},
  };
  LoopbackServer server;
  const LogCapture log(k_target);
  const ServiceUrl url = url_of(server.origin(), Endpoint::LevelSolve);
  for (const auto& [status, shown] : cases) {
    server.script({LoopbackReply{.status = status, .body = "{}"}});
    EXPECT_FALSE(post_json(url, "{}", k_request_timeout, k_log)) << status;
  }
  // The status alone decides: a 200 succeeds although its body is not JSON.
  server.script({LoopbackReply{.status = 200, .body = "not even json"}});
  EXPECT_TRUE(post_json(url, "{}", k_request_timeout, k_log));

  // Built from the same table in the same order, so the log must hold exactly one line for each
  // failed post and none for the final success.
  std::vector<std::string> expected;
  for (const auto& [status, shown] : cases) {
    expected.push_back("warning Post " + url.text + " -> " + shown);
  }
  EXPECT_EQ(log.lines(), expected);
}

TEST(PostJson, RefusedConnectionIsLoggedOnce) {
  const RefusedPort refused;
  const LogCapture log(k_target);
  const ServiceUrl url = url_of(refused.origin());
  // Passes a log of its own at error level, so the line must start with "error" where the other
  // tests see "warning". The level comes from the caller.
  EXPECT_FALSE(post_json(url, "{}", k_request_timeout, PostLog{k_target, spdlog::level::err}));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string prefix = "error Post " + url.text + " -> ";
  EXPECT_TRUE(lines[0].starts_with(prefix)) << lines[0];
  // The reason after the arrow depends on the system, so the test asks only that there is one.
  EXPECT_GT(lines[0].size(), prefix.size()) << lines[0];

  // The free function reduces a failure to false and a log line. The same request through the
  // client itself shows which kind of error lies behind it.
  auto client = HttpClient::create(k_request_timeout);
  ASSERT_TRUE(client.has_value());
  const auto answer = client->post_json(url, "{}", AnswerBody::Discard);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().kind, HttpErrorKind::Transport);
}

TEST(PostJson, ServerTooSlowTimesOut) {
  LoopbackServer server;
  // Set as the default reply, not as a scripted one, so that it holds back both requests of this
  // test.
  server.set_default_reply(LoopbackReply{.hold = true});
  const LogCapture log(k_target);
  const ServiceUrl url = url_of(server.origin());
  EXPECT_FALSE(post_json(url, "{}", k_short_timeout, k_log));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("warning Post " + url.text + " -> ")) << lines[0];
  EXPECT_NE(lines[0].find("timed out"), std::string::npos) << lines[0];

  // The time-out belongs to the client and is fixed when it is created. It ends in its own error
  // kind, apart from other transport failures.
  auto client = HttpClient::create(k_short_timeout);
  ASSERT_TRUE(client.has_value());
  const auto answer = client->post_json(url, "{}", AnswerBody::Keep);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().kind, HttpErrorKind::TimedOut);
}

TEST(PostJson, ClientThatCannotBeBuiltIsLogged) {
  const LogCapture log(k_target);
  // Nothing needs to listen at this address: the factory fails before there is a client to connect
  // with.
  const ServiceUrl url = url_of("http://127.0.0.1:9");
  const HttpClientFactory broken = [](std::chrono::milliseconds) {
    return std::expected<HttpClient, HttpError>(std::unexpect, HttpErrorKind::ClientUnavailable,
                                                "HTTPS client could not be built");
  };
  EXPECT_FALSE(post_json(url, "{}", k_request_timeout, k_log, broken));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"warning Post " + url.text +
                                                  " -> HTTPS client could not be built"});
}

TEST(HttpClient, KeepsTheAnswerAndItsConnection) {
  // The server has to keep idle connections open. If it closed the connection after the first
  // answer, the second post would come from a new port and the check for reuse would fail.
  LoopbackServer server(LoopbackServer::k_long_keep_alive);
  server.script({LoopbackReply{.body = R"(["1","2"])"}, LoopbackReply{.body = "{}"}});
  const ServiceUrl url = url_of(server.origin(), Endpoint::KnownFriends);
  auto client = HttpClient::create(k_request_timeout);
  ASSERT_TRUE(client.has_value());
  const auto first = client->post_json(url, "[]", AnswerBody::Keep);
  const auto second = client->post_json(url, "[]", AnswerBody::Keep);
  // Both answers are checked before they are dereferenced below, since reading an expected that
  // holds an error is undefined.
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->body, R"(["1","2"])");
  EXPECT_EQ(second->body, "{}");

  // The first client is still alive here, so a different port shows that connections belong to a
  // client and are not shared between them.
  auto other = HttpClient::create(k_request_timeout);
  ASSERT_TRUE(other.has_value());
  ASSERT_TRUE(other->post_json(url, "[]", AnswerBody::Discard).has_value());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].remote_port, requests[1].remote_port);  // one connection
  EXPECT_NE(requests[0].remote_port, requests[2].remote_port);  // a client of its own
}

// The limit is inclusive: one byte over it is refused, exactly the limit is kept whole. The second
// post also shows that the client can still be used after a refusal.
TEST(HttpClient, RefusesAnOversizedAnswer) {
  LoopbackServer server;
  server.script({LoopbackReply{.body = std::string(k_max_answer_bytes + 1, 'x')},
                 LoopbackReply{.body = std::string(k_max_answer_bytes, 'x')}});
  auto client = HttpClient::create(k_request_timeout);
  ASSERT_TRUE(client.has_value());
  const ServiceUrl url = url_of(server.origin(), Endpoint::LevelSummaries);
  const auto too_large = client->post_json(url, "{}", AnswerBody::Keep);
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error().kind, HttpErrorKind::AnswerTooLarge);
  const auto at_limit = client->post_json(url, "{}", AnswerBody::Keep);
  ASSERT_TRUE(at_limit.has_value());
  EXPECT_EQ(at_limit->body.size(), k_max_answer_bytes);
}

// Sets proxy variables for as long as it lives.
class ScopedProxy {
 public:
  // Saves the variables that are set, then points each of them at the given proxy. Variables that
  // were not set are not saved, which is how the destructor tells them apart.
  explicit ScopedProxy(const std::string& proxy) {
    for (const char* name : k_names) {
      // The value is copied into a string at once, because the pointer from getenv may no longer
      // be valid after the setenv below.
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      ::setenv(name, proxy.c_str(), 1);
    }
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
  }
  // Not copyable, because every copy would restore the environment again when it is destroyed,
  // perhaps while another one still needs the proxy.
  ScopedProxy(const ScopedProxy&) = delete;
  ScopedProxy& operator=(const ScopedProxy&) = delete;
  ~ScopedProxy() {
    // Clears every name first and then puts the saved values back, so a variable that was unset
    // before ends up unset again.
    for (const char* name : k_names) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  static constexpr const char* k_names[] = {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY",
                                            "all_proxy"};
  std::vector<std::pair<std::string, std::string>> saved_;
};

// The proxy named in the environment refuses connections, so a client that used it would fail.
// Success with one request at the server proves that the post went straight there.
TEST(HttpClient, NoProxyStandsBeforeThisMachine) {
  const RefusedPort proxy;
  // Has to be in place before the post, which builds the client whose proxy choice is tested.
  const ScopedProxy scoped("http://" + std::string("127.0.0.1:") + std::to_string(proxy.port()));
  LoopbackServer server;
  EXPECT_TRUE(post_json(url_of(server.origin()), "{}", k_request_timeout, k_log));
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClient, PlainHttpOnlyWhenTheUrlSaysSo) {
  LoopbackServer server;
  ServiceUrl url = url_of(server.origin());
  // Overrides the flag by hand while the address still leads to a server that speaks plain http.
  // The post must fail and not fall back to an unencrypted request, so the server sees none.
  url.plain_http = false;  // an address that must be encrypted
  auto client = HttpClient::create(k_request_timeout);
  ASSERT_TRUE(client.has_value());
  EXPECT_FALSE(client->post_json(url, "{}", AnswerBody::Discard).has_value());
  EXPECT_TRUE(server.requests().empty());
}

// A code without a standard phrase gives just its number, with no trailing space. The expected log
// lines above depend on this form.
TEST(StatusText, StandardPhrases) {
  EXPECT_EQ(status_text(200), "200 OK");
  EXPECT_EQ(status_text(201), "201 Created");
  EXPECT_EQ(status_text(204), "204 No Content");
  EXPECT_EQ(status_text(429), "429 Too Many Requests");
  EXPECT_EQ(status_text(299), "299");
}

}  // namespace
}  // namespace tessarine::compute::online
