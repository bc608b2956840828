// The editor panel: the code entries of the current level and the spare entries of the kinds it
// does not use, the pending calls of their runs, the toolbar, branch selector and run controls,
// the layout that places them, the level load that fills the entries, and the start, reset and
// banking of all runs at once. Compute thread; the start of runs compiles on the worker pool and
// waits for it. Drawing reads the published copy (CodeInputsView).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "codeinput/entry/code_entry.hpp"
#include "codeinput/entry/levels_lookup.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/codeinput/pending_calls.hpp"
#include "tessarine_compute/progress/level_progress.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/external_call.hpp"
#include "tessarine_compute_common/compute_only.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::style {
class YamlValue;
}

namespace tessarine::compute::codeinput {

// The entries of the kinds the current level does not use.
using SpareEntries = std::unordered_map<robo_api::CodeableKind, CodeEntry>;

// The game functions each unit of a level may call; its keys are the level's units.
using FunctionLists = std::map<robo_api::CodeableKind, std::vector<robo_api::Api>>;

// The pointer shapes the panel asks for, numbered as the window's cursor icons are; no shape
// means the default arrow (0).
enum class CursorIcon : std::uint8_t { Text = 1 };

// What the panel measures with; the defaults are the embedded fonts.
struct CodeInputsFonts {
  std::unique_ptr<font::TextMeasurer> labels;  // the branch selector's three fonts
  const font::TextMeasurer* code = nullptr;    // the monospace font alone; none: embedded
};

// --- Turn update ------------------------------------------------------------------------------

// What one turn of the editor panel asks of the game state.
struct EditorEvent {
  // Runs were stopped or are to be restarted: the world's stage runs reset.
  struct Reset {
    friend bool operator==(const Reset&, const Reset&) = default;
  };
  // Run was pressed while idle, or a step started the runs: the world's stage run starts.
  struct Start {
    friend bool operator==(const Start&, const Start&) = default;
  };
  // Every running unit waits on a call the world has not seen yet.
  struct Calls {
    world::ExternalCallBarrier barrier;
    friend bool operator==(const Calls&, const Calls&) = default;
  };
  // The last unfinished run of the panel took its final result.
  struct AllFinished {
    friend bool operator==(const AllFinished&, const AllFinished&) = default;
  };
  // That entry's run ended and the entry now shows an error.
  struct RunError {
    robo_api::CodeableKind kind = robo_api::CodeableKind::Robot;
    friend bool operator==(const RunError&, const RunError&) = default;
  };
  // A function name of an entry's summary was clicked: the reference opens at it.
  struct OpenReference {
    std::string name;
    friend bool operator==(const OpenReference&, const OpenReference&) = default;
  };
  // The code reference button was clicked.
  struct ReferenceClicked {
    friend bool operator==(const ReferenceClicked&, const ReferenceClicked&) = default;
  };
  // The message archive button was clicked.
  struct ArchiveClicked {
    friend bool operator==(const ArchiveClicked&, const ArchiveClicked&) = default;
  };

  std::variant<Reset, Start, Calls, AllFinished, RunError, OpenReference, ReferenceClicked,
               ArchiveClicked>
      data;

  friend bool operator==(const EditorEvent&, const EditorEvent&) = default;
};

// The events of one turn: each distinct event once, in the order first raised.
class EditorEvents {
 public:
  // Adds `event` unless an equal one is already there; true when it was added.
  bool raise(EditorEvent event);

  // Whether an event of alternative T is there (any payload).
  template <typename T>
  [[nodiscard]] bool holds() const {
    for (const EditorEvent& event : events_) {
      if (std::holds_alternative<T>(event.data)) return true;
    }
    return false;
  }

  [[nodiscard]] bool contains(const EditorEvent& event) const;
  [[nodiscard]] const std::vector<EditorEvent>& events() const { return events_; }
  [[nodiscard]] bool empty() const { return events_.empty(); }
  [[nodiscard]] std::size_t size() const { return events_.size(); }
  [[nodiscard]] auto begin() const { return events_.begin(); }
  [[nodiscard]] auto end() const { return events_.end(); }

 private:
  // A turn raises a handful of events at most, so a list searched in order serves as the set.
  std::vector<EditorEvent> events_;
};

// What the game state must do after one turn of the panel.
struct EditorUpdate {
  EditorEvents events;
  std::optional<Branch> branch;  // a branch whose code the state loads with load_code
};

// The editor panel as the compute thread keeps it.
struct CodeInputs : CodeInputsState {
  // A panel with one spare entry per kind and nothing loaded; `clock` drives the entries' edit
  // grouping and analysis spacing.
  explicit CodeInputs(
      EditClockSource clock = [] { return EditorClock::now(); }, CodeInputsFonts fonts = {});

  std::map<robo_api::CodeableKind, CodeEntry> entries;  // the current level's units
  compute::common::ComputeOnly<SpareEntries> spare_entries;
  compute::common::ComputeOnly<PendingCalls> pending_calls;
  // Kept free of the top entry's summary text for a message pointing at the editor's bar.
  std::optional<SummaryLane> summary_lane;
  // The lanes messages may yet keep free of it: the rows under it keep room for all of them.
  std::vector<SummaryLane> held_summary_lanes;

  // The copy for drawing: entry copies, the selector without its measurer, nothing compute-only.
  [[nodiscard]] CodeInputsView display_copy() const;

  // Fills `spares` with a new entry per kind (the robot's marked as such).
  static void make_spare_entries(std::span<const robo_api::CodeableKind> kinds,
                                 SpareEntries& spares, const EditClockSource& clock);

  // Whether some entry shows a phase of a run.
  [[nodiscard]] bool any_run() const;

  // Whether an edit made now is locked: a run goes, a start waits for the world, or the level is
  // solved (`level_solved`), its results showing. A locked edit is made all the same; it marks
  // its entry edited, and the next poll resets every run, which takes the results down.
  [[nodiscard]] bool edits_locked(bool start_pending, bool level_solved) const;

  // The code of every entry, shared with the entries' texts.
  [[nodiscard]] world::CodeMap live_code() const;

  // --- Layout -----------------------------------------------------------------------------

  // Places the panel's edge, toolbar, selector, run controls and entries for a window of
  // width × height pixels.
  void layout(const style::YamlValue& document, std::uint32_t width, std::uint32_t height,
              float ui_scale, const common::ButtonStyle& menu_button);

  // Keeps `lane` free of the top entry's summary text, laying it and the rows under it out again
  // when the lane changes.
  void set_summary_lane(const std::optional<SummaryLane>& lane, std::uint32_t width,
                        std::uint32_t height);

  // Keeps room under the top entry's summary for it as each of `lanes` wraps it, laying it and
  // the rows under it out again when the lanes change.
  void hold_summary_lanes(std::vector<SummaryLane> lanes, std::uint32_t width,
                          std::uint32_t height);

  // Places Run, the step buttons and the rate switch.
  void layout_run_buttons(std::uint32_t width, std::uint32_t height);

  // --- Levels and runs ----------------------------------------------------------------------

  // Sets the panel up for a level: moves entries between the level and the spares, gives each
  // unit its saved code, functions and slot, rebuilds the branch list and resets all runs.
  void load_level(std::span<const progress::LevelProgress> records,
                  const progress::LevelProgress& level, const LevelsLookup& levels,
                  const FunctionLists& functions, const std::optional<world::BestScores>& best,
                  std::uint32_t width, std::uint32_t height, translation::Language language);

  // Compiles and starts every entry on the worker pool; blocks until all compiles have ended.
  // True when every entry started; otherwise the failed entry shows its error and every run
  // that did start is cancelled again.
  bool start_all_runs(Pacing pacing);

  // Stops every run and clears the run controls and pending calls.
  void reset_runs();

  // Cancels every run of a solved stage and banks its counts.
  void each_entry_finish();

  // Switches the selector to `branch`, keeping the live code in the branch being left, and
  // gives the entries the code of `code` (kinds without an entry are passed over) with no
  // selection.
  void load_code(std::optional<Branch> branch, const world::CodeMap& code);

  // Refreshes the best branches after a completed level.
  void on_level_complete(const std::optional<world::BestScores>& best);

  // --- Turn update --------------------------------------------------------------------------

  // Puts in the text of every waiting paste that has come, where its entry's caret is now,
  // before update polls the runs: with `locked` (edits_locked) a paste that changes its entry's
  // text resets the runs in that poll, and a read that failed is told at the caret.
  void deliver_pastes(bool locked);

  // One turn of active play: polls every run, keeps the run controls in step with the runs,
  // carries out the clicks left on the run-control and toolbar buttons, advances a step-over,
  // takes the ready barrier of calls and carries out the branch selector's action.
  // `start_pending`: a start waits for the world; `world_ready`: the level's stages may run;
  // `step_allowed`: stepping and the selector are offered; `run_allowed`: runs may start.
  [[nodiscard]] EditorUpdate update(bool start_pending, bool world_ready, bool step_allowed,
                                    bool run_allowed);

  // Ctrl+T: Resume while an entry is paused, else a step click (Run paused, or Pause); nothing
  // while stepping is not offered.
  void touch();

  // Whether the step buttons are offered (shown); hidden ones take no hover and no click.
  [[nodiscard]] bool steps_offered() const { return !step_button.hidden; }

  // --- Pointer and shortcuts (code_inputs_pointer.cpp) ------------------------------------
  // Positions are window GL points; sizes the window's pixels.

  // The pointer moved over the panel: starts or ends the hovers of the selector, the run
  // controls, the toolbar and the first step button (the step buttons only while offered).
  // While the pointer is on the bar or an open list's row, the buttons under the list keep the
  // hover they had.
  void hover(float x, float y, compute::common::Modifiers modifiers);

  // A left press: the entry under it places its caret, takes a completion row or grabs its
  // scrollbar, and gets the focus; the toolbar row and the run controls never reach an entry.
  void press(float x, float y, std::uint32_t width, std::uint32_t height,
             compute::common::Modifiers modifiers);

  // A double click: selects the word at the focused entry's caret, which the press placed.
  void double_click(float x, float y, std::uint32_t width, std::uint32_t height,
                    compute::common::Modifiers modifiers);

  // A click over the panel: records it on the selector or a run-control or toolbar button for
  // the next turn, or changes the execution rate at once; a click that misses the selector asks
  // it to close.
  void click(float x, float y, std::uint32_t width, std::uint32_t height,
             compute::common::Modifiers modifiers);

  // A wheel step over an entry: three rows up or down, within the text.
  void scroll_up(float x, float y);
  void scroll_down(float x, float y);

  // The pointer shape over the panel: the text cursor over an entry's text, none elsewhere.
  [[nodiscard]] std::optional<CursorIcon> cursor_icon(float x, float y, std::uint32_t width,
                                                      std::uint32_t height) const;

  // Ctrl+Tab: focuses the first entry of another kind and brings its caret into view.
  void select_next_entry();

  // After a key or character reached the focused entry: live code edited away from the best
  // solution it came from belongs to no branch any more.
  void on_key();

  // Whether every kind of `code` has an entry showing exactly its lines (the same shared list,
  // or as many lines with the same texts).
  [[nodiscard]] bool shows_code(const world::CodeMap& code) const;

 private:
  // The height of the toolbar row, in pixels.
  [[nodiscard]] double toolbar_px(std::uint32_t width, std::uint32_t height) const;

  EditClockSource clock_;
  const font::TextMeasurer* code_font_ = nullptr;
};

// The code of the record before `level` in `records` (going back towards the first) that holds
// a line with more than white space; none for the first record or when there is no such one.
[[nodiscard]] std::optional<world::CodeMap> last_level_code(
    std::span<const progress::LevelProgress> records, const progress::LevelProgress& level);

}  // namespace tessarine::compute::codeinput
