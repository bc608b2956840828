// The score service's configuration: host values from the environment, checked, and the
// endpoint table. Compute thread at start; the values are then copied to the network threads.
#include "tessarine_compute/online/score_service.hpp"

#include <array>
#include <cstdlib>

#include "platform/ascii.hpp"
#include "platform/log.hpp"

namespace tessarine::compute::online {

namespace {

// Builds request URLs in two stages. from_environment reads a shared variable and one per host,
// passes each value that is set through ServiceOrigin::parse, and stores the resulting origins in
// a ScoreService. Later, ScoreService::url finds an endpoint's path and host kind in a fixed table
// and joins the path to that host's origin, or gives nothing when the host is unconfigured.
// Parsing settles scheme, loopback and spelling once, so url just copies the results.
constexpr std::string_view k_log_target = "tessarine_compute::online";
// Also the point where the port loop stops accumulating, which keeps its 32-bit value from
// overflowing.
constexpr std::uint32_t k_max_port = 65535;

// Paths start with a slash because an origin's text ends without one; url() joins the two as they
// stand.
struct EndpointEntry {
  std::string_view path;
  ServiceHost host;
};

// ORDER: as the enumerators of Endpoint.
constexpr std::array<EndpointEntry, 5> k_endpoints = {{
    {"/prod/level-stats", ServiceHost::Statistics},
    {"/prod/known-friends", ServiceHost::Statistics},
    {"/prod/level-summaries", ServiceHost::Statistics},
    {"/prod/level-solve", ServiceHost::Solution},
    {"/prod/dark-fail", ServiceHost::FailureReport},
}};

// Works on ASCII alone and ignores the locale; bytes outside A to Z, UTF-8 ones included, come
// back unchanged.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

bool is_name_char(char c) {
  return platform::is_ascii_digit(c) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '-' ||
         c == '.';
}

// The dot admits an IPv4 tail inside an IPv6 address; a zone suffix is refused because of its
// percent sign.
bool is_v6_char(char c) {
  return platform::is_ascii_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f') || c == ':' ||
         c == '.';
}

// Whether `host` is a dotted IPv4 address in 127.0.0.0/8.
bool is_ipv4_loopback(std::string_view host) {
  std::array<std::uint32_t, 4> parts{};
  std::size_t part = 0;
  std::size_t digits = 0;
  for (char c : host) {
    if (c == '.') {
      // Rejects an empty part and a fourth dot; the early return also keeps `part` from indexing
      // past the array. Shortened forms such as "127.1" fail at the end, where `part` must be 3.
      if (digits == 0 || ++part == parts.size()) return false;
      digits = 0;
    } else if (platform::is_ascii_digit(c) && digits < 3) {
      parts[part] = parts[part] * 10 + static_cast<std::uint32_t>(c - '0');
      ++digits;
    } else {
      return false;
    }
  }
  if (digits == 0 || part != 3) return false;
  for (std::uint32_t value : parts) {
    if (value > 255) return false;
  }
  return parts[0] == 127;
}

ServiceConfigError malformed(std::string_view why) {
  return {ServiceConfigErrorKind::Malformed,
          std::string("not a host of the form [https://]name[:port]: ") + std::string(why)};
}

}  // namespace

// Indexes by the enumerator's value without a range check, so a new Endpoint needs its row in
// k_endpoints at the same position.
std::string_view endpoint_path(Endpoint endpoint) {
  return k_endpoints[static_cast<std::size_t>(endpoint)].path;
}

ServiceHost endpoint_host(Endpoint endpoint) {
  return k_endpoints[static_cast<std::size_t>(endpoint)].host;
}

// origin := (scheme "://")? host (":" port)? "/"?
// host   := name | "[" v6-address "]"
std::expected<ServiceOrigin, ServiceConfigError> ServiceOrigin::parse(std::string_view text) {
  // `rest` loses each part from the front as it is recognised, and whatever remains must fit the
  // next rule. "LOCALHOST:8443/" loses its slash, is lowered, and gets the https scheme because it
  // names none.
  std::string_view rest = text;
  bool plain_http = false;
  if (const std::size_t separator = rest.find("://"); separator != std::string_view::npos) {
    const std::string scheme = lowered(rest.substr(0, separator));
    if (scheme == "http") {
      plain_http = true;
    } else if (scheme != "https") {
      return std::unexpected(malformed("the scheme must be https"));
    }
    rest.remove_prefix(separator + 3);
  }
  // Just one slash goes; a second one, or a longer path, is still there after the host and is
  // refused.
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);

  std::string_view host;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    // A bracket closing at position 1 means "[]", with nothing between.
    if (close == std::string_view::npos || close == 1) {
      return std::unexpected(malformed("an unclosed or empty address"));
    }
    // For "[::1]" `close` is 4, so the three characters between the brackets are checked.
    for (char c : rest.substr(1, close - 1)) {
      if (!is_v6_char(c)) return std::unexpected(malformed("an invalid address"));
    }
    // The brackets stay part of the host: the loopback comparison expects them, and they separate
    // the address's colons from the port's.
    host = rest.substr(0, close + 1);
  } else {
    // The scan stops at the first character no name may hold. "user@host" yields the host "user",
    // and the "@" left over is refused below.
    std::size_t length = 0;
    while (length < rest.size() && is_name_char(rest[length])) ++length;
    host = rest.substr(0, length);
    if (host.empty()) return std::unexpected(malformed("no host name"));
  }
  rest.remove_prefix(host.size());

  std::string_view port;
  if (!rest.empty()) {
    if (rest.front() != ':') {
      return std::unexpected(malformed("a path, user name or other part after the host"));
    }
    port = rest.substr(1);
    std::uint32_t value = 0;
    for (char c : port) {
      // The size test runs before the multiplication, so the value never passes 65535 * 10 + 9.
      // "99999" gets through the loop and is caught below; "999999" is caught at its sixth digit.
      if (!platform::is_ascii_digit(c) || value > k_max_port)
        return std::unexpected(malformed("an invalid port"));
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // A colon with nothing after it and port 0 are refused here too.
    if (port.empty() || value == 0 || value > k_max_port) {
      return std::unexpected(malformed("an invalid port"));
    }
  }

  const std::string host_text = lowered(host);
  ServiceOrigin origin;
  // Judged from the text alone, with no name lookup: another name that resolves to this machine
  // does not count, so plain http is refused for it.
  origin.loopback_ =
      host_text == "localhost" || host_text == "[::1]" || is_ipv4_loopback(host_text);
  if (plain_http && !origin.loopback_) {
    return std::unexpected(ServiceConfigError{
        ServiceConfigErrorKind::PlainHttp, "http:// is taken only for this machine; use https://"});
  }
  origin.plain_http_ = plain_http;
  // Appended piece by piece: prepending to a temporary string makes GCC 12 see an overlapping
  // copy that cannot happen.
  origin.text_ = plain_http ? "http://" : "https://";
  origin.text_ += host_text;
  // The port is kept as written, and no default port is filled in.
  if (!port.empty()) {
    origin.text_ += ':';
    origin.text_ += port;
  }
  return origin;
}

std::optional<ServiceUrl> ScoreService::url(Endpoint endpoint) const {
  // Stays null for a value outside the three cases, which then reads as unconfigured.
  const std::optional<ServiceOrigin>* origin = nullptr;
  switch (endpoint_host(endpoint)) {
    case ServiceHost::Statistics:
      origin = &statistics;
      break;
    case ServiceHost::Solution:
      origin = &solution;
      break;
    case ServiceHost::FailureReport:
      origin = &failure_report;
      break;
  }
  // The second test looks at the optional pointed to, not at the pointer.
  if (origin == nullptr || !*origin) return std::nullopt;
  return ServiceUrl{(*origin)->text() + std::string(endpoint_path(endpoint)), (*origin)->loopback(),
                    (*origin)->plain_http()};
}

bool ScoreService::any_configured() const {
  return statistics || solution || failure_report;
}

ScoreService ScoreService::from_environment(
    const std::function<std::optional<std::string>(std::string_view)>& variable) {
  const auto log = platform::logger(k_log_target);
  // A value that is set but refused leaves its hosts unconfigured; an empty value counts as unset.
  const auto origin_of = [&](std::string_view name) -> std::optional<ServiceOrigin> {
    const auto value = variable(name);
    if (!value || value->empty()) return std::nullopt;
    auto origin = ServiceOrigin::parse(*value);
    if (!origin) {
      log->warn("{} ignored: {}", name, origin.error().message);
      return std::nullopt;
    }
    return *origin;
  };
  // Asks whether a value is present without parsing it, so a refused value can be told apart from
  // an unset one.
  const auto is_set = [&](std::string_view name) {
    const auto value = variable(name);
    return value && !value->empty();
  };

  // Parsed once and shared, so a bad value is warned about once rather than for each host.
  const auto shared = origin_of(k_score_service_variable);
  // A host's own variable wins as soon as it is set, even when its value is refused: that host
  // then has no origin and does not fall back to the shared one.
  const auto host = [&](std::string_view name) { return is_set(name) ? origin_of(name) : shared; };
  ScoreService service;
  service.statistics = host(k_statistics_host_variable);
  service.solution = host(k_solution_host_variable);
  service.failure_report = host(k_failure_report_host_variable);

  const auto shown = [](const std::optional<ServiceOrigin>& origin) -> std::string {
    return origin ? origin->text() : "none";
  };
  if (!service.any_configured()) {
    log->info(
        "No score service configured: scores and solutions stay on this machine ({} names one)",
        k_score_service_variable);
  } else {
    log->info("Score service: statistics {}, solutions {}, failure reports {}",
              shown(service.statistics), shown(service.solution), shown(service.failure_report));
  }
  return service;
}

ScoreService ScoreService::from_environment() {
  return from_environment([](std::string_view name) -> std::optional<std::string> {
    // The name is copied into a string because getenv needs a terminating null, which a view does
    // not promise.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace tessarine::compute::online
