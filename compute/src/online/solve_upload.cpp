// Solution uploads: queuing them (compute thread) and the solution-upload thread that posts them.
#include "tessarine_compute/online/solve_upload.hpp"

#include <memory>
#include <utility>

#include "online/upload_body.hpp"
#include "online/upload_threads.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/online/network_threads.hpp"

namespace tessarine::compute::online {

// Nothing is reported back to the compute thread, so a failed post shows only in the log. Without
// a URL the requests are still received and dropped, which keeps the queue from growing.
void solve_upload_thread(platform::Receiver<SolveUpload> requests, const ScoreService& service,
                         const HttpClientFactory& make_client) {
  const auto url = service.url(Endpoint::LevelSolve);
  const PostLog log{k_solve_upload_log, spdlog::level::err};
  while (auto upload = requests.recv()) {
    if (url) {
      (void)post_json(*url, level_solve_upload_json(*upload), service.timeout, log, make_client);
    }
  }
}

platform::Sender<SolveUpload> spawn_solve_uploader(ScoreService service, NetworkThreads& threads) {
  init_http_clients();
  auto [sender, receiver] = platform::make_channel<SolveUpload>();
  auto started = threads.start(
      "solve-upload",
      [requests = std::make_shared<platform::Receiver<SolveUpload>>(std::move(receiver)),
       service = std::move(service), clients = stoppable_clients(threads.stop_flag())]() mutable {
        solve_upload_thread(std::move(*requests), service, clients);
      });
  // A failed start is logged and the sender is still returned; queue_solve_upload handles a send
  // that is refused.
  if (!started) {
    platform::logger(k_solve_upload_log)->error("Solution uploads are off: {}", started.error());
  }
  // The name comes from a structured binding, which a return statement does not move by itself, so
  // the move is spelled out.
  return std::move(sender);
}

void queue_solve_upload(platform::Sender<SolveUpload>& uploader, const world::Level& level,
                        const progress::Progress& profile) {
  // The requirements count as satisfied exactly when the level holds no requirement value.
  SolveUpload upload{
      .level_id = level.id,
      .design_hash = level.design_hash,
      .solve = level.solve,
      .profile_id = profile.profile_id,
      .satisfied_requirements = !level.requirement.has_value(),
  };
  // No upload state is kept for solutions, so one that cannot be sent is logged and lost, unlike a
  // score, which stays NotUploaded.
  if (!uploader.send(std::move(upload))) {
    platform::logger(k_solve_upload_log)
        ->error("Solution upload of level {} not sent: the upload thread has ended",
                level.id.view());
  }
}

}  // namespace tessarine::compute::online
