// JSON posts over libcurl's easy interface. Each client is used by the network thread that built
// it; libcurl's global state is set up once for the whole process, on the first client.
#include "online/http_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <array>
#include <atomic>
#include <mutex>
#include <utility>

#include "limits.hpp"
#include "platform/log.hpp"

namespace tessarine::compute::online {

namespace {

// A plain tally that orders no other data, so relaxed access is enough.
std::atomic<std::uint64_t> g_clients_built{0};

struct ReasonPhrase {
  long status;
  std::string_view phrase;
};

// The standard reason phrases, by status code.
constexpr auto k_reason_phrases = std::to_array<ReasonPhrase>({
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
});

// libcurl's process-wide set-up, once; nothing tears it down, since a network thread left
// running after the bounded wait at quit may still be working when the program ends.
CURLcode global_init() {
  static std::once_flag once;
  // The first outcome is kept for the whole process: if set-up fails once, each later client fails
  // with the same code and nothing is retried.
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result;
}

// Where the answer's bytes go during one post.
struct AnswerSink {
  AnswerBody keep = AnswerBody::Discard;
  std::string body;
  // Tells an answer over the limit apart from other write errors, which libcurl would report with
  // the same code.
  bool too_large = false;
};

// libcurl calls this for each piece of the answer, and a return other than the piece's size ends
// the transfer. A discarded answer is reported as taken in full, so its length has no limit here.
std::size_t take_answer_bytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<AnswerSink*>(user);
  const std::size_t bytes = size * count;
  if (sink.keep == AnswerBody::Discard) return bytes;
  // Subtracting from the limit avoids a sum that could overflow, and the body never grows past the
  // limit, so the difference cannot wrap. With a limit of 100 and 90 bytes held, a piece of 10
  // fits and one of 11 is refused.
  if (bytes > k_max_answer_bytes - sink.body.size()) {
    sink.too_large = true;
    return 0;  // makes libcurl stop with a write error
  }
  sink.body.append(data, bytes);
  return bytes;
}

// libcurl's progress callback: a nonzero answer makes it end the transfer with
// CURLE_ABORTED_BY_CALLBACK.
int check_stop(void* user, curl_off_t /*download_total*/, curl_off_t /*downloaded*/,
               curl_off_t /*upload_total*/, curl_off_t /*uploaded*/) {
  const auto& stop = *static_cast<const std::atomic<bool>*>(user);
  return stop.load(std::memory_order_acquire) ? 1 : 0;
}

// Shared by a client refused before it was built and a transfer cut short, so callers see one kind
// of error for both.
HttpError stopped_error() {
  return {HttpErrorKind::Stopped, "stopped: the game is quitting"};
}

}  // namespace

// Owns what libcurl holds raw pointers to. It lives on the heap behind the client, so moving an
// HttpClient leaves the handle, headers and flag where they are. Copying is off because two owners
// would free the same handle.
struct HttpClient::State {
  CURL* handle = nullptr;
  curl_slist* headers = nullptr;
  std::chrono::milliseconds timeout{};
  StopFlag stop;  // null: transfers run until done or timed out

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  // Runs for half-built states too: curl_slist_free_all accepts null and the handle is checked.
  // The stop flag is a member, so it is released after this body, when the handle that points to
  // it is already gone.
  ~State() {
    curl_slist_free_all(headers);
    if (handle != nullptr) curl_easy_cleanup(handle);
  }
};

// The moves and the destructor are defined here because State is complete only in this file. A
// moved-from client has no state and must not post again.
HttpClient::HttpClient(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpClient::HttpClient(HttpClient&& other) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&& other) noexcept = default;
HttpClient::~HttpClient() = default;

// Builds a client whose fixed options hold for all its posts; what differs per post is set in
// post_json. From the moment State exists it owns the handle, so an early return releases it.
std::expected<HttpClient, HttpError> HttpClient::create(std::chrono::milliseconds timeout) {
  const auto unavailable = [](std::string why) {
    return std::unexpected(HttpError{HttpErrorKind::ClientUnavailable, std::move(why)});
  };
  if (const CURLcode code = global_init(); code != CURLE_OK) {
    return unavailable(std::string("HTTPS client set-up failed: ") + curl_easy_strerror(code));
  }
  auto state = std::make_unique<State>();
  state->handle = curl_easy_init();
  if (state->handle == nullptr) return unavailable("HTTPS client could not be built");
  state->headers = curl_slist_append(nullptr, "Content-Type: application/json");
  // Without this, libcurl holds larger bodies back for a "100 Continue" first.
  if (state->headers != nullptr) state->headers = curl_slist_append(state->headers, "Expect:");
  if (state->headers == nullptr) return unavailable("HTTPS client headers could not be built");
  state->timeout = timeout;

  CURL* handle = state->handle;
  // Keeps libcurl from using signals for its timeouts, which is unsuited to a program with several
  // threads.
  bool set = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  // Together these two require a certificate that chains to a trusted authority and that names the
  // host being called.
  set = set && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  set = set && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  // A redirect is not followed; its 3xx status comes back as the answer.
  set = set && curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
  // libcurl keeps this pointer and does not copy the list, so the list has to live as long as the
  // handle uses it.
  set = set && curl_easy_setopt(handle, CURLOPT_HTTPHEADER, state->headers) == CURLE_OK;
  // Limits the whole transfer, connecting included. libcurl reads 0 as no limit.
  set = set && curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count())) ==
                   CURLE_OK;
  set = set && curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &take_answer_bytes) == CURLE_OK;
  if (!set) return unavailable("HTTPS client options could not be set");
  // Counted once all options are set, so failed attempts do not show in http_clients_built.
  g_clients_built.fetch_add(1, std::memory_order_relaxed);
  return HttpClient(std::move(state));
}

std::expected<HttpClient, HttpError> HttpClient::create_stoppable(std::chrono::milliseconds timeout,
                                                                  StopFlag stop) {
  // Without a flag there is nothing to watch, and the plain client does.
  if (stop == nullptr) return create(timeout);
  // Once quitting has begun no handle is built, and the caller gets the error an interrupted
  // transfer would give.
  if (stop->load(std::memory_order_acquire)) return std::unexpected(stopped_error());
  auto client = create(timeout);
  if (!client) return client;
  CURL* handle = client->state_->handle;
  // The flag lives in the client, so the pointer libcurl keeps stays valid while the handle does.
  client->state_->stop = std::move(stop);
  bool set = curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &check_stop) == CURLE_OK;
  // The option takes a non-const pointer, hence the cast; check_stop reads the flag back as const
  // and never writes it.
  set = set &&
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA,
                         const_cast<std::atomic<bool>*>(client->state_->stop.get())) == CURLE_OK;
  // Progress reports are off by default, and without this libcurl would never call check_stop.
  set = set && curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  if (!set) {
    return std::unexpected(
        HttpError{HttpErrorKind::ClientUnavailable, "HTTPS client options could not be set"});
  }
  return client;
}

// Sends one body and waits for the answer on the calling thread. The handle is reused between
// posts, so each option that depends on the address or the body is set anew, and one client must
// not post from two threads at once.
std::expected<HttpAnswer, HttpError> HttpClient::post_json(const ServiceUrl& url,
                                                           std::string_view body, AnswerBody keep) {
  CURL* handle = state_->handle;
  AnswerSink sink{keep, {}, false};
  std::array<char, CURL_ERROR_SIZE> error_text{};
  // Plain http is only ever allowed for this machine (see ServiceOrigin), and no proxy, whatever
  // the environment says, stands between the game and this machine.
  curl_easy_setopt(handle, CURLOPT_URL, url.text.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, url.plain_http ? "http" : "https");
  // An empty string turns proxies off, even those named in the environment. Null restores the
  // default, which undoes the empty string of an earlier loopback post on this handle.
  curl_easy_setopt(handle, CURLOPT_PROXY, url.loopback ? "" : nullptr);
  curl_easy_setopt(handle, CURLOPT_POST, 1L);
  // libcurl does not copy the body, so the caller's bytes must stay in place until the transfer
  // ends. The size is passed as well because a string_view need not end in a null byte.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text.data());
  const CURLcode code = curl_easy_perform(handle);
  // The buffer and the sink are locals and the body is the caller's, while the handle lives on;
  // clearing the pointers leaves none dangling in it.
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, nullptr);

  // Comes before the code is looked at: the refused piece also makes libcurl fail with a write
  // error, which would otherwise be reported as Transport.
  if (sink.too_large) {
    return std::unexpected(
        HttpError{HttpErrorKind::AnswerTooLarge,
                  "answer larger than " + std::to_string(k_max_answer_bytes) + " bytes"});
  }
  if (code == CURLE_ABORTED_BY_CALLBACK) return std::unexpected(stopped_error());
  if (code != CURLE_OK) {
    // libcurl may leave the buffer empty, and then the general text for the code stands in.
    const std::string_view detail(error_text.data());
    return std::unexpected(HttpError{
        code == CURLE_OPERATION_TIMEDOUT ? HttpErrorKind::TimedOut : HttpErrorKind::Transport,
        std::string(detail.empty() ? curl_easy_strerror(code) : detail)});
  }
  // An HTTP error is still an answer here: a 404 or 500 returns as a status, and judging it is
  // left to the caller.
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // Stays null when the answer has no Content-Type header, which then becomes an empty text.
  const char* content_type = nullptr;
  curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &content_type);
  return HttpAnswer{status, std::move(sink.body), content_type != nullptr ? content_type : ""};
}

// Runs the set-up ahead of the first client. A failure is not lost, since create meets the same
// stored result and reports it.
void init_http_clients() {
  (void)global_init();
}

HttpClientFactory stoppable_clients(StopFlag stop) {
  // The closure keeps its own hold on the flag and passes a copy to each client, so it can be
  // called repeatedly.
  return [stop = std::move(stop)](std::chrono::milliseconds timeout) {
    return HttpClient::create_stoppable(timeout, stop);
  };
}

std::uint64_t http_clients_built() {
  return g_clients_built.load(std::memory_order_relaxed);
}

// A known status gets its phrase, as in "404 Not Found"; one outside the table, such as 299, gives
// just the number.
std::string status_text(long status) {
  for (const ReasonPhrase& entry : k_reason_phrases) {
    if (entry.status == status) return std::to_string(status) + " " + std::string(entry.phrase);
  }
  return std::to_string(status);
}

std::string post_failure_text(const ServiceUrl& url, std::string_view reason) {
  return fmt::format("Post {} -> {}", url.text, reason);
}

namespace {

// Returns false so that a failing post can log and return in one statement.
bool log_failed_post(const ServiceUrl& url, std::string_view reason, const PostLog& log) {
  platform::logger(log.target)->log(log.level, "{}", post_failure_text(url, reason));
  return false;
}

}  // namespace

bool post_json(HttpClient& client, const ServiceUrl& url, std::string_view body,
               const PostLog& log) {
  const auto answer = client.post_json(url, body, AnswerBody::Discard);
  if (!answer) return log_failed_post(url, answer.error().message, log);
  // Just 200 counts as success: a 204 or a redirect is logged as a failure, with its status as the
  // reason.
  if (answer->status != 200) return log_failed_post(url, status_text(answer->status), log);
  return true;
}

// Builds a client for this one post and drops it afterwards. A client that cannot be built is
// logged like a failed post, so the caller has a single false to handle.
bool post_json(const ServiceUrl& url, std::string_view body, std::chrono::milliseconds timeout,
               const PostLog& log, const HttpClientFactory& make_client) {
  auto client = make_client(timeout);
  if (!client) return log_failed_post(url, client.error().message, log);
  return post_json(*client, url, body, log);
}

}  // namespace tessarine::compute::online
