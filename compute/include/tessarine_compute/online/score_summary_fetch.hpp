// Fetching levels' score summaries: the compute thread asks for the current level's summary when
// it is due and takes the answers, one per turn; the summary-fetch thread asks the score service
// which of the player's friends it knows, then posts each request and converts the answer. The
// compute thread never waits on the network.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/channel.hpp"
#include "tessarine_compute/online/score_service.hpp"
#include "tessarine_compute/online/score_summary.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/shared_text.hpp"

namespace tessarine::compute::online {

class NetworkThreads;

// Requests that arrive within this long of the previous answer reuse the thread's client and its
// connection; after it the client is dropped.
inline constexpr std::chrono::milliseconds k_summary_burst_window{2000};

// One level's summaries asked of the service; also the JSON body of the request.
struct LevelSummariesRequest {
  world::SharedText level;           // the level's id
  world::SharedText design;          // the level's design hash
  std::vector<std::string> friends;  // empty from the compute side; the thread adds known friends

  friend bool operator==(const LevelSummariesRequest&, const LevelSummariesRequest&) = default;
};

// A fetch that gave no summary.
struct ScoreSummaryFetchError {
  world::SharedText level_id;  // the requested level
  std::string error;           // what went wrong, for the log

  // `ScoreSummaryFetchError { level_id: "…", error: "…" }`, both values quoted and escaped.
  [[nodiscard]] std::string diagnostic() const;

  friend bool operator==(const ScoreSummaryFetchError&, const ScoreSummaryFetchError&) = default;
};

// What the summary-fetch thread answers each request with.
using ScoreSummaryFetchResult = std::variant<LevelStatSummaries, ScoreSummaryFetchError>;

// How the summary-fetch thread waits for the next request once it answered one: the request
// that came while the burst window of `window` was open, else Timeout (Disconnected once the
// channel closed).
using BurstWait = std::function<std::expected<LevelSummariesRequest, platform::RecvError>(
    platform::Receiver<LevelSummariesRequest>& requests, std::chrono::milliseconds window)>;

// The game's wait: the window is timed on the steady clock from the answer.
[[nodiscard]] std::expected<LevelSummariesRequest, platform::RecvError> wait_in_burst_window(
    platform::Receiver<LevelSummariesRequest>& requests, std::chrono::milliseconds window);

// How the summary-fetch thread works; tests shorten the window or decide themselves when it
// closes.
struct SummaryFetchSettings {
  std::chrono::milliseconds burst_window = k_summary_burst_window;
  BurstWait wait_in_burst = wait_in_burst_window;
};

// The compute thread's handle of the summary-fetch thread: the request sender, the result
// receiver, whether a request is in flight, and when each level's last fetch failed in this run.
// Without a statistics host it has no thread and never asks.
class ScoreSummaryFetcher {
 public:
  // A fetcher that never asks: the game without a score service.
  ScoreSummaryFetcher() = default;
  // A fetcher on channel ends whose other ends the caller serves.
  ScoreSummaryFetcher(platform::Sender<LevelSummariesRequest> requests,
                      platform::Receiver<ScoreSummaryFetchResult> results);

  // Starts the thread ("summary-fetch") for `service` among `threads`, whose stop ends its
  // transfers, with the player's friend ids (decimal Steam ids; empty without Steam). Called once
  // when the compute thread starts; without a statistics host no thread is started. A thread the
  // system refuses is logged and the fetcher then sees its result channel closed.
  [[nodiscard]] static ScoreSummaryFetcher start(const ScoreService& service,
                                                 std::vector<std::string> friend_ids,
                                                 NetworkThreads& threads,
                                                 SummaryFetchSettings settings = {});

  // The turn's work, called once per turn by the state update: takes at most one answer and
  // applies it to `levels` (see poll), then asks for the level at `current` when it is due.
  void update(std::span<world::Level> levels, std::size_t current, const world::Now& now);

  // Takes at most one answer without waiting. A summary goes to the level it names (one that
  // names no level of the world is logged as a warning and dropped); a failure is logged as a
  // warning and recorded for the requested level. A summary that names another level than the
  // requested one counts as a failure of the requested one as well. A closed result channel is
  // logged as an error once; the fetcher then drops both channel ends and asks no more.
  void poll(std::span<world::Level> levels, const world::Now& now);

  // Whether `level`'s summary should be asked for now: the level's own rule, with the last
  // failed fetch of this run as the reference time when it is later than the level's.
  [[nodiscard]] bool due(const world::Level& level, const world::Now& now) const;

  // Asks for `level`'s summary unless a request is in flight; true when it was sent.
  bool request(const world::Level& level);

  // Whether a request is waiting for its answer.
  [[nodiscard]] bool in_flight() const { return in_flight_.has_value(); }

  // Drops the request sender, which ends the thread once it is idle; the compute thread calls it
  // when it leaves its loop.
  void close();

 private:
  // Records a failed fetch of `level_id` at `now`.
  void record_failure(std::span<world::Level> levels, std::string_view level_id,
                      const world::Now& now);

  std::optional<platform::Sender<LevelSummariesRequest>> requests_;
  std::optional<platform::Receiver<ScoreSummaryFetchResult>> results_;
  std::optional<world::SharedText> in_flight_;  // the level of the request in flight
  std::map<std::string, world::UtcTime, std::less<>> failed_fetches_;
};

// Stores `summaries` in the level whose id it names; false (and nothing changes) when there is
// none.
bool set_stat_summary(std::span<world::Level> levels, LevelStatSummaries summaries);

// Records `when` as the last failed fetch of the level `level_id` while it has no summary; a
// level with a summary keeps it unchanged.
void mark_stat_summary_requested(std::span<world::Level> levels, std::string_view level_id,
                                 world::UtcTime when);

}  // namespace tessarine::compute::online
