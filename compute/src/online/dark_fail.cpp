// Dark-fail reports: the fingerprint that keeps a repeated failure from being sent twice, the
// report thread, and its start (compute thread).
#include "tessarine_compute/online/dark_fail.hpp"

#include <memory>
#include <utility>

#include "online/upload_body.hpp"
#include "online/upload_threads.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/online/network_threads.hpp"
#include "world/hashing.hpp"

namespace tessarine::compute::online {

namespace {

// A report without code yields a shared empty map. It is static so that the returned reference
// outlives the call.
const world::CodeMap& code_of(const DarkFailReport& report) {
  static const world::CodeMap k_no_code;
  return report.code ? *report.code : k_no_code;
}

}  // namespace

std::uint64_t dark_fail_fingerprint(std::string_view profile, std::string_view level_id,
                                    std::string_view design_hash, std::string_view packed_code) {
  world::XxHash64 hasher(0);
  // The end byte keeps field borders in the hash: without it, "ab" then "c" would hash like "a"
  // then "bc".
  const std::string_view end_of_field("\xFF", 1);
  for (const std::string_view field : {profile, level_id, design_hash, packed_code}) {
    hasher.update(field);
    hasher.update(end_of_field);
  }
  return hasher.digest();
}

// Check and store happen under one lock, so two report threads with the same failure cannot both
// get true. Just the latest fingerprint is kept: the sequence A, A, B, A gives true, false, true,
// true.
bool DarkFailMemory::claim(std::uint64_t fingerprint) {
  const std::lock_guard lock(mutex_);
  if (last_ == fingerprint) return false;
  last_ = fingerprint;
  return true;
}

DarkFailMemory& process_dark_fail_memory() {
  static DarkFailMemory memory;
  return memory;
}

void dark_fail_thread(const DarkFailReport& report, const ScoreService& service,
                      DarkFailMemory& memory, const HttpClientFactory& make_client) {
  const auto url = service.url(Endpoint::DarkFail);
  if (!url) return;
  const PostLog log{k_dark_fail_log, spdlog::level::warn};
  // The client comes first: when it cannot be built, nothing is remembered and a later report
  // of the same failure may still go out.
  auto client = make_client(service.timeout);
  if (!client) {
    platform::logger(log.target)->warn("{}", post_failure_text(*url, client.error().message));
    return;
  }
  const std::string packed = pack_code(code_of(report));
  const std::string profile = report.profile.text();
  // The claim comes before the post, so a post that then fails still counts as sent for this
  // fingerprint.
  if (!memory.claim(dark_fail_fingerprint(profile, report.level_id, report.design_hash, packed))) {
    return;
  }
  (void)post_json(*client, *url, dark_fail_report_json(report, packed), log);
}

void spawn_dark_fail_report(const ScoreService& service, DarkFailReport report,
                            NetworkThreads& threads) {
  // Without an address for these reports no thread is started at all.
  if (!service.url(Endpoint::DarkFail)) return;
  // Taken before the report is moved into the thread's closure, because the error log below still
  // needs the level.
  const world::SharedText level_id = report.level_id;
  // The closure owns its report and service, so the caller's copies may go away while the thread
  // runs. Its clients watch the threads' stop flag, which lets quitting cut a post short.
  auto started = threads.start("dark-fail", [report = std::move(report), service,
                                             clients = stoppable_clients(threads.stop_flag())]() {
    dark_fail_thread(report, service, process_dark_fail_memory(), clients);
  });
  if (!started) {
    platform::logger(k_dark_fail_log)
        ->error("Dark-fail report of level {} not sent: {}", level_id.view(), started.error());
  }
}

}  // namespace tessarine::compute::online
