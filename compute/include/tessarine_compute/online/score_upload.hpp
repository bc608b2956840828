// Score uploads: when a level is completed, the best scores the service has not yet received
// travel to it with the solution that achieved them, and its answer moves the best-score records
// through their upload states. The compute thread builds and queues the uploads and applies the
// answers; the score-upload thread posts them, one at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/channel.hpp"
#include "tessarine_compute/online/score_service.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/uuid.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/shared_text.hpp"

namespace tessarine::compute::online {

class NetworkThreads;

// The body of a score upload.
struct LevelStatsUpload {
  progress::Uuid profile;               // the current profile's id
  world::SharedText level;              // the level's id
  std::vector<std::string> best_types;  // "tu", "solution", "run": the bests this upload sets
  std::string code;                     // the solution, packed
  std::string tu_score;                 // time in time units, as a decimal text
  std::string unit_time_score;          // time in thousandths
  std::string solution_score;
  std::string run_score;
  world::SharedText design_hash;          // the level's design hash
  std::optional<std::uint64_t> steam_id;  // the player's Steam id from the settings, if known

  friend bool operator==(const LevelStatsUpload&, const LevelStatsUpload&) = default;
};

// A queued score upload.
struct ScoreUpload {
  LevelStatsUpload body;
  std::uint64_t fingerprint = 0;  // of the solution on its level
  world::SharedText level_id;
};

// The service's answer to one score upload.
struct ScoreUploadResult {
  std::uint64_t fingerprint = 0;
  world::SharedText level_id;
  bool uploaded = false;  // the service answered 200
};

// The compute thread's ends of the score-upload thread's two channels.
struct ScoreUploader {
  platform::Sender<ScoreUpload> requests;
  platform::Receiver<ScoreUploadResult> results;
};

// Starts the score-upload thread ("score-upload") for `service` among `threads`, whose stop
// ends its transfers, and returns the compute thread's ends. When no thread can be started the ends
// are returned anyway, with nobody on the other side, so every later upload is logged and stays not
// uploaded.
[[nodiscard]] ScoreUploader spawn_score_uploader(ScoreService service, NetworkThreads& threads);

// Called after a completion of `level` was recorded: sends the level's best scores that are not
// uploaded, those made by the first such record's solution together, and marks every record of
// that solution pending. A thread that has gone is logged and the records stay not uploaded.
// The profile's id and the Steam id come from `profiles`, whose current profile must be loaded.
void queue_score_upload(world::Level& level, const progress::Profiles& profiles,
                        ScoreUploader& uploader);

// Takes at most one answer, without waiting, and applies it to the level it names: its records
// of that solution become uploaded, or not uploaded again after a failure. True when an answer
// was taken.
bool poll_score_upload_result(ScoreUploader& uploader, std::span<world::Level> levels);

}  // namespace tessarine::compute::online
