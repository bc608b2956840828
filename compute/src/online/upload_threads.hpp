// The bodies of the score-upload, solution-upload and dark-fail report threads, apart from their
// start so that tests can run them on threads they wait for and with a client builder of their
// own. Each runs on its own network thread; the memory of the last report is shared by all report
// threads.
#pragma once

#include <cstdint>
#include <mutex>

#include "online/http_client.hpp"
#include "platform/channel.hpp"
#include "tessarine_compute/online/dark_fail.hpp"
#include "tessarine_compute/online/score_service.hpp"
#include "tessarine_compute/online/score_upload.hpp"
#include "tessarine_compute/online/solve_upload.hpp"

namespace tessarine::compute::online {

// The log targets of the two threads.
inline constexpr std::string_view k_score_upload_log = "tessarine_compute::online::score_upload";
inline constexpr std::string_view k_solve_upload_log = "tessarine_compute::online::solve_upload";
inline constexpr std::string_view k_dark_fail_log = "tessarine_compute::online::dark_fail";

// Posts each score upload to the statistics host and answers whether the service took it (never,
// without a statistics host), until either channel closes.
void score_upload_thread(platform::Receiver<ScoreUpload> requests,
                         platform::Sender<ScoreUploadResult> results, const ScoreService& service,
                         const HttpClientFactory& make_client = HttpClient::create);

// Posts each solution upload to the solution host (nothing, without one) until the channel
// closes.
void solve_upload_thread(platform::Receiver<SolveUpload> requests, const ScoreService& service,
                         const HttpClientFactory& make_client = HttpClient::create);

// The fingerprint of the last dark-fail report sent, so the same failure repeated is reported
// once. Any thread: the compare-and-store happens under a lock that no request is made under.
class DarkFailMemory {
 public:
  // Stores `fingerprint` and answers true, unless it is the one stored already.
  bool claim(std::uint64_t fingerprint);

 private:
  std::mutex mutex_;
  std::uint64_t last_ = 0;
};

// The memory every report thread of the process shares; it lives until the process ends.
[[nodiscard]] DarkFailMemory& process_dark_fail_memory();

// Builds a client, then posts the report to the failure-report host unless `memory` holds its
// fingerprint already, storing it before the request; a failure is logged once and never
// retried. Without a failure-report host nothing happens at all.
void dark_fail_thread(const DarkFailReport& report, const ScoreService& service,
                      DarkFailMemory& memory,
                      const HttpClientFactory& make_client = HttpClient::create);

}  // namespace tessarine::compute::online
