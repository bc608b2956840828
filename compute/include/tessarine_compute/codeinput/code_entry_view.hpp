// What drawing reads of a code entry and its program run: the text, the function summary, the
// phase being shown, the error, the stack-analysis displays and the entry's placement. The
// compute thread keeps these inside its code entries and publishes a copy each turn; the shared
// parts are never changed once made, so the copies share them.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrel_lang/controller.hpp"
#include "kestrel_lang/lang_error.hpp"
#include "kestrel_lang/run_protocol.hpp"
#include "kestrel_lang/scope.hpp"
#include "kestrel_lang/source_span.hpp"
#include "tessarine_compute/codeinput/text_entry_view.hpp"
#include "tessarine_compute/codetext/text_position.hpp"
#include "tessarine_compute/markup/markup_text_metrics.hpp"
#include "tessarine_compute/robo_api.hpp"

namespace tessarine::compute::codeinput {

// Names in the order they were first added, each once. Few names live in one program's scopes,
// so a list searched in order beats any index.
class OrderedNames {
 public:
  // Adds `name` at the end unless it is already there; true when it was added.
  bool insert(std::string_view name);

  [[nodiscard]] bool contains(std::string_view name) const;
  [[nodiscard]] const std::vector<std::string>& names() const { return names_; }
  [[nodiscard]] std::size_t size() const { return names_.size(); }
  [[nodiscard]] bool empty() const { return names_.empty(); }

  friend bool operator==(const OrderedNames&, const OrderedNames&) = default;

 private:
  std::vector<std::string> names_;
};

// The variables holding each location id, shown over the world view.
using LocationMap = std::map<std::int32_t, OrderedNames>;
using SharedLocations = std::shared_ptr<const LocationMap>;
using SharedLocationNames = std::shared_ptr<const OrderedNames>;

// The one empty location map and name set that entries start with and reset to.
[[nodiscard]] const SharedLocations& no_locations();
[[nodiscard]] const SharedLocationNames& no_location_names();

// A run's current phase as the editor keeps it between polls.
struct PhaseView {
  std::uint64_t phase_id = 0;
  std::chrono::steady_clock::time_point started;
  kestrel::SourceSpan span;
  std::vector<kestrel::SourceSpan> call_stack;  // calls in progress, outermost first
  kestrel::ScopeSnapshot scopes;                // shared with the runtime thread, read-only
  kestrel::PhaseKind kind = kestrel::PhaseKind::Other;
  bool unpaused = false;  // an unpause message has been sent for this phase

  // The view of a controller's phase report.
  [[nodiscard]] static PhaseView of(const kestrel::PhaseReport& report);

  // How many scopes the snapshot holds; 0 without one.
  [[nodiscard]] std::size_t scope_count() const { return scopes ? scopes->size() : 0; }
};

// The error shown in an entry; shared and never changed once made.
struct CodeError {
  std::uint64_t code_hash = 0;  // text hash of the text the error belongs to
  codetext::Position cursor;    // the caret when the error was recorded
  kestrel::LangError error;
  std::vector<kestrel::SourceSpan> called_from;  // a run-time error's calls, outermost first

  friend bool operator==(const CodeError&, const CodeError&) = default;
};
using SharedCodeError = std::shared_ptr<const CodeError>;

// One item of an entry's function summary: a function name the player may click, or a piece
// of documentation.
struct SummaryItem {
  std::string text;
  bool is_doc = false;
  bool clicked = false;  // set by the pointer handling, taken by the entry's next poll

  friend bool operator==(const SummaryItem&, const SummaryItem&) = default;
};

// The list of game functions an entry may call, drawn above its text. It holds the items and
// their placement, and what its last layout measured: the sizes and place drawing rebuilds its
// text with and the rectangles of the function names. Until a layout measures it, it reports no
// bottom, and the entry's text starts at the entry's top.
struct ApiSummary {
  std::vector<SummaryItem> items;
  float right_edge = 0.0F;         // fraction of the window width
  float top_px = 0.0F;             // pixels from the window top
  bool cjk = false;                // drawn with the CJK font (the Chinese interface languages)
  std::optional<float> bottom_px;  // where the laid-out summary ends, pixels from the top
  markup::MarkupTextMetrics metrics;
  std::vector<markup::NameButton> names;  // hovered while the pointer rests on them

  friend bool operator==(const ApiSummary&, const ApiSummary&) = default;
};

// Columns of the top entry's function summary kept free of its text, window pixels: room for a
// message's arrow to reach a button of the editor's bar from below. A lane from the window's
// left edge starts the summary's lines right of it; any other ends them before it.
struct SummaryLane {
  float from_px = 0.0F;
  float to_px = 0.0F;

  friend bool operator==(const SummaryLane&, const SummaryLane&) = default;
};

// Marks clicked every item whose function name is `name`.
void click_summary_name(ApiSummary& summary, std::string_view name);

// A pointer release at (x, y), window GL coordinates: clicks the items of every name under it.
void press_summary(ApiSummary& summary, float x, float y);

// Evaluation counts per program phrase, in the order the phrases were first counted.
using SpanCounts = kestrel::RunCounts;

// The fields of a code entry that both the compute side and drawing hold.
struct CodeEntryState {
  ApiSummary api_summary;
  std::optional<PhaseView> phase;
  SharedCodeError error;
  std::optional<std::uint64_t> last_call_phase;      // phase id of the last external call handled
  std::map<robo_api::Api, std::uint32_t> api_calls;  // calls per game function since the reset
  SpanCounts run_counts;  // banked from solved stages: keys the solution size, sum the run size
  // The phase id and instant of the latest stack analysis (or run-limit check).
  std::optional<std::pair<std::uint64_t, std::chrono::steady_clock::time_point>> last_analysis;
  SharedLocations locations = no_locations();
  SharedLocationNames location_names = no_location_names();
  std::uint64_t code_hash = 0;  // text hash at the latest compile error or run end
  double finished_at = -10.0;   // seconds since the process start when the run's result came
  float scrollbar_px = 7.0F;    // width of the scrollbar strip along the right edge
  float top_y = 1.0F;           // window y (-1 bottom to 1 top) of the entry's top edge
  float bottom_y = -1.0F;
  float right_edge = 0.5F;  // fraction of the window width
  std::uint8_t rate = 5;    // execution-rate index, 0 (paused) to 5 (no pause)
  bool is_robot = false;    // the robot's entry: "dark stop" and the run limit apply
  bool edited = false;      // a tracked edit changed the text since the last poll
  bool halted = false;      // reset and not compiled since: the run is not polled
  bool unpaced = false;     // started unpaced (dark stages): the effective rate is 5
  bool pause_hit = false;   // the program's pause() switched the entry to rate 0
  bool run_ended = false;   // the last run's result was taken; cleared by a new run or a reset
};

// The copy of a code entry placed in the published state.
struct CodeEntryView : CodeEntryState {
  TextEntryView text;
};

}  // namespace tessarine::compute::codeinput
