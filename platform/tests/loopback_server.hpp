// A scripted HTTP server on 127.0.0.1 for the tests of network clients: it records every request
// (with the client's port, so tests can tell reused connections from new ones), answers from a
// script, can hold an answer back until released (a server too slow for the client's time-out),
// and a port that refuses every connection. Plain http, loopback only. Test thread; the server
// answers on threads of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tessarine::platform::test_support {

// One scripted answer.
struct LoopbackReply {
  int status = 200;
  std::string body{};
  std::string content_type = "application/json";
  bool hold = false;  // answer only after release_held() or when the server ends
};

// One request as the server received it.
struct LoopbackRequest {
  std::string method;
  std::string path;
  std::string content_type;
  std::string body;
  int remote_port = -1;  // the client's port: equal for requests on one connection
};

// A server listening on an ephemeral port of 127.0.0.1 from construction to destruction.
class LoopbackServer {
 public:
  // How long the server keeps an idle connection open. Short by default, so that stopping the
  // server never waits long on a connection a client left open; a test that checks a client
  // reuses its connection asks for long enough that a stalled client still finds it, and closes
  // its client before the server ends.
  static constexpr std::chrono::seconds k_short_keep_alive{1};
  static constexpr std::chrono::seconds k_long_keep_alive{120};

  explicit LoopbackServer(std::chrono::seconds keep_alive = k_short_keep_alive);
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  // Releases held answers, then stops and waits for the server's threads.
  ~LoopbackServer();

  // The port, and "http://127.0.0.1:{port}".
  [[nodiscard]] int port() const;
  [[nodiscard]] std::string origin() const;

  // Queues answers for the next requests, in order; once they are used up, requests get the
  // default answer (200 with an empty body unless set).
  void script(std::vector<LoopbackReply> replies);
  void set_default_reply(LoopbackReply reply);
  // Lets every held answer, present and future, go out.
  void release_held();

  // Every request received so far, in arrival order.
  [[nodiscard]] std::vector<LoopbackRequest> requests() const;
  // Waits until at least `count` requests have arrived; false when they did not within `limit`.
  [[nodiscard]] bool wait_for_requests(std::size_t count,
                                       std::chrono::milliseconds limit = std::chrono::seconds(20));

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A port of 127.0.0.1 that refuses connections: bound, so nobody else takes it, but never
// listening.
class RefusedPort {
 public:
  RefusedPort();
  RefusedPort(const RefusedPort&) = delete;
  RefusedPort& operator=(const RefusedPort&) = delete;
  ~RefusedPort();

  [[nodiscard]] int port() const { return port_; }
  // "http://127.0.0.1:{port}".
  [[nodiscard]] std::string origin() const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace tessarine::platform::test_support
