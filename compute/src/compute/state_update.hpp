// The game logic of one compute turn while the world screen is in play: starting the runs once
// the camera has settled, the world step with the editor's barrier and what the world reports
// (call answers, stage and level results, camera moves, resets), the camera's glide, and one
// answer each from the score-upload and score-summary threads. It never waits: every channel is
// read with a non-blocking try and every request is sent without waiting. Compute thread.
#pragma once

#include <functional>
#include <optional>

#include "compute/editor_runs.hpp"
#include "platform/channel.hpp"
#include "tessarine_compute/compute/dark_fail.hpp"
#include "tessarine_compute/compute/score_summary_fetch.hpp"
#include "tessarine_compute/compute/score_upload.hpp"
#include "tessarine_compute/compute/solve_upload.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/best_scores.hpp"

namespace tessarine::compute {

// The level ids whose completion meets the level's syntax requirement when the robot's program
// uses the hinted syntax: the first without, the second with the flag of the syntax test.
inline constexpr std::string_view k_hint_level_without_flag = "24ee";
inline constexpr std::string_view k_hint_level_with_flag = "8017";

// What the state update reaches outside the state.
struct TurnLinks {
  EditorRuns* editor = nullptr;                      // never null
  compute::ScoreUploader* score_uploader = nullptr;  // null: scores are not uploaded
  platform::Sender<compute::SolveUpload>* solve_uploader = nullptr;  // null: nor solutions
  compute::ScoreSummaryFetcher* summaries = nullptr;                 // null: nothing is fetched
  std::function<void(compute::DarkFailReport)> report_dark_fail;     // empty: nothing is reported
};

// One turn of the state while the world screen is in play; `dt_world` is how far the world
// advances (0 while a menu is open or the window has no size) and `now` the turn's time.
void update_state(State& state, double dt_world, TurnLinks& links, const world::Now& now);

// Steps the world with the barrier the editor handed over and handles every event it reports,
// in order.
void process_world_events(State& state, double dt_world,
                          std::optional<world::ExternalCallBarrier> barrier, bool robot_only,
                          TurnLinks& links, const world::Now& now);

// The profile being played; an index outside the loaded profiles is a broken invariant.
[[nodiscard]] const progress::Progress& current_profile(const State& state);

}  // namespace tessarine::compute
