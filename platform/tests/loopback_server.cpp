// The loopback test server on cpp-httplib, and the refusing port on a bound socket. Test thread;
// handlers run on the server's worker threads and share the state under its mutex.
#include "loopback_server.hpp"

#include <arpa/inet.h>
#include <fmt/core.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

// The server library comes from the system, built without ThreadSanitizer, which therefore
// cannot see the library's own synchronisation between its worker threads and reports races
// inside it when two requests are served at once. Our side of the server (the handler and its
// state) stays checked.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libcpp-httplib.so\n";
}

namespace tessarine::platform::test_support {

namespace {

constexpr const char* k_loopback = "127.0.0.1";

}  // namespace

struct LoopbackServer::State {
  httplib::Server server;
  std::thread listener;
  std::atomic<bool> listen_returned{false};
  int port = 0;

  mutable std::mutex mutex;
  std::condition_variable changed;
  std::deque<LoopbackReply> script;
  LoopbackReply default_reply;
  std::vector<LoopbackRequest> requests;
  bool released = false;

  void answer(const httplib::Request& request, httplib::Response& response) {
    LoopbackReply reply;
    {
      std::unique_lock lock(mutex);
      requests.push_back({request.method, request.path, request.get_header_value("Content-Type"),
                          request.body, request.remote_port});
      if (script.empty()) {
        reply = default_reply;
      } else {
        reply = std::move(script.front());
        script.pop_front();
      }
      changed.notify_all();
      if (reply.hold) changed.wait(lock, [&] { return released; });
    }
    response.status = reply.status;
    if (!reply.body.empty() || !reply.content_type.empty()) {
      response.set_content(reply.body, reply.content_type.c_str());
    }
  }
};

LoopbackServer::LoopbackServer(std::chrono::seconds keep_alive)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  const auto handler = [&state](const httplib::Request& request, httplib::Response& response) {
    state.answer(request, response);
  };
  state.server.Post(".*", handler);
  state.server.Get(".*", handler);
  state.server.set_keep_alive_timeout(static_cast<time_t>(keep_alive.count()));
  state.port = state.server.bind_to_any_port(k_loopback);
  if (state.port <= 0) throw std::runtime_error("loopback server could not bind");
  // Bound means listening already: connections made before the accept loop runs wait in the
  // backlog.
  state.listener = std::thread([&state] {
    state.server.listen_after_bind();
    state.listen_returned = true;
  });
  // The library's stop() does nothing to a server whose accept loop has not started, which would
  // leave the destructor waiting forever for a server stopped right after it was built.
  while (!state.server.is_running() && !state.listen_returned) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

LoopbackServer::~LoopbackServer() {
  release_held();
  state_->server.stop();
  if (state_->listener.joinable()) state_->listener.join();
}

int LoopbackServer::port() const {
  return state_->port;
}

std::string LoopbackServer::origin() const {
  return fmt::format("http://{}:{}", k_loopback, state_->port);
}

void LoopbackServer::script(std::vector<LoopbackReply> replies) {
  std::lock_guard lock(state_->mutex);
  for (LoopbackReply& reply : replies) state_->script.push_back(std::move(reply));
}

void LoopbackServer::set_default_reply(LoopbackReply reply) {
  std::lock_guard lock(state_->mutex);
  state_->default_reply = std::move(reply);
}

void LoopbackServer::release_held() {
  {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
  }
  state_->changed.notify_all();
}

std::vector<LoopbackRequest> LoopbackServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

bool LoopbackServer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return state_->requests.size() >= count; });
}

RefusedPort::RefusedPort() {
  socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket_ < 0) throw std::runtime_error("refused port: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  ::inet_pton(AF_INET, k_loopback, &address.sin_addr);
  socklen_t length = sizeof(address);
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(socket_);
    throw std::runtime_error("refused port: could not bind");
  }
  port_ = ntohs(address.sin_port);
}

RefusedPort::~RefusedPort() {
  if (socket_ >= 0) ::close(socket_);
}

std::string RefusedPort::origin() const {
  return fmt::format("http://{}:{}", k_loopback, port_);
}

}  // namespace tessarine::platform::test_support
