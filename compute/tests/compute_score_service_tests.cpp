// The score service's configuration: which host values are taken, that plain http is only for
// this machine, how the environment variables combine, and the endpoint addresses.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "tessarine_compute/online/score_service.hpp"

namespace tessarine::compute::online {
namespace {

struct OriginCase {
  std::string text;
  std::optional<std::string> origin;  // none: refused
  bool loopback = false;
  std::optional<ServiceConfigErrorKind> error{};
};

TEST(ServiceOrigin, Parse) {
  const OriginCase cases[] = {
      {"scores.example.org", "https://scores.example.org"},
      {"Scores.Example.ORG/", "https://scores.example.org"},
      {"https://scores.example.org:8443", "https://scores.example.org:8443"},
      {"HTTPS://scores.example.org", "https://scores.example.org"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080", true},
      {"http://127.1.2.3", "http://127.1.2.3", true},
      {"http://localhost:1", "http://localhost:1", true},
      {"http://[::1]:9000/", "http://[::1]:9000", true},
      {"127.0.0.1", "https://127.0.0.1", true},
      {"[2001:db8::1]:443", "https://[2001:db8::1]:443"},
      {"http://scores.example.org", std::nullopt, false, ServiceConfigErrorKind::PlainHttp},
      {"http://128.0.0.1", std::nullopt, false, ServiceConfigErrorKind::PlainHttp},
      {"http://127.0.0.256", std::nullopt, false, ServiceConfigErrorKind::PlainHttp},
      {"http://localhost.example.org", std::nullopt, false, ServiceConfigErrorKind::PlainHttp},
      {"ftp://scores.example.org", std::nullopt, false, ServiceConfigErrorKind::Malformed},
      {"https://user:secret@scores.example.org", std::nullopt, false,
       ServiceConfigErrorKind::Malformed},
      {"https://scores.example.org/prod", std::nullopt, false, ServiceConfigErrorKind::Malformed},
      {"https://scores.example.org?x=1", std::nullopt, false, ServiceConfigErrorKind::Malformed},
      {"scores.example.org:0", std::nullopt, false, ServiceConfigErrorKind::Malformed},
      {"scores.example.org:65536", std::nullopt, false, ServiceConfigErrorKind::Malformed},
      {"scores.example.org:", std::nullopt, false, ServiceConfigErrorKind::Malformed},
      {"scores.example.org:99999999999999999999", std::nullopt, false,
       ServiceConfigErrorKind::Malformed},
      {"https://", std::nullopt, false, ServiceConfigErrorKind::Malformed},
      {"[::1", std::nullopt, false, ServiceConfigErrorKind::Malformed},
      {"scores example.org", std::nullopt, false, ServiceConfigErrorKind::Malformed},
  };
  for (const OriginCase& c : cases) {
    const auto origin = ServiceOrigin::parse(c.text);
    ASSERT_EQ(origin.has_value(), c.origin.has_value()) << c.text;
    if (origin) {
      EXPECT_EQ(origin->text(), *c.origin) << c.text;
      EXPECT_EQ(origin->loopback(), c.loopback) << c.text;
      EXPECT_EQ(origin->plain_http(), c.origin->starts_with("http://")) << c.text;
    } else {
      EXPECT_EQ(origin.error().kind, c.error) << c.text;
      // The refused value is never repeated: it might hold a password.
      EXPECT_EQ(origin.error().message.find("secret"), std::string::npos) << c.text;
    }
  }
}

// The environment as a map of set variables.
ScoreService from(const std::map<std::string_view, std::string>& variables) {
  return ScoreService::from_environment([&](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  });
}

std::optional<std::string> url(const ScoreService& service, Endpoint endpoint) {
  const auto address = service.url(endpoint);
  if (!address) return std::nullopt;
  return address->text;
}

TEST(ScoreService, NothingConfiguredSendsNowhere) {
  for (const auto& variables : std::vector<std::map<std::string_view, std::string>>{
           {},
           {{k_score_service_variable, ""}},
           {{k_score_service_variable, "http://scores.example.org"}}}) {
    const ScoreService service = from(variables);
    EXPECT_FALSE(service.any_configured());
    for (Endpoint endpoint : {Endpoint::LevelStats, Endpoint::KnownFriends,
                              Endpoint::LevelSummaries, Endpoint::LevelSolve, Endpoint::DarkFail}) {
      EXPECT_EQ(service.url(endpoint), std::nullopt);
    }
  }
}

TEST(ScoreService, OneVariableServesEveryHost) {
  const ScoreService service = from({{k_score_service_variable, "scores.example.org"}});
  EXPECT_EQ(url(service, Endpoint::LevelStats), "https://scores.example.org/prod/level-stats");
  EXPECT_EQ(url(service, Endpoint::KnownFriends), "https://scores.example.org/prod/known-friends");
  EXPECT_EQ(url(service, Endpoint::LevelSummaries),
            "https://scores.example.org/prod/level-summaries");
  EXPECT_EQ(url(service, Endpoint::LevelSolve), "https://scores.example.org/prod/level-solve");
  EXPECT_EQ(url(service, Endpoint::DarkFail), "https://scores.example.org/prod/dark-fail");
  EXPECT_EQ(service.timeout, std::chrono::seconds(30));
}

TEST(ScoreService, HostVariablesOverrideTheSharedOne) {
  const ScoreService service = from({{k_score_service_variable, "scores.example.org"},
                                     {k_solution_host_variable, "solve.example.org:444"},
                                     {k_failure_report_host_variable, "http://remote.example.org"},
                                     {k_statistics_host_variable, ""}});
  EXPECT_EQ(url(service, Endpoint::LevelStats), "https://scores.example.org/prod/level-stats");
  EXPECT_EQ(url(service, Endpoint::LevelSolve), "https://solve.example.org:444/prod/level-solve");
  // A refused value leaves its host unconfigured rather than falling back.
  EXPECT_EQ(url(service, Endpoint::DarkFail), std::nullopt);

  const ScoreService alone = from({{k_statistics_host_variable, "http://127.0.0.1:9"}});
  EXPECT_EQ(url(alone, Endpoint::LevelSummaries), "http://127.0.0.1:9/prod/level-summaries");
  EXPECT_EQ(url(alone, Endpoint::LevelSolve), std::nullopt);
  EXPECT_TRUE(alone.url(Endpoint::LevelStats)->plain_http);
  EXPECT_TRUE(alone.url(Endpoint::LevelStats)->loopback);
}

}  // namespace
}  // namespace tessarine::compute::online
