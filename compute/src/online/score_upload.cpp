// Score uploads: building and queuing them and applying their answers (compute thread), and the
// score-upload thread that posts them.
#include "tessarine_compute/online/score_upload.hpp"

#include <array>
#include <utility>

#include "online/upload_body.hpp"
#include "online/upload_threads.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/online/network_threads.hpp"
#include "tessarine_compute/world/code_map.hpp"

namespace tessarine::compute::online {

namespace {

using world::UploadAwareCompletedInfo;
using world::UploadState;

// A record without code yields one shared empty map, so callers can pack and fingerprint it
// without a null check. A reference to real code lasts only as long as the record keeps that code.
const world::CodeMap& code_of(const UploadAwareCompletedInfo& record) {
  static const world::CodeMap k_no_code;
  return record.code ? *record.code : k_no_code;
}

// The range check also covers an empty profile list, since index 0 is not below size 0.
const progress::Progress& current_profile(const progress::Profiles& profiles) {
  if (profiles.current_profile >= profiles.profiles.size()) {
    platform::fatal("score upload without a loaded current profile");
  }
  return profiles.profiles[static_cast<std::size_t>(profiles.current_profile)];
}

}  // namespace

void score_upload_thread(platform::Receiver<ScoreUpload> requests,
                         platform::Sender<ScoreUploadResult> results, const ScoreService& service,
                         const HttpClientFactory& make_client) {
  const auto url = service.url(Endpoint::LevelStats);
  const PostLog log{k_score_upload_log, spdlog::level::warn};
  while (auto upload = requests.recv()) {
    // Without a URL the post is skipped but the request is still answered, with false, so the
    // record it came from does not stay Pending.
    const bool uploaded = url && post_json(*url, level_stats_upload_json(upload->body),
                                           service.timeout, log, make_client);
    // A refused send means nobody reads the answers any longer, so the thread ends even if
    // requests are still queued.
    if (!results.send({upload->fingerprint, upload->level_id, uploaded})) return;
  }
}

ScoreUploader spawn_score_uploader(ScoreService service, NetworkThreads& threads) {
  init_http_clients();
  auto [request_sender, request_receiver] = platform::make_channel<ScoreUpload>();
  auto [result_sender, result_receiver] = platform::make_channel<ScoreUploadResult>();
  // Running the lambda moves the channel ends out of their shared pointers, so it can be run only
  // once.
  auto started = threads.start(
      "score-upload",
      [requests = std::make_shared<platform::Receiver<ScoreUpload>>(std::move(request_receiver)),
       results = std::make_shared<platform::Sender<ScoreUploadResult>>(std::move(result_sender)),
       service = std::move(service), clients = stoppable_clients(threads.stop_flag())]() mutable {
        score_upload_thread(std::move(*requests), std::move(*results), service, clients);
      });
  // The uploader is returned even when the thread did not start, so callers need no separate case
  // for it; queue_score_upload copes with a refused send.
  if (!started) {
    platform::logger(k_score_upload_log)->error("Score uploads are off: {}", started.error());
  }
  return {std::move(request_sender), std::move(result_receiver)};
}

void queue_score_upload(world::Level& level, const progress::Profiles& profiles,
                        ScoreUploader& uploader) {
  if (!level.best_scores) return;
  world::BestScores& best = *level.best_scores;

  // The first record not yet uploaded leads; later ones join it when they hold the same code.
  const std::array<std::pair<std::string_view, const UploadAwareCompletedInfo*>, 3> records = {{
      {"tu", &best.tu},
      {"solution", &best.solution},
      {"run", &best.run},
  }};
  const UploadAwareCompletedInfo* lead = nullptr;
  std::vector<std::string> best_types;
  for (const auto& [type, record] : records) {
    // Pending records are skipped like uploaded ones, which keeps a repeated call from sending the
    // same code twice. With tu uploaded and solution and run new with the same code, solution
    // leads and best_types is solution, run. If their codes differ, run stays NotUploaded for a
    // later call.
    if (record->uploaded != UploadState::NotUploaded) continue;
    if (lead == nullptr) {
      lead = record;
    } else if (!world::same_code(lead->code, record->code)) {
      continue;
    }
    best_types.emplace_back(type);
  }
  if (lead == nullptr) return;

  // The scores all come from the lead; a record that joined it adds only its type name. The time
  // goes out in two forms: 450 becomes "0.45" in tu_score and "450" in unit_time_score.
  const std::uint64_t time = world::tu_score(lead->info);
  LevelStatsUpload body{
      .profile = current_profile(profiles).profile_id,
      .level = level.id,
      .best_types = std::move(best_types),
      .code = pack_code(code_of(*lead)),
      .tu_score = format_tu_score(time),
      .unit_time_score = std::to_string(time),
      .solution_score = std::to_string(world::solution_score(lead->info)),
      .run_score = std::to_string(world::run_score(lead->info)),
      .design_hash = level.design_hash,
      .steam_id = profiles.steam_id,
  };
  // The answer brings this fingerprint back, so it is matched by code and level even if a best
  // record has been replaced meanwhile.
  const std::uint64_t fingerprint = world::solution_fingerprint(code_of(*lead), level.id);
  if (!uploader.requests.send({std::move(body), fingerprint, level.id})) {
    // The thread has gone: the game goes on, and the next completion tries again.
    platform::logger(k_score_upload_log)
        ->error("Score upload of level {} not sent: the upload thread has ended", level.id.view());
    best.update_upload_states(level.id, fingerprint, UploadState::NotUploaded);
    return;
  }
  // The answer may already be waiting, but it is applied by poll_score_upload_result on this same
  // thread, so Pending cannot overwrite a final state.
  best.update_upload_states(level.id, fingerprint, UploadState::Pending);
}

// Takes at most one answer and never waits; true means another may follow, so a caller can loop
// until false. A failed upload returns to NotUploaded, which lets queue_score_upload pick it up
// again.
bool poll_score_upload_result(ScoreUploader& uploader, std::span<world::Level> levels) {
  auto result = uploader.results.try_recv();
  if (!result) return false;
  world::set_best_score_upload_state(
      levels, result->level_id, result->fingerprint,
      result->uploaded ? UploadState::Uploaded : UploadState::NotUploaded);
  return true;
}

}  // namespace tessarine::compute::online
