// Solution uploads: when a level is completed for the first time, or first meets its
// requirements, the service learns how long the player took and whether the requirements are met.
// The compute thread queues them; the solution-upload thread posts them one at a time and only
// logs what goes wrong: nothing comes back.
#pragma once

#include "platform/channel.hpp"
#include "tessarine_compute/online/score_service.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/progress/uuid.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/shared_text.hpp"

namespace tessarine::compute::online {

class NetworkThreads;

// A queued solution upload, taken from the level and the profile when it is queued.
struct SolveUpload {
  world::SharedText level_id;
  world::SharedText design_hash;
  world::SolveDuration solve;  // time spent playing the level; only whole seconds are sent
  progress::Uuid profile_id;
  bool satisfied_requirements = false;

  friend bool operator==(const SolveUpload&, const SolveUpload&) = default;
};

// Starts the solution-upload thread ("solve-upload") for `service` among `threads`, whose stop
// ends its transfers, and returns the sending end.
// When no thread can be started the end is returned anyway, with nobody on the other side.
[[nodiscard]] platform::Sender<SolveUpload> spawn_solve_uploader(ScoreService service,
                                                                 NetworkThreads& threads);

// Queues the solution upload of `level` for `profile`; a thread that has gone is logged and the
// upload dropped.
void queue_solve_upload(platform::Sender<SolveUpload>& uploader, const world::Level& level,
                        const progress::Progress& profile);

}  // namespace tessarine::compute::online
