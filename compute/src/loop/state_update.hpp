// The game logic of one compute turn: the menu button first (its click is all its turn does);
// while the level is in play with nothing in front of it, the editor's turn and what it asks
// for (resets, starts, the barrier of calls, branch loads), starting the runs once the camera
// has settled, the world step with the editor's barrier and what the world reports (call
// answers, stage and level results, camera moves, resets), each with its cues, the camera's
// glide, and one answer each from the score-upload and score-summary threads; then on every
// turn the tutorial overlay, the splash and the copy of the game into the player's profile. It
// never waits: every channel is read with a non-blocking try and every request is sent without
// waiting. Compute thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/level_unlock.hpp"

// What the turn reaches only through pointers and references: declared here, defined in the
// headers of those who use them, so that every part of the turn compiles without them.
namespace tessarine::platform {
template <typename T>
class Sender;
}  // namespace tessarine::platform

namespace tessarine::compute::online {
struct DarkFailReport;
struct ScoreUploader;
class ScoreSummaryFetcher;
struct SolveUpload;
}  // namespace tessarine::compute::online

namespace tessarine::compute::overlay {
struct OverlayInputs;
}  // namespace tessarine::compute::overlay

namespace tessarine::compute::world {
struct Now;
}  // namespace tessarine::compute::world

namespace tessarine::compute::loop {

struct EditorTurnInputs;
class EditorRuns;

// The operations of the screens in front of the world that the turn drives (facility view,
// ending mails): the game carries them out on the state's records, tests record the calls.
class ScreenOps {
 public:
  ScreenOps() = default;
  ScreenOps(const ScreenOps&) = delete;
  ScreenOps& operator=(const ScreenOps&) = delete;
  virtual ~ScreenOps() = default;

  // Opens the facility view unless it is open; true when new level nodes appeared in it.
  virtual bool open_facility(State& state) = 0;
  // Brings the views built from the levels (facility labels) up to date; the reference pages
  // were rebuilt just before.
  virtual void sync_level_views(State& state) = 0;
  // Begins the vault cutaway at `now`; true when it began and shows.
  virtual bool start_vault_cutaway(State& state, double now) = 0;
};

// What the state update reaches outside the state.
struct TurnLinks {
  EditorRuns* editor = nullptr;                              // never null
  compute::online::ScoreUploader* score_uploader = nullptr;  // null: scores are not uploaded
  platform::Sender<compute::online::SolveUpload>* solve_uploader = nullptr;  // null: nor solutions
  compute::online::ScoreSummaryFetcher* summaries = nullptr;  // null: nothing is fetched
  std::function<void(compute::online::DarkFailReport)>
      report_dark_fail;          // empty: nothing is reported
  ScreenOps* screens = nullptr;  // null: the turn drives no screen in front of the world
  // Hears every cue the turn starts, after it started; empty: nobody listens.
  std::function<void(sound::Cue)> cue_heard;
  // The pointer in pixels from the window's top left; none: not known (the default arrow).
  std::optional<world::Vec2> pointer;
};

// The profile is brought in line with the game at most this often.
inline constexpr double k_progress_sync_interval_s = 0.001;

// What the turn hands the editor panel: whether a start waits, whether the level may run, and
// whether stepping and runs are offered (a lesson may hold runs back).
[[nodiscard]] EditorTurnInputs editor_turn_inputs(const State& state);

// One turn of the state; `dt_world` is how far the world advances (0 while a menu is open or the
// window has no size) and `now` the turn's time.
void update_state(State& state, double dt_world, TurnLinks& links, const world::Now& now);

// Plays a cue to its end.
void play_cue(State& state, sound::Cue cue, const TurnLinks& links);

// Brings the current profile in line with the game unless that was done within the last
// millisecond; a level whose design changed makes the state take the profile over anew.
void sync_progress(State& state, const world::Now& now);

// A UI scale chosen in the menus as the state keeps it: within k_min_ui_scale to
// k_max_ui_scale (ui_scale.hpp), the least for NaN.
[[nodiscard]] float sanitised_ui_scale(double scale);

// Takes a UI scale the menus chose as the saved choice, in thousandths, and lays everything out
// for the scale that follows it.
void set_ui_scale(State& state, double scale);

// Takes a cue volume the menus chose into the sound state.
void set_sound_volume(State& state, float volume);

// Everything the tutorial overlay rules read of the state this turn.
[[nodiscard]] overlay::OverlayInputs overlay_inputs(const State& state);

}  // namespace tessarine::compute::loop
