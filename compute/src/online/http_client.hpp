// The HTTPS client of the score service's threads, on libcurl: JSON posts with a whole-request
// time-out, certificates checked against the system's store, the system's proxy settings (never
// for this machine), and the one log line a failed post leaves. Each client belongs to the one
// network thread that built it.
#pragma once

#include <spdlog/common.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tessarine_compute/online/network_threads.hpp"
#include "tessarine_compute/online/score_service.hpp"

namespace tessarine::compute::online {

// Why a request gave no answer.
enum class HttpErrorKind : std::uint8_t {
  ClientUnavailable,  // the client could not be built
  Transport,          // name resolution, connection, TLS and the like
  TimedOut,           // no whole answer within the time-out
  AnswerTooLarge,     // the answer's body passed k_max_answer_bytes
  Stopped,            // the game is quitting: the transfer was cut short, or never begun
};

// A request that gave no answer; the message is the client's own text.
struct HttpError {
  HttpErrorKind kind = HttpErrorKind::Transport;
  std::string message;
};

// An answer: its status code and, when asked for, its body and the type it names.
struct HttpAnswer {
  long status = 0;
  std::string body;
  std::string content_type;  // the Content-Type header as sent; empty without one
};

// Whether a post keeps the answer's body.
enum class AnswerBody : std::uint8_t { Discard, Keep };

// One libcurl handle; it keeps connections open between the posts made through it.
class HttpClient {
 public:
  // A client whose every request ends after `timeout`; fails when libcurl cannot give one.
  [[nodiscard]] static std::expected<HttpClient, HttpError> create(
      std::chrono::milliseconds timeout);

  // The same, whose transfers also end, at libcurl's next progress check, once `stop` is set;
  // none is built after that.
  [[nodiscard]] static std::expected<HttpClient, HttpError> create_stoppable(
      std::chrono::milliseconds timeout, StopFlag stop);

  HttpClient(HttpClient&& other) noexcept;
  HttpClient& operator=(HttpClient&& other) noexcept;
  ~HttpClient();

  // POSTs `body` to `url` as "application/json" and waits for the answer. Redirects are not
  // followed; an answer of any status is an answer.
  [[nodiscard]] std::expected<HttpAnswer, HttpError> post_json(const ServiceUrl& url,
                                                               std::string_view body,
                                                               AnswerBody keep);

 private:
  struct State;
  explicit HttpClient(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

// Sets libcurl up for the whole process, once: the compute thread calls it when it starts the
// network threads, and building a client makes sure of it too.
void init_http_clients();

// How a network thread builds its clients; tests put a failing builder in its place.
using HttpClientFactory =
    std::function<std::expected<HttpClient, HttpError>(std::chrono::milliseconds timeout)>;

// The builder of stoppable clients that all watch `stop`: the network threads' own.
[[nodiscard]] HttpClientFactory stoppable_clients(StopFlag stop);

// How many clients this process has built so far. Only clients open sockets, so a count that
// does not move proves nothing went out.
[[nodiscard]] std::uint64_t http_clients_built();

// A status code with its standard reason phrase ("404 Not Found"); the bare number for codes
// without one.
[[nodiscard]] std::string status_text(long status);

// Where a thread's failed posts are logged, and at which level.
struct PostLog {
  std::string_view target;
  spdlog::level::level_enum level = spdlog::level::warn;
};

// Builds a client, posts `body` to `url` once and drops the client. True exactly when the
// answer's status is 200; otherwise logs "Post {url} -> {reason}" once, the reason being the
// client's error text or the status with its phrase. Nothing is retried.
[[nodiscard]] bool post_json(const ServiceUrl& url, std::string_view body,
                             std::chrono::milliseconds timeout, const PostLog& log,
                             const HttpClientFactory& make_client = HttpClient::create);

// The same through a client the caller built already.
[[nodiscard]] bool post_json(HttpClient& client, const ServiceUrl& url, std::string_view body,
                             const PostLog& log);

// "Post {url} -> {reason}": the text a failed post is logged or reported with.
[[nodiscard]] std::string post_failure_text(const ServiceUrl& url, std::string_view reason);

}  // namespace tessarine::compute::online
