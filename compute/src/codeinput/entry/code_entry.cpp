// A code entry and its program runs: level set-up, compile and start, pacing, the per-turn poll,
// reset, banking of counts, the drawing copy and the tracked input. Compute thread.
#include "codeinput/entry/code_entry.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "codeinput/entry/edit_history.hpp"
#include "codeinput/run_bank.hpp"
#include "codetext/text_columns.hpp"
#include "kestrel_lang/limits.hpp"
#include "kestrel_lang/parse.hpp"
#include "limits.hpp"
#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/codeinput/api_summary_layout.hpp"
#include "tessarine_compute/markup/markup_text_block.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_common/saturating_cast.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::codeinput {
namespace {

// Rows below an error's line that scrolling brings into view with it.
constexpr std::uint64_t k_error_context_rows = 4;

// A pixel length worked back from window coordinates, rounded up into whole pixels.
std::uint32_t ceil_pixels(float px) {
  // Rounding up means a bound that falls partway through a pixel counts that whole pixel, so
  // 120.25 becomes 121 and rows start below the text above them.
  return compute::common::saturating_cast<std::uint32_t>(std::ceil(px));
}

// The measurer every entry's function summary is laid out with: the markup text fonts.
const std::shared_ptr<font::TextMeasurer>& summary_measurer() {
  // Built on the first call and shared by every entry from then on, so the fonts are wrapped in
  // one calculator only once.
  static const std::shared_ptr<font::TextMeasurer> measurer =
      std::make_shared<font::GlyphCalculator>(font::markup_text_fonts());
  return measurer;
}

// Places `block` at the panel's edge `edge` from the pixel row `top_px`, its lines kept out of
// `lane`: starting right of a lane from the window's left edge, ending before any other.
void place_block(markup::MarkupText& block, float edge, float top_px,
                 const std::optional<SummaryLane>& lane, std::uint32_t width) {
  const float pad = block.metrics().pad;
  // A window of zero width counts as having no lane, because the last branch divides by the width.
  if (!lane || width == 0) {
    block.place(edge, top_px);
  } else if (lane->from_px <= 0.0F) {
    // With a lane from 0 to 200 and a pad of 10 the block is given 190 as its left limit; a pad
    // wider than the lane is held at 0.
    block.place(edge, top_px, std::max(0.0F, lane->to_px - pad));
  } else {
    // The edge only ever moves left. In a window 1000 wide with a pad of 10, a lane from 300
    // lowers an edge of 0.5 to 0.31, while a lane from 600 would allow 0.61 and so leaves 0.5.
    block.place(std::min(edge, (lane->from_px + pad) / static_cast<float>(width)), top_px);
  }
}

// Both 0 and 1 give index 0: a span's zero, which names no line or column, must not wrap to the
// largest value.
std::uint64_t one_based_to_index(std::uint64_t one_based) {
  return one_based > 0 ? one_based - 1 : 0;
}

// a * b, held at the largest value instead of wrapping.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  // The division tests for overflow before multiplying, and the check on `a` keeps it from
  // dividing by zero.
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return a * b;
}

}  // namespace

std::string in_interface_language(std::string_view english) {
  return translation::with_current_language([english](std::string_view language) {
    return std::string(translation::translate(language, english));
  });
}

std::string program_too_long_text() {
  std::string text = in_interface_language(k_program_too_long);
  // The limit goes in after translation, since the lookup needs the text with its placeholder. A
  // translation without "{}" is returned as it is.
  if (const std::size_t at = text.find("{}"); at != std::string::npos) {
    text.replace(at, 2, std::to_string(kestrel::k_max_source_bytes));
  }
  return text;
}

codetext::Position span_start(const kestrel::SourceSpan& span) {
  return {one_based_to_index(span.start_column), one_based_to_index(span.start_line)};
}

void CodeEntryEvents::raise(CodeEntryEvent event) {
  // Equality covers an event's contents too, so two calls to the same function in different phases
  // are both kept.
  if (std::ranges::find(events_, event) == events_.end()) events_.push_back(std::move(event));
}

// `clock` is copied into `text` before it is moved into `clock_`. Members are initialised in the
// order they are declared, so `clock_` must stay declared after `text`.
CodeEntry::CodeEntry(EditClockSource clock)
    : text(clock),
      compute(kestrel::RunController(k_execution_pauses[k_fastest_rate])),
      summary_block(markup::MarkupText(summary_measurer())),
      clock_(std::move(clock)) {}

// Order matters here: the summary has to be filled and laid out before the rows can be placed
// under it, and the rows before the cursor can be scrolled to. The text must hold at least one
// line once set, or the index of the last line would wrap.
void CodeEntry::load(codetext::SharedLines lines, const LevelsLookup& levels,
                     std::span<const robo_api::Api> functions, const EntryPlacement& placement) {
  text.set_lines(std::move(lines));
  text.features = language_features(levels);
  text.scroll = 0;

  reset_run();

  std::vector<kestrel::Token> names;
  if (levels.is_completed(k_pause_level_id)) names.push_back(kestrel::Token::id(k_pause_signature));
  for (const robo_api::Api& api : functions) names.push_back(kestrel::Token::id(api.signature));
  compute->set_external_ids(std::move(names));

  text.available_functions.assign(functions.begin(), functions.end());
  text.refresh_vocabulary();

  api_summary.items.clear();
  for (auto& piece : robo_api::api_list_markup(functions, levels.order())) {
    api_summary.items.push_back({std::move(piece.text), piece.is_doc, false});
  }
  api_summary.right_edge = placement.edge;
  api_summary.top_px = placement.top_px;
  api_summary.cjk = translation::uses_han_script(placement.language);
  // Set before the summary is laid out below, which measures the block once for each of these
  // lanes.
  held_lanes = placement.held_lanes;
  fill_markup_text(*summary_block, api_summary, placement.width, placement.height);
  lay_out_summary_in_lanes(placement.lane, placement.width, placement.height);

  text.reset_history();

  // In single precision throughout: the pixel rows follow from the window coordinates the
  // drawing side uses, rounding included.
  const auto height = static_cast<float>(placement.height);
  // Both edges are stored before the rows are laid out, because `layout_rows_under_summary` turns
  // them back into pixels.
  top_y = common::gl_y(placement.top_px, height);
  bottom_y = common::gl_y(placement.bottom_px, height);
  layout_rows_under_summary(placement.height);

  text.selection.reset();
  const std::uint64_t last = text.lines.size() - 1;
  const codetext::Position end{codetext::char_count(text.lines[last]), last};
  if (end != text.cursor) {
    text.cursor = end;
    text.scroll_to_cursor(end);
  }
  text.scroll_to_cursor(text.cursor);
}

bool CodeEntry::compile(Pacing pacing) {
  unpaced = pacing == Pacing::unpaced;
  // An unpaced run skips the stack analysis, so notes left by an earlier run would otherwise stay
  // beside the lines with nothing to refresh them.
  if (unpaced) {
    call_note.reset();
    set_annotations({});
  }
  text.selection.reset();
  // `step_run` polls the controller only while this is clear; `reset_run` sets it again.
  halted = false;
  run_ended = false;

  const std::string source = codetext::join_lines(*text.lines);
  auto program = kestrel::parse_program(source);
  if (!program) {
    // A text loaded longer than the language reads is not read at all; the player is told so in
    // the interface's words, where the text stops fitting.
    if (source.size() > kestrel::k_max_source_bytes) {
      program.error().message = program_too_long_text();
    }
    const kestrel::SourceSpan& span = program.error().span;
    // A parse error may sit on the line after the last one (an unfinished block at the end);
    // the caret stays within the text.
    const std::uint64_t line =
        std::min<std::uint64_t>(one_based_to_index(span.end_line), text.lines.size() - 1);
    text.cursor = {one_based_to_index(span.end_column), line};
    reveal(text.cursor);
    // Ties the error to this exact text: `step_run` drops it once the text's hash differs.
    code_hash = text_hash(*text.lines);
    phase.reset();
    error = std::make_shared<const CodeError>(
        CodeError{code_hash, text.cursor, std::move(program.error()), {}});
    return false;
  }
  phase.reset();
  error.reset();
  // Phase ids start again at 0 in every run: a call id of the last run must not hide one of
  // this run.
  last_call_phase.reset();
  compute->start_run(std::move(*program));
  return true;
}

void CodeEntry::set_rate(std::uint8_t new_rate) {
  if (new_rate >= k_execution_pauses.size()) {
    platform::fatal(fmt::format("Execution rate {} out of range", new_rate));
  }
  if (new_rate == rate) return;
  const std::uint8_t old = rate;
  rate = new_rate;
  // During an unpaced run the new rate is only stored. The pause stays that of the fastest rate
  // until `unpaced` is cleared, and the next `step_run` then applies the stored rate.
  const kestrel::PauseDuration pause = k_execution_pauses[effective_rate()];
  if (pause != compute->pause()) compute->set_pause(pause);
  // The early return above guarantees that the new rate is not the paused one, so the phase held
  // by hand can go on.
  if (old == k_paused_rate) compute->unpause_phase();
}

CodeEntryEvents CodeEntry::step_run(RunPoll poll) {
  CodeEntryEvents events;
  // `compile` and `reset_run` change `unpaced` without touching the controller's pause, so the two
  // are brought into line on each turn.
  const kestrel::PauseDuration pause = k_execution_pauses[effective_rate()];
  if (pause != compute->pause()) compute->set_pause(pause);

  // Errors, annotations and locations refer to positions in the text that was hashed, so they are
  // dropped when it changes. While a phase is shown they are left alone, and an edit is handled
  // through `edited` instead.
  if (!phase && (error || !text.annotations->empty() || call_note || !locations->empty()) &&
      text_hash(*text.lines) != code_hash) {
    error.reset();
    call_note.reset();
    set_annotations({});
    if (!locations->empty()) locations = no_locations();
  }

  // This comes before the poll because `reset_run` sets `halted`, which keeps the cancelled run
  // from being polled in the same turn. It also comes before the notices, since the reset clears
  // `error` and would wipe them.
  if (edited) {
    edited = false;
    reset_run();
    events.raise({CodeEntryEvent::Reset{}});
  }

  if (text.refused_too_long) {
    text.refused_too_long = false;
    show_notice(program_too_long_text());
  }
  if (text.clipboard_unreadable) {
    text.clipboard_unreadable = false;
    show_notice(in_interface_language(k_clipboard_unreadable));
  }

  if (!poll.frozen && poll.advance && !halted) {
    if (compute->poll_run()) {
      take_run_news(events);
    } else {
      // A phase that arrived within the analysis interval of the last one is analysed once the
      // interval has passed, even when the run sends nothing more (a paused run).
      analyse_if_due();
    }
  }

  for (SummaryItem& item : api_summary.items) {
    // The click is cleared even when it leads to nothing, so one made during a run or a pending
    // start does not take effect later.
    if (!std::exchange(item.clicked, false)) continue;
    // The reference finds a function's section by its name, the code span before its "(".
    const std::optional<std::string_view> name = markup::piece_name(item.text);
    if (!phase && !poll.frozen && name && !name->empty()) {
      events.raise({CodeEntryEvent::FunctionClicked{std::string(*name)}});
    }
  }
  return events;
}

void CodeEntry::take_run_news(CodeEntryEvents& events) {
  kestrel::RunController& controller = *compute;
  // The last phase is kept aside because `take_result` needs its call stack for a runtime error,
  // when the controller may have no current phase any more.
  std::optional<PhaseView> old_view = std::move(phase);
  phase.reset();
  if (!controller.cancelled() && controller.current_phase()) {
    phase = PhaseView::of(*controller.current_phase());
  }

  // Runs after the phase is set, since `take_call` treats a call without a phase as fatal.
  if (!controller.cancelled() && controller.pending_call()) {
    take_call(*controller.pending_call(), events);
  }

  analyse_if_due();

  if (!controller.result()) {
    // The flag is set by `take_call` in this same pass, so the view scrolls once to where the
    // program paused and the player can scroll away afterwards.
    if (std::exchange(pause_hit, false) && phase) {
      text.scroll_to_cursor(span_start(phase->span));
    }
    return;
  }
  take_result(*controller.result(), old_view, events);
}

void CodeEntry::take_call(const kestrel::ExternalCall& call, CodeEntryEvents& events) {
  if (!phase) platform::fatal("An external call arrived while no phase is known");
  // A pending call can be seen again on later polls; its phase id keeps it from being counted and
  // raised twice.
  if (last_call_phase == phase->phase_id) return;
  if (!call.id.is(kestrel::Token::Id)) {
    platform::fatal(fmt::format("External call to a non-identifier: {}", call.id));
  }
  // The editor answers this call itself with the number 0, so no Call event is raised. The rate
  // changes before the answer, so the run already meets the paused rate when it goes on. An
  // unpaced run gets the same answer without pausing.
  if (answered_by_editor(call)) {
    if (!unpaced) {
      set_rate(k_paused_rate);
      pause_hit = true;
      events.raise({CodeEntryEvent::Paused{}});
    }
    compute->answer_external_call({kestrel::ExternalCallAnswer::Number{0, world::k_flag_number}});
  } else {
    const auto api = robo_api::api_by_signature(call);
    if (!api) platform::fatal(fmt::format("Unknown Api signature `{}`", call.id.id_text().view()));
    ++api_calls[*api];
    events.raise({CodeEntryEvent::Call{phase->phase_id, call}});
  }
  last_call_phase = phase->phase_id;
}

void CodeEntry::analyse_if_due() {
  if (!phase) return;
  const auto now = clock_();
  // A phase is skipped if it was already analysed or if it came too soon after the last analysis.
  // A skipped phase is not recorded, so a later poll can still take it up.
  if (last_analysis && (last_analysis->first == phase->phase_id ||
                        now - last_analysis->second <= k_analysis_interval)) {
    return;
  }
  if (!unpaced) {
    // A note that no longer fits the phase must go before the analysis, which takes the note as
    // input.
    if (call_note && !call_note->still_valid(*phase)) call_note.reset();
    StackAnalysis analysis = analyse_stack(*phase, call_note);
    set_annotations(std::move(analysis.annotations));
    locations = std::make_shared<const LocationMap>(std::move(analysis.locations));
    location_names = std::make_shared<const OrderedNames>(std::move(analysis.location_names));
  } else if (is_robot) {
    const kestrel::RunController& controller = *compute;
    const std::uint64_t banked = run_counts.total();
    // Cancels a run whose total exceeds the banked total times the factor. The product saturates,
    // so a huge banked total raises the limit to the maximum instead of wrapping to a small one.
    if (!controller.run_counts().empty() && !controller.cancelled() &&
        controller.run_counts().total() > saturating_mul(k_dark_run_limit_factor, banked)) {
      compute->cancel_run();
    }
  }
  last_analysis = {{phase->phase_id, now}};
}

void CodeEntry::take_result(const kestrel::RunResult& result,
                            const std::optional<PhaseView>& old_view, CodeEntryEvents& events) {
  finished_at = platform::seconds_since_start();
  run_ended = true;
  code_hash = text_hash(*text.lines);
  // An error already shown is kept unless it is the very notice object `show_notice` installed,
  // which gives way to the run's outcome.
  if (!error || error == notice_) {
    error.reset();
    std::optional<kestrel::LangError> shown;
    if (!result) {
      shown = result.error();
    } else if (unpaced && is_robot) {
      shown = kestrel::LangError{std::string(k_dark_stop_message),
                                 {1, 1, static_cast<std::uint64_t>(text.lines.size()) + 1, 1},
                                 kestrel::ErrorStage::Interpreter};
    }
    if (shown) {
      // Copied out first, because `shown` is moved into the error before the span is used to
      // scroll.
      const kestrel::SourceSpan span = shown->span;
      error = std::make_shared<const CodeError>(
          CodeError{code_hash, text.cursor, std::move(*shown),
                    old_view ? old_view->call_stack : std::vector<kestrel::SourceSpan>{}});
      reveal(span_start(span));
    }
  }
  events.raise({CodeEntryEvent::Finished{error != nullptr}});
}

// Leaves the text's rows where they are; `place_summary` is the one that also moves them.
void CodeEntry::layout_summary(const style::YamlValue& document, float edge, float top_px,
                               std::uint32_t width, std::uint32_t height, float ui_scale,
                               const std::optional<SummaryLane>& lane) {
  api_summary.right_edge = edge;
  api_summary.top_px = top_px;
  // The sizes first, without a lane: a lane is kept by the padding they give.
  summary_block->place(edge, top_px);
  summary_block->apply_style(summary_style_values(document), edge, top_px, width, height, ui_scale);
  if (!lane && held_lanes.empty()) {
    held_bottom_px_ = 0.0F;
    return update_api_summary(*summary_block, api_summary);
  }
  lay_out_summary_in_lanes(lane, width, height);
}

void CodeEntry::place_summary(const std::optional<SummaryLane>& lane, std::uint32_t width,
                              std::uint32_t height) {
  lay_out_summary_in_lanes(lane, width, height);
  layout_rows_under_summary(height);
}

// The held lanes are tried first and the actual lane last, because the block keeps the layout made
// last and `update_api_summary` reads its measurements from that.
void CodeEntry::lay_out_summary_in_lanes(const std::optional<SummaryLane>& lane,
                                         std::uint32_t width, std::uint32_t height) {
  held_bottom_px_ = 0.0F;
  for (const SummaryLane& held : held_lanes) {
    place_block(*summary_block, api_summary.right_edge, api_summary.top_px, held, width);
    summary_block->layout(width, height);
    if (const auto bottom = summary_block->height()) {
      held_bottom_px_ = std::max(held_bottom_px_, static_cast<float>(*bottom));
    }
  }
  place_block(*summary_block, api_summary.right_edge, api_summary.top_px, lane, width);
  summary_block->layout(width, height);
  update_api_summary(*summary_block, api_summary);
}

std::optional<float> CodeEntry::rows_top_px() const {
  if (!api_summary.bottom_px) return std::nullopt;
  // If held lanes bring the summary down to 180 and 220 and the current layout ends at 150, the
  // rows start at 220 and stay there when the lane changes.
  return std::max(*api_summary.bottom_px, held_bottom_px_);
}

void CodeEntry::layout_rows_under_summary(std::uint32_t height) {
  const std::uint32_t text_top =
      ceil_pixels(rows_top_px().value_or(common::pixel_y(top_y, height)));
  const std::uint32_t bottom_edge = ceil_pixels(common::pixel_y(bottom_y, height));
  // The second argument is the space left below the entry: a bottom edge of 701 in a window of 720
  // leaves 19. The comparison keeps the unsigned subtraction from wrapping.
  text.layout_rows(text_top, height > bottom_edge ? height - bottom_edge : 0, height);
}

void CodeEntry::reset_run() {
  phase.reset();
  error.reset();
  api_calls.clear();
  run_counts = SpanCounts{};
  compute->cancel_run();
  // Keeps `step_run` from taking anything the cancelled run still reports, until `compile` clears
  // it.
  halted = true;
  run_ended = false;
  last_call_phase.reset();
  last_analysis.reset();
  set_annotations({});
  locations = no_locations();
  location_names = no_location_names();
  call_note.reset();
  unpaced = false;
  pause_hit = false;
}

void CodeEntry::bank_run_counts() {
  compute->cancel_run();
  // The qualifier is needed because this method hides the free function of the same name.
  codeinput::bank_run_counts(run_counts, compute->settled_counts(), *text.lines);
  // With no phase, `display_copy` does not add the controller's live counts on top of those just
  // banked.
  phase.reset();
}

CodeEntryView CodeEntry::display_copy() const {
  CodeEntryView view;
  static_cast<CodeEntryState&>(view) = *this;
  view.text = text.display_copy();
  // Live counts go into the copy alone, so publishing repeatedly never adds them to the entry's
  // banked counts.
  if (phase) codeinput::bank_run_counts(view.run_counts, compute->run_counts(), *text.lines);
  return view;
}

template <typename Edit>
void CodeEntry::track(bool locked, Edit&& edit) {
  if (!locked) {
    std::forward<Edit>(edit)();
    return;
  }
  // Comparing hashes means that moving the caret, or an edit that leaves the text as it was, does
  // not reset the run. Without a lock neither hash is computed.
  const std::uint64_t before = text_hash(*text.lines);
  std::forward<Edit>(edit)();
  if (text_hash(*text.lines) != before) edited = true;
}

void CodeEntry::key_pressed_tracked(compute::common::VirtualKey key,
                                    compute::common::Modifiers modifiers,
                                    compute::common::Clipboard& clipboard, bool locked) {
  track(locked, [&] { text.key_pressed(key, modifiers, clipboard); });
}

void CodeEntry::char_typed_tracked(char32_t c, TypingContext context) {
  track(context.locked, [&] { text.char_typed(c, context.autocomplete); });
}

void CodeEntry::deliver_paste_tracked(bool locked) {
  track(locked, [&] { (void)text.deliver_paste(); });
}

void CodeEntry::note_call_result(world::CallLabel label, std::int32_t value, NumberKind kind) {
  const auto drop = [this] { call_note.reset(); };
  if (unpaced || !phase) return drop();
  const std::uint64_t index = one_based_to_index(phase->span.start_line);
  if (phase->span.start_line == 0 || index >= text.lines.size()) return drop();
  const std::string_view line = text.lines[index];
  // A blank line finds no such character, and the limit then gives an empty view instead of an
  // out-of-range start.
  const std::string_view trimmed =
      line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
  // `var x = f(a)` gets no note, while `var x = f(g(a))` does, because it holds two closing
  // brackets.
  if (trimmed.starts_with("var") && trimmed.ends_with(")") &&
      std::ranges::count(trimmed, ')') == 1) {
    return drop();
  }
  call_note = CallNote{
      phase->span, std::move(label), phase->call_stack.size(), phase->scope_count(), value, kind};
  // `analyse_if_due` skips a phase it has already analysed, so the annotations are rebuilt here or
  // the value would not show during this phase.
  if (last_analysis && last_analysis->first == phase->phase_id) {
    set_annotations(analyse_stack(*phase, call_note).annotations);
  }
}

void CodeEntry::set_annotations(codetext::LineAnnotations annotations) {
  // Leaves the shared object in place when there is nothing to show before or after.
  if (annotations.empty() && text.annotations->empty()) return;
  text.annotations =
      annotations.empty()
          ? codetext::no_annotations()
          : std::make_shared<const codetext::LineAnnotations>(std::move(annotations));
}

void CodeEntry::show_notice(std::string notice) {
  const codetext::Position at = text.cursor;
  // The hash of the current text keeps the notice up until the text changes, or until a run's end
  // or a reset removes it.
  code_hash = text_hash(*text.lines);
  error = std::make_shared<const CodeError>(
      CodeError{code_hash,
                at,
                kestrel::LangError{std::move(notice),
                                   {at.line + 1, at.col + 1, at.line + 1, at.col + 2},
                                   kestrel::ErrorStage::Lexer},
                {}});
  notice_ = error;
}

void CodeEntry::reveal(codetext::Position position) {
  text.scroll_to_cursor(position);
  // Done second so that the rows below come into view after the position itself; near the end of
  // the text this line number can lie past the last line.
  text.scroll_to_cursor({position.col, position.line + k_error_context_rows});
}

}  // namespace tessarine::compute::codeinput
