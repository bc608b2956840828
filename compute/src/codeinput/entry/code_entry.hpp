// A code entry: one programmable unit's program text, its function summary and the run
// controller through which its program runs on a thread of its own, with the operations that
// start, pace, observe and stop a run, the per-turn poll that turns the run's reports into
// editor events, and the copy published for drawing. Compute thread; the runtime thread talks
// to the entry only through the controller, and no operation here waits for it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "codeinput/entry/levels_lookup.hpp"
#include "codeinput/entry/stack_analysis.hpp"
#include "codeinput/entry/text_entry.hpp"
#include "kestrel_lang/controller.hpp"
#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/codeinput/pending_calls.hpp"
#include "tessarine_compute/markup/markup_text_block.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute_common/clipboard.hpp"
#include "tessarine_compute_common/compute_only.hpp"
#include "tessarine_compute_common/input_event.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::codeinput {

// The pause each reported phase waits, by execution-rate index; index 0 holds every phase
// until it is released by hand.
inline constexpr std::array<kestrel::PauseDuration, 6> k_execution_pauses{{
    kestrel::k_paused_until_released,
    {0, 500'000'000},
    {0, 100'000'000},
    {0, 50'000'000},
    {0, 15'000'000},
    {0, 0},
}};

// The paused rate and the unpaced one.
inline constexpr std::uint8_t k_paused_rate = 0;
inline constexpr std::uint8_t k_fastest_rate = 5;

// Whether a run follows the rate the player set, or goes unpaced (dark stages).
enum class Pacing : bool { paced, unpaced };

// The message a robot program that ends normally in a dark stage fails with: the dark stages
// must be survived, not left.
inline constexpr std::string_view k_dark_stop_message = "dark stop";

// The notice of a program text as long as a program may be: shown where an edit that would
// make it longer was refused, and as the error of a loaded text longer than that. "{}" is the
// limit in bytes.
inline constexpr std::string_view k_program_too_long =
    "Program too long\n\nA program may hold at most {} bytes";

// `english`, one of the interface texts, in the current interface language.
[[nodiscard]] std::string in_interface_language(std::string_view english);

// k_program_too_long in the current interface language, with the limit in place.
[[nodiscard]] std::string program_too_long_text();

// The notice of a paste that found a clipboard it could not read, shown at the caret.
inline constexpr std::string_view k_clipboard_unreadable =
    "Nothing pasted\n\nThe clipboard could not be read";

// Where `span` starts as a text position: its one-based column and line made zero-based.
[[nodiscard]] codetext::Position span_start(const kestrel::SourceSpan& span);

// What one poll reports to the editor panel.
struct CodeEntryEvent {
  // The run issued a new game-function call.
  struct Call {
    std::uint64_t phase_id = 0;
    kestrel::ExternalCall call;
    friend bool operator==(const Call&, const Call&) = default;
  };
  // The run was reset because the text changed.
  struct Reset {
    friend bool operator==(const Reset&, const Reset&) = default;
  };
  // The run's final result was taken; `error`: the entry now shows an error.
  struct Finished {
    bool error = false;
    friend bool operator==(const Finished&, const Finished&) = default;
  };
  // A function name of the summary was clicked while no phase is shown; `name` is the code
  // span's text before its "(".
  struct FunctionClicked {
    std::string name;
    friend bool operator==(const FunctionClicked&, const FunctionClicked&) = default;
  };
  // The program called pause() and the entry switched to the paused rate.
  struct Paused {
    friend bool operator==(const Paused&, const Paused&) = default;
  };

  std::variant<Call, Reset, Finished, FunctionClicked, Paused> data;

  friend bool operator==(const CodeEntryEvent&, const CodeEntryEvent&) = default;
};

// What the per-turn poll of a run may do this turn.
struct RunPoll {
  bool frozen = false;  // a start is pending: nothing is polled, summary clicks are consumed
  bool advance = true;  // the world is ready for the next call; when clear nothing is polled
};

// What a typed character meets: a run that is going, and the player's autocomplete setting.
struct TypingContext {
  bool locked = false;
  Autocomplete autocomplete = Autocomplete::no;
};

// The events of one poll: each distinct event once, in the order first raised.
class CodeEntryEvents {
 public:
  // Adds `event` unless an equal one is already there.
  void raise(CodeEntryEvent event);

  [[nodiscard]] const std::vector<CodeEntryEvent>& events() const { return events_; }
  [[nodiscard]] bool empty() const { return events_.empty(); }
  [[nodiscard]] std::size_t size() const { return events_.size(); }
  [[nodiscard]] auto begin() const { return events_.begin(); }
  [[nodiscard]] auto end() const { return events_.end(); }

 private:
  std::vector<CodeEntryEvent> events_;
};

// The position and size of an entry and its summary in the window, from the panel layout.
struct EntryPlacement {
  float edge = 0.5F;       // the panel's right edge, fraction of the window width
  float top_px = 0.0F;     // the entry's top edge, pixels from the window top
  float bottom_px = 0.0F;  // the entry's bottom edge, pixels from the window top
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  translation::Language language = translation::Language::En;  // the interface language
  std::optional<SummaryLane> lane{};                           // kept free of the summary's text
  std::vector<SummaryLane> held_lanes{};                       // see CodeEntry::held_lanes
};

// One programmable unit's program and its runs.
struct CodeEntry : CodeEntryState {
  // An entry of one empty line at the fastest rate; `clock` drives its edit grouping and the
  // spacing of its analyses.
  explicit CodeEntry(EditClockSource clock = [] { return EditorClock::now(); });

  TextEntry text;
  // The run controller; empty in copies, which are never driven.
  compute::common::ComputeOnly<kestrel::RunController> compute;
  // The summary's text block, which measures it; `api_summary` holds what it measured.
  compute::common::ComputeOnly<markup::MarkupText> summary_block;
  std::optional<CallNote> call_note;
  // The lanes a message may yet keep free of the summary's text: the text's rows start under the
  // lowest row the summary reaches with any of them, so that no message coming or going moves
  // a row.
  std::vector<SummaryLane> held_lanes;

  // Sets the entry up for the current level: its text, the functions it may call (and
  // "pause()" once that level is completed), its summary, laid out, and its place. Resets the
  // run; keeps the rate.
  void load(codetext::SharedLines lines, const LevelsLookup& levels,
            std::span<const robo_api::Api> functions, const EntryPlacement& placement);

  // Parses the text and, when it parses, starts a run (unpaced in dark stages); true when a run
  // started. A parse error is shown with the caret just after it.
  bool compile(Pacing pacing);

  // Changes the execution rate; leaving the paused rate releases the waiting phase.
  void set_rate(std::uint8_t rate);

  // The per-turn poll (see RunPoll). Never waits for the run.
  CodeEntryEvents step_run(RunPoll poll);

  // Lays the function summary out at the panel's edge `edge` from the pixel row `top_px` with
  // the style document's sizes, for the window and UI scale, `lane` kept free of its text.
  void layout_summary(const style::YamlValue& document, float edge, float top_px,
                      std::uint32_t width, std::uint32_t height, float ui_scale,
                      const std::optional<SummaryLane>& lane);

  // Lays the function summary out again at its sizes with `lane` kept free of its text, and the
  // text's rows under it and under the summary as any held lane wraps it.
  void place_summary(const std::optional<SummaryLane>& lane, std::uint32_t width,
                     std::uint32_t height);

  // The pixel row the text's rows start at: under the summary, as low as any held lane wraps it;
  // none until a layout measures a summary.
  [[nodiscard]] std::optional<float> rows_top_px() const;

  // Cancels the run and returns to idle; keeps the rate, the code hash and the finish time.
  void reset_run();

  // Cancels the run of a solved stage and adds its counts as settled at the last barrier (or
  // at its end), on the text's spans, to the banked ones.
  void bank_run_counts();

  // The copy placed in the published state: no controller or note, the live counts added.
  [[nodiscard]] CodeEntryView display_copy() const;

  // The keyboard handler's entry points. With `locked` (a run is going), a change of the text
  // marks the entry edited, so the next poll resets the run.
  void key_pressed_tracked(compute::common::VirtualKey key, compute::common::Modifiers modifiers,
                           compute::common::Clipboard& clipboard, bool locked);
  void char_typed_tracked(char32_t c, TypingContext context);
  // Puts in the text of a waiting paste once it has come (TextEntry::deliver_paste), tracked
  // alike; the next poll tells a failed read at the caret.
  void deliver_paste_tracked(bool locked);

  // Notes the answer the world gave the shown phase's call, so that its line shows the value.
  void note_call_result(world::CallLabel label, std::int32_t value, NumberKind kind);

  // The rate index in effect: the fastest while unpaced.
  [[nodiscard]] std::uint8_t effective_rate() const { return unpaced ? k_fastest_rate : rate; }

 private:
  // Takes the run's newest phase, call and result into the entry.
  void take_run_news(CodeEntryEvents& events);
  // Handles a pending game-function call the entry has not handled yet.
  void take_call(const kestrel::ExternalCall& call, CodeEntryEvents& events);
  // The stack analysis, or in a dark-stage robot run the run limit, at most once per phase.
  void analyse_if_due();
  // Records the run's end.
  void take_result(const kestrel::RunResult& result, const std::optional<PhaseView>& old_view,
                   CodeEntryEvents& events);
  // Carries out `edit`; with `locked`, a change of the text marks the entry edited.
  template <typename Edit>
  void track(bool locked, Edit&& edit);
  // Installs new shared annotations unless both are empty.
  void set_annotations(codetext::LineAnnotations annotations);
  // Scrolls to `position` and then to four lines below it, so that lines after it show too.
  void reveal(codetext::Position position);
  // Shows `notice` at the caret: where an edit was refused, or a paste found nothing to read.
  void show_notice(std::string notice);
  // Lays the text's rows out from under the summary, or from the entry's top without one, to
  // its bottom, in a window `height` pixels tall.
  void layout_rows_under_summary(std::uint32_t height);
  // Lays the summary out at its sizes with `lane` kept free of its text, having measured how low
  // each held lane wraps it.
  void lay_out_summary_in_lanes(const std::optional<SummaryLane>& lane, std::uint32_t width,
                                std::uint32_t height);

  EditClockSource clock_;
  float held_bottom_px_ = 0.0F;  // the lowest the summary reaches with a held lane
  // The notice of a refused edit or an unreadable clipboard while it is shown: a run's end
  // replaces it with the run's own error.
  SharedCodeError notice_;
};

}  // namespace tessarine::compute::codeinput
