// Where the score service lives: its three hosts (statistics, solutions, failure reports) as the
// user configures them, and the fixed paths of its endpoints. The game ships with none
// configured and then plays offline. Read once by the compute thread when it starts; the
// network threads get their own copies.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessarine::compute::online {

// Every request, from connecting until the whole answer has arrived, ends after this long.
inline constexpr std::chrono::milliseconds k_request_timeout{30'000};

// The environment variables that name the hosts: the first serves all three, the others
// override it for one host each.
inline constexpr std::string_view k_score_service_variable = "TESSARINE_SCORE_SERVICE";
inline constexpr std::string_view k_statistics_host_variable = "TESSARINE_SCORE_SERVICE_STATISTICS";
inline constexpr std::string_view k_solution_host_variable = "TESSARINE_SCORE_SERVICE_SOLUTION";
inline constexpr std::string_view k_failure_report_host_variable =
    "TESSARINE_SCORE_SERVICE_FAILURE_REPORT";

// The three hosts of the service.
enum class ServiceHost : std::uint8_t { Statistics, Solution, FailureReport };

// The service's endpoints.
enum class Endpoint : std::uint8_t {
  LevelStats,      // score uploads
  KnownFriends,    // which of the player's friends the service knows
  LevelSummaries,  // a level's score summaries
  LevelSolve,      // solution uploads
  DarkFail,        // failed dark-stage reports
};

// The path of an endpoint, and the host that serves it.
[[nodiscard]] std::string_view endpoint_path(Endpoint endpoint);
[[nodiscard]] ServiceHost endpoint_host(Endpoint endpoint);

// Why a configured host was refused.
enum class ServiceConfigErrorKind : std::uint8_t {
  Malformed,  // not of the form [https://]name[:port]
  PlainHttp,  // http:// to a host other than this machine
};

// A refused host value; the message never repeats the value, which might hold a secret.
struct ServiceConfigError {
  ServiceConfigErrorKind kind = ServiceConfigErrorKind::Malformed;
  std::string message;
};

// The scheme, host and port of a service host, checked.
class ServiceOrigin {
 public:
  // Reads "name", "name:port", "https://name[:port]" or "[v6 address]" forms, with at most one
  // trailing "/"; "http://" only for this machine (localhost, 127.x.x.x, [::1]), so traffic to
  // any other host is always encrypted.
  [[nodiscard]] static std::expected<ServiceOrigin, ServiceConfigError> parse(
      std::string_view text);

  // "https://name[:port]" (or "http://" for this machine), without a trailing "/".
  [[nodiscard]] const std::string& text() const { return text_; }
  // Whether the host is this machine, which no proxy may stand in front of.
  [[nodiscard]] bool loopback() const { return loopback_; }
  // Whether requests go unencrypted; only ever for this machine.
  [[nodiscard]] bool plain_http() const { return plain_http_; }

  friend bool operator==(const ServiceOrigin&, const ServiceOrigin&) = default;

 private:
  std::string text_;
  bool loopback_ = false;
  bool plain_http_ = false;
};

// The full address of one endpoint.
struct ServiceUrl {
  std::string text;  // origin and path; what log lines show
  bool loopback = false;
  bool plain_http = false;
};

// The configured hosts and the request time-out.
struct ScoreService {
  std::optional<ServiceOrigin> statistics;
  std::optional<ServiceOrigin> solution;
  std::optional<ServiceOrigin> failure_report;
  std::chrono::milliseconds timeout = k_request_timeout;

  // The address of `endpoint`; none when its host is not configured.
  [[nodiscard]] std::optional<ServiceUrl> url(Endpoint endpoint) const;
  // Whether any host is configured.
  [[nodiscard]] bool any_configured() const;

  // The hosts the environment names (through `variable`, which gives a variable's value or none);
  // a refused value is logged and left unconfigured; with no host at all, logs once that the
  // game plays offline.
  [[nodiscard]] static ScoreService from_environment(
      const std::function<std::optional<std::string>(std::string_view)>& variable);
  // The same from the process environment.
  [[nodiscard]] static ScoreService from_environment();
};

}  // namespace tessarine::compute::online
