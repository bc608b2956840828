// The bodies of the score-upload and solution-upload threads, apart from their start so that
// tests can run them on threads they wait for and with a client builder of their own. Each runs
// on its own network thread.
#pragma once

#include "compute/http_client.hpp"
#include "platform/channel.hpp"
#include "tessarine_compute/compute/score_service.hpp"
#include "tessarine_compute/compute/score_upload.hpp"
#include "tessarine_compute/compute/solve_upload.hpp"

namespace tessarine::compute::compute {

// The log targets of the two threads.
inline constexpr std::string_view k_score_upload_log = "tessarine_compute::compute::score_upload";
inline constexpr std::string_view k_solve_upload_log = "tessarine_compute::compute::solve_upload";

// Posts each score upload to the statistics host and answers whether the service took it (never,
// without a statistics host), until either channel closes.
void score_upload_thread(platform::Receiver<ScoreUpload> requests,
                         platform::Sender<ScoreUploadResult> results, const ScoreService& service,
                         const HttpClientFactory& make_client = HttpClient::create);

// Posts each solution upload to the solution host (nothing, without one) until the channel
// closes.
void solve_upload_thread(platform::Receiver<SolveUpload> requests, const ScoreService& service,
                         const HttpClientFactory& make_client = HttpClient::create);

}  // namespace tessarine::compute::compute
