// The body of the summary-fetch thread and the readers of its answers, apart from its start so
// that tests run it on threads they wait for, with a client builder of their own, and fuzz the
// readers. The thread body runs on the summary-fetch thread; the readers on any thread.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/http_client.hpp"
#include "platform/channel.hpp"
#include "tessarine_compute/online/score_summary_fetch.hpp"

namespace tessarine::compute::online {

// Where the thread posts: both endpoints are on the statistics host.
struct SummaryEndpoints {
  ServiceUrl known_friends;
  ServiceUrl level_summaries;
  std::chrono::milliseconds timeout = k_request_timeout;
};

// Serves every request in arrival order until either channel closes. Before its first request
// it asks once which of `friend_ids` the service knows (not at all without friends) and adds
// those to every request. Requests within the burst window of the previous answer share one
// client; otherwise each waits for a new one.
void score_summary_fetch_thread(platform::Receiver<LevelSummariesRequest> requests,
                                std::vector<std::string> friend_ids,
                                platform::Sender<ScoreSummaryFetchResult> results,
                                const SummaryEndpoints& endpoints, SummaryFetchSettings settings,
                                const HttpClientFactory& make_client = HttpClient::create);

// The known friends in an answer to the known-friends request: its text (decoded by its content
// type) must be a JSON array of strings, whatever the status; none otherwise.
[[nodiscard]] std::optional<std::vector<std::string>> read_known_friends(const HttpAnswer& answer);

// The ids of `answered` that are among `asked`, each once, in the answer's order: the service
// may only name friends the game asked about, and the ids kept go with every later request.
[[nodiscard]] std::vector<std::string> keep_asked_friends(const std::vector<std::string>& answered,
                                                          const std::vector<std::string>& asked);

// The summaries in the answer to a level-summaries request for `level`, or the error text:
// "Post {url} -> {status}" unless the status is 200, else the JSON reader's message, else
// "LevelStatSummaries::from_json failed", else the limit a summary goes beyond (more buckets in
// one score than k_max_summary_buckets, more friends than k_max_summary_friends). `parsed`
// stamps the summaries.
[[nodiscard]] std::expected<LevelStatSummaries, std::string> read_level_summaries(
    const ServiceUrl& url, const HttpAnswer& answer, std::chrono::system_clock::time_point parsed);

}  // namespace tessarine::compute::online
