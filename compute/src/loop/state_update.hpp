// The game logic of one compute turn: while the world screen is in play, the editor's turn and
// what it asks for (resets, starts, the barrier of calls, branch loads), starting the runs once
// the camera has settled, the world step with the editor's barrier and what the world reports
// (call answers, stage and level results, camera moves, resets), the camera's glide, and one
// answer each from the score-upload and score-summary threads; then on every turn the tutorial
// overlay and the copy of the game into the player's profile. It never waits: every channel is
// read with a non-blocking try and every request is sent without waiting. Compute thread.
#pragma once

#include <functional>
#include <optional>

#include "loop/editor_runs.hpp"
#include "platform/channel.hpp"
#include "tessarine_compute/online/dark_fail.hpp"
#include "tessarine_compute/online/score_summary_fetch.hpp"
#include "tessarine_compute/online/score_upload.hpp"
#include "tessarine_compute/online/solve_upload.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/best_scores.hpp"

namespace tessarine::compute::loop {

// The level ids whose completion meets the level's syntax requirement when the robot's program
// uses the hinted syntax: the first without, the second with the flag of the syntax test.
inline constexpr std::string_view k_hint_level_without_flag = "24ee";
inline constexpr std::string_view k_hint_level_with_flag = "8017";

// What the state update reaches outside the state.
struct TurnLinks {
  EditorRuns* editor = nullptr;                              // never null
  compute::online::ScoreUploader* score_uploader = nullptr;  // null: scores are not uploaded
  platform::Sender<compute::online::SolveUpload>* solve_uploader = nullptr;  // null: nor solutions
  compute::online::ScoreSummaryFetcher* summaries = nullptr;  // null: nothing is fetched
  std::function<void(compute::online::DarkFailReport)>
      report_dark_fail;  // empty: nothing is reported
};

// The profile is brought in line with the game at most this often.
inline constexpr double k_progress_sync_interval_s = 0.001;

// One turn of the state; `dt_world` is how far the world advances (0 while a menu is open or the
// window has no size) and `now` the turn's time.
void update_state(State& state, double dt_world, TurnLinks& links, const world::Now& now);

// Steps the world with the barrier the editor handed over and handles every event it reports,
// in order.
void process_world_events(State& state, double dt_world,
                          std::optional<world::ExternalCallBarrier> barrier, bool robot_only,
                          TurnLinks& links, const world::Now& now);

// Brings the current profile in line with the game unless that was done within the last
// millisecond; a level whose design changed makes the state take the profile over anew.
void sync_progress(State& state, const world::Now& now);

// Everything the tutorial overlay rules read of the state this turn.
[[nodiscard]] overlay::OverlayInputs overlay_inputs(const State& state);

// Whether the player may step through programs: a debugging entry of a solved level unlocked it.
[[nodiscard]] bool stepping_unlocked(const world::World& world);

}  // namespace tessarine::compute::loop
