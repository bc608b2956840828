// The compute loop: what the thread "compute" does once before its first turn, the order of work
// in one turn, its pace, when it publishes, when it saves, and how it stops. The services it
// reaches outside the state (clock, save writer, wall clock, clipboard) are handed in, so tests
// drive it turn by turn on a fake clock. Compute thread.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/keyboard_input.hpp"
#include "input/mouse_input.hpp"
#include "loop/editor_runs.hpp"
#include "loop/play_time.hpp"
#include "loop/state_update.hpp"
#include "loop/turn_pace.hpp"
#include "platform/channel.hpp"
#include "platform/pacing.hpp"
#include "progress/saver.hpp"
#include "tessarine_audio/output.hpp"
#include "tessarine_compute/loop/compute_thread.hpp"
#include "tessarine_compute/online/dark_fail.hpp"
#include "tessarine_compute/online/score_summary_fetch.hpp"
#include "tessarine_compute/online/score_upload.hpp"
#include "tessarine_compute/online/solve_upload.hpp"
#include "tessarine_compute/online/steam.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/rfc3339.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute_common/clipboard.hpp"

namespace tessarine::compute::loop {

// The logger target of the compute loop.
inline constexpr std::string_view k_compute_log_target = "tessarine_compute::loop";

// What a graphics context without hardware acceleration is reported with.
inline constexpr std::string_view k_no_acceleration_warning =
    "OpenGL Hardware acceleration unavailable: setting render settings to 'low'";

// Settings are compared with the last saved copy at most this often.
inline constexpr std::chrono::seconds k_autosave_interval{1};

// After a failed save the next job waits this long, doubled after each further failure in a
// row up to k_longest_save_retry, so a full disk is not written at every change.
inline constexpr std::chrono::seconds k_first_save_retry{1};
inline constexpr std::chrono::seconds k_longest_save_retry{60};

// How the report begins, for each profile and for the settings, when the game ends with
// progress that its last save could not write.
inline constexpr std::string_view k_unsaved_at_quit = "Quitting with unsaved progress";

// The measured turn rate is stored this often.
inline constexpr std::chrono::seconds k_rate_report_interval{1};

// The start-up splash shows again only when the last one is older than this.
inline constexpr std::chrono::seconds k_splash_interval{7200};

// The save writer as the loop uses it: the real one writes on its own thread.
class SaveWriter {
 public:
  SaveWriter() = default;
  SaveWriter(const SaveWriter&) = delete;
  SaveWriter& operator=(const SaveWriter&) = delete;
  virtual ~SaveWriter() = default;

  // Queues the settings and the profile of `slot`; returns before anything is written.
  virtual void save(const progress::Profiles& profiles, std::uint64_t slot) = 0;
  // How the jobs finished since the last call ended, oldest first; never waits.
  virtual std::vector<progress::JobOutcome> take_outcomes() = 0;
  // Waits until everything queued is written and the writer has ended.
  virtual void shutdown() = 0;
};

// What the loop reaches outside its state.
struct ComputeServices {
  platform::PacingClock* clock = nullptr;  // turn timing and sleeps; never null
  std::function<std::unique_ptr<SaveWriter>()> start_save_writer;
  std::function<progress::Profiles()> load_profiles;  // the settings with every profile
  std::function<progress::UtcDateTime()> utc_now;
  std::string_view level_document;  // the text the levels are read from
  std::shared_ptr<compute::common::Clipboard> clipboard;
  // The Steam backend the loop starts with; empty: the game's own, without Steam.
  std::function<std::unique_ptr<online::steam::Backend>()> steam_backend;
  // Switches the interface texts to a language tag.
  std::function<void(std::string_view)> set_language;
  // The network threads; each empty factory leaves its feature off.
  std::function<compute::online::ScoreUploader()> start_score_uploader;
  std::function<platform::Sender<compute::online::SolveUpload>()> start_solve_uploader;
  std::function<compute::online::ScoreSummaryFetcher(std::vector<std::string> friend_ids)>
      start_summary_fetcher;
  std::function<void(compute::online::DarkFailReport)> report_dark_fail;
  // Stops the network threads' transfers and waits for the threads a bounded time, after the
  // loop closed their channels; empty: nothing to wait for.
  std::function<void()> stop_network;
  // Runs in place of the editor panel's own; null: the panel's (the game's own).
  std::shared_ptr<EditorRuns> editor;
  // Opens the audio output at start-up; empty: sound stays off.
  audio::OutputOpener open_audio;

  // The game's own: the steady clock, the save files, the system time, the embedded levels, and
  // the clipboard and audio output the render side hands over.
  [[nodiscard]] static ComputeServices real(std::shared_ptr<compute::common::Clipboard> clipboard,
                                            audio::OutputOpener open_audio = {});
};

// The loop and what it keeps for itself outside the state.
class ComputeLoop {
 public:
  ComputeLoop(State state, platform::Receiver<ComputeMessage> messages, StatePublisher publisher,
              bool launch_vsync, ComputeServices services);
  ComputeLoop(const ComputeLoop&) = delete;
  ComputeLoop& operator=(const ComputeLoop&) = delete;
  ~ComputeLoop();

  // Start-up, every turn, then the way out; true when the game must be built anew.
  bool run();

  // What happens once before the first turn.
  void start_up();

  // One turn; the loop's result once it must end (true: restart), else nothing.
  std::optional<bool> turn();

  // The audio step of the start-up: opens the output and hands it to the sound state; without
  // one sound stays off, which is logged once.
  void open_audio();

  // Saves what changed, stops the save writer and waits for it; returns `result`.
  bool shut_down(bool result);

  // The live state, for checks.
  [[nodiscard]] const State& state() const { return state_; }
  [[nodiscard]] State& state() { return state_; }
  // The limiter the turns are timed and paced with, for checks.
  [[nodiscard]] const platform::FrameLimiter& limiter() const { return limiter_; }
  // The length of the last turn in seconds, measured at its start.
  [[nodiscard]] double turn_secs() const { return turn_secs_; }
  // How far the world advances in the last turn: its length while the world screen shows and
  // the window has a size, else 0.
  [[nodiscard]] double world_secs() const { return world_secs_; }
  // Whether the graphics information has arrived (audio is updated only after it).
  [[nodiscard]] bool graphics_info_seen() const { return graphics_info_seen_; }
  // The profiles whose last save job failed and that will be tried again.
  [[nodiscard]] std::bitset<progress::k_profile_slots> unsaved_slots() const {
    return unsaved_slots_;
  }
  // Whether the settings of the last save job could not be written and will be tried again.
  [[nodiscard]] bool settings_unsaved() const { return settings_unsaved_; }
  // The Steam layer, once started.
  [[nodiscard]] const online::steam::Steam* steam() const { return steam_ ? &*steam_ : nullptr; }

 private:
  // Handles one message of the drain; `resized` is set by a size change.
  void handle(ComputeMessage message, bool& resized);
  // A minimised turn; the loop's result when it must end.
  std::optional<bool> minimised_turn(bool channel_closed);
  // What the pace depends on this turn.
  [[nodiscard]] PaceInputs pace_inputs() const;
  // Mirrors into the state whether an output is still open (a refused sink closes it).
  void sync_sound_disabled();
  // Puts a snapshot into the slot; false once the render side has gone.
  bool publish();
  // Whether a save may skip the wait after failures and go out with jobs still queued.
  enum class SaveUrgency : std::uint8_t { Autosave, Final };
  // Hands the settings to the save writer when they differ from the last saved copy, or when an
  // earlier job failed (then the profiles whose jobs failed go too); while saves keep failing,
  // an autosave waits out the back-off first (`now` is the turn's pacing instant).
  void save_if_changed(SaveUrgency urgency, platform::PacingInstant now);
  // Hands one job to the save writer, keeping its settings until its outcome comes back.
  void hand_over_save(std::uint64_t slot);
  // Takes the writer's reports of finished jobs: a failure marks the profile or the settings
  // unsaved and lengthens the back-off from `now`, a success clears both.
  void take_save_outcomes(platform::PacingInstant now);
  // Reports every profile, and the settings, still unsaved once the writer has ended, each only
  // when its own file was not written.
  void report_unsaved_at_quit();
  // Decides whether the start-up splash shows: when the last one is unset or old enough.
  void start_splash();
  // Starts the splash that start_splash decided on, with its chime: the window sends the
  // graphics information once it has presented its first frame, and the splash's time runs
  // from there.
  void begin_splash();
  // Starts Steam and takes the player's id, name, friends and game language from it.
  void start_steam();
  // Starts the score-upload, solution-upload and score-summary threads.
  void start_network();
  // The turn's time on the start-instant and UTC clocks.
  [[nodiscard]] world::Now turn_now() const;

  State state_;
  platform::Receiver<ComputeMessage> messages_;
  StatePublisher publisher_;
  bool launch_vsync_;
  ComputeServices services_;
  platform::FrameLimiter limiter_;
  std::unique_ptr<SaveWriter> save_writer_;
  std::optional<progress::Profiles> last_saved_;
  platform::PacingInstant last_autosave_check_;
  std::size_t saves_in_flight_ = 0;
  std::bitset<progress::k_profile_slots> unsaved_slots_;  // their last job failed
  std::bitset<progress::k_profile_slots> held_slots_;     // held until their backup is made
  std::array<std::string, progress::k_profile_slots> save_errors_;  // the last failure's text
  bool settings_unsaved_ = false;  // the last job's settings were not written
  std::string settings_error_;     // why, as reported
  // The settings text of each job handed over whose outcome has not come back, oldest first,
  // and the settings "profiles.json" holds as far as the loop knows: those loaded at start-up
  // or the last ones written.
  std::deque<std::string> settings_in_flight_;
  std::string settings_on_disk_;
  unsigned failed_saves_in_a_row_ = 0;
  std::optional<platform::PacingInstant> next_save_after_failure_;
  double turn_secs_ = 0.0;
  double world_secs_ = 0.0;
  bool graphics_info_seen_ = false;
  bool published_while_minimised_ = false;
  std::optional<platform::PacingInstant> last_fast_publish_;
  input::MouseState mouse_;
  input::HeldKeys held_keys_;
  PlayTimeTracker play_time_;
  std::shared_ptr<EditorRuns> editor_;
  std::optional<online::steam::Steam> steam_;
  std::optional<compute::online::ScoreUploader> score_uploader_;
  std::optional<platform::Sender<compute::online::SolveUpload>> solve_uploader_;
  compute::online::ScoreSummaryFetcher summaries_;
  bool shut_down_ = false;
};

// The body of the thread "compute": installs the fatal-error hook again and runs the loop.
bool compute_thread(State state, platform::Receiver<ComputeMessage> messages,
                    StatePublisher publisher, bool launch_vsync, ComputeServices services);

}  // namespace tessarine::compute::loop
