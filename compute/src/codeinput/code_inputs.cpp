// The editor panel: construction, the drawing copy, layout, level load and the start, reset and
// banking of all runs. Compute thread; the start of runs compiles on the worker pool.
#include "codeinput/code_inputs.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "codetext/text_columns.hpp"
#include "style/button_style.hpp"
#include "style/yaml_value.hpp"
#include "tessarine_compute/codetext/shared_lines.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_common/saturating_cast.hpp"
#include "tessarine_compute_font/fonts.hpp"

namespace tessarine::compute::codeinput {
namespace {

using robo_api::CodeableKind;

// Style defaults of the panel's edge for a document that lacks the keys.
constexpr double k_default_max_abs_width = 0.5;
// Counted in entry font sizes rather than pixels; layout turns it into a share of the window's
// width.
constexpr double k_default_max_font_size_width = 50.0;
constexpr double k_default_entry_font_size = 0.15;

// The scrollbar strip: a few pixels at full HD, growing with the window and the UI scale.
constexpr double k_scrollbar_base_px = 3.0;
constexpr double k_scrollbar_reference_width = 1920.0;
// Added after scaling and rounding, so this margin stays the same at every window size.
constexpr double k_scrollbar_margin_px = 4.0;

constexpr CodeableKind k_all_kinds[] = {CodeableKind::Robot, CodeableKind::Probe};

// Rounds up, so a position that falls inside a pixel starts at the next whole one. The cast
// saturates because a plain conversion of an out-of-range double is undefined.
std::uint32_t ceil_px(double px) {
  return compute::common::saturating_cast<std::uint32_t>(std::ceil(px));
}

// A button's side in pixels: round(style size × shorter window side).
double side_px(const common::ButtonStyle& style, double m) {
  return std::round(style.size * m);
}

// Drops hover, click and press state so that input from before a reset cannot act on the new
// state.
void forget_pointer(common::Button& button) {
  button.hover.reset();
  button.clicked.reset();
  button.active = false;
}

}  // namespace

CodeInputs::CodeInputs(EditClockSource clock, CodeInputsFonts fonts)
    : spare_entries(SpareEntries{}),
      pending_calls(PendingCalls{}),
      clock_(std::move(clock)),
      code_font_(fonts.code) {
  branch_select = fonts.labels ? BranchSelect(std::move(fonts.labels)) : BranchSelect();
  // Uses the member, not the parameter, because clock has already been moved from.
  make_spare_entries(k_all_kinds, *spare_entries, clock_);
}

// Gives each listed kind a fresh entry and replaces a spare of the same kind. load_level can only
// serve kinds that are present here.
void CodeInputs::make_spare_entries(std::span<const CodeableKind> kinds, SpareEntries& spares,
                                    const EditClockSource& clock) {
  for (const CodeableKind kind : kinds) {
    CodeEntry entry(clock);
    entry.is_robot = kind == CodeableKind::Robot;
    spares.insert_or_assign(kind, std::move(entry));
  }
}

CodeInputsView CodeInputs::display_copy() const {
  // Copies only the state base of this object and leaves the view's entries empty. They are then
  // filled from each entry's own display copy, so the view does not refer back to the live
  // entries.
  CodeInputsView view{static_cast<const CodeInputsState&>(*this), {}};
  for (const auto& [kind, entry] : entries) view.entries.emplace(kind, entry.display_copy());
  return view;
}

bool CodeInputs::any_run() const {
  return std::ranges::any_of(entries,
                             [](const auto& item) { return item.second.phase.has_value(); });
}

// Typing is blocked while any unit has a phase, while a start is on its way and once the level is
// solved.
bool CodeInputs::edits_locked(bool start_pending, bool level_solved) const {
  return any_run() || start_pending || level_solved;
}

world::CodeMap CodeInputs::live_code() const {
  world::CodeMap code;
  for (const auto& [kind, entry] : entries) code.emplace(kind, entry.text.lines.share());
  return code;
}

// Checks only the kinds named in code: other entries are ignored and an empty map matches any
// panel. A kind without an entry makes the answer false.
bool CodeInputs::shows_code(const world::CodeMap& code) const {
  return std::ranges::all_of(code, [&](const auto& item) {
    const auto entry = entries.find(item.first);
    return entry != entries.end() && codetext::same_lines(entry->second.text.lines, item.second);
  });
}

// --- Layout ---------------------------------------------------------------------------------

double CodeInputs::toolbar_px(std::uint32_t width, std::uint32_t height) const {
  // The taller of the two button rows, with padding above and below. A 54 px side with a size_vpad
  // of 0.25 gives 54 * 1.5 = 81 px.
  const double m = std::min(width, height);
  const double x = side_px(rate_switch.style, m);
  const double y = side_px(menu_button_style, m);
  return std::ceil(std::max(x * (1.0 + 2.0 * rate_switch.style.size_vpad),
                            y * (1.0 + 2.0 * menu_button_style.size_vpad)));
}

void CodeInputs::layout(const style::YamlValue& document, std::uint32_t width, std::uint32_t height,
                        float ui_scale, const common::ButtonStyle& menu_button) {
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  const float m = std::min(w, h);
  const style::YamlValue& section = document["code_input"];

  // Without a numeric width in the document, panel_edge keeps its former value.
  if (const auto share = section["width"].number()) {
    const double max_abs = section["max_abs_width"].number().value_or(k_default_max_abs_width);
    const double max_chars =
        section["max_font_size_width"].number().value_or(k_default_max_font_size_width);
    const double font_size =
        section["entry"]["font_size"].number().value_or(k_default_entry_font_size);
    // The smallest of three limits wins. At 1920 by 1080 with the defaults and a UI scale of 1,
    // the font limit is 50 * 1080 * 0.15 / 1920, about 4.2, so the 0.5 cap or a smaller share
    // decides.
    panel_edge = static_cast<float>(
        std::min(max_abs, std::min(max_chars * m * font_size * ui_scale / w, *share * ui_scale)));
  }
  style::read_button_style(button_style, section["button"], ui_scale);
  style::read_speed_switch(rate_switch, document, ui_scale);
  menu_button_style = menu_button;

  const float s = std::round(menu_button.size * m);
  const float bw = menu_button.aspect * 2.0F * s / w;
  const float bh = 2.0F * s / h;
  const float hp = menu_button.size_hpad * bw;
  const float vp = menu_button.size_vpad * bh;
  // Rectangles run left, top, right, bottom in GL units with y upwards. The offset leaves one
  // button width and three paddings free at the window's left edge.
  reference_button.rect = {-1.0F + 3.0F * hp + bw, 1.0F - vp, -1.0F + 3.0F * hp + 2.0F * bw,
                           1.0F - vp - bh};
  const float r = reference_button.rect.right;
  archive_button.rect = {r + hp, 1.0F - vp, r + hp + bw, 1.0F - vp - bh};

  layout_run_buttons(width, height);
  // Comes after layout_run_buttons, which lays out the rate switch; the switch's icon is the
  // selector's right limit.
  branch_select.layout(document, width, height, menu_button, archive_button.rect.right,
                       rate_switch.icon.left, ui_scale);

  // The level's entries share the height below the toolbar, as a level load gives it them;
  // only a panel without a level lays out its spare entries.
  SpareEntries& spares = *spare_entries;
  std::vector<CodeEntry*> placed;
  for (auto& [kind, entry] : entries) placed.push_back(&entry);
  if (placed.empty()) {
    for (auto& [kind, entry] : spares) placed.push_back(&entry);
  }
  if (placed.empty()) return;

  const double z = toolbar_px(width, height);
  // Rounded up so that the slots leave no gap at the bottom. With 999 px for two entries each gets
  // 500, and the 1 px excess is cut off below by the clamp to the window height.
  const double slot = std::ceil((h - z) / static_cast<double>(placed.size()));
  // At 3840 px and a UI scale of 1 this is 6 + 4 = 10 px; at 1280 px the strip would round to 2,
  // so the minimum of 3 applies and the total is 7.
  const float scrollbar = static_cast<float>(
      std::max(std::round(k_scrollbar_base_px * ui_scale * w / k_scrollbar_reference_width),
               k_scrollbar_base_px) +
      k_scrollbar_margin_px);
  double top = z;
  for (CodeEntry* entry : placed) {
    entry->right_edge = panel_edge;
    entry->top_y = static_cast<float>(common::gl_y(top, h));
    entry->bottom_y = static_cast<float>(common::gl_y(std::min<double>(h, top + slot), h));

    const std::uint32_t top_px = ceil_px(common::pixel_y(double{entry->top_y}, h));
    // The bar's buttons lie over the top entry's summary only.
    const bool top_entry = entry == placed.front();
    // Entries below the top one get an empty list, so lanes left from an earlier place at the top
    // are cleared.
    entry->held_lanes = top_entry ? held_summary_lanes : std::vector<SummaryLane>{};
    entry->layout_summary(document, panel_edge, static_cast<float>(top_px), width, height, ui_scale,
                          top_entry ? summary_lane : std::nullopt);
    // Read after layout_summary, which places the rows. Text starts below a summary that has items
    // and a known row top, and otherwise at the top of the slot.
    const std::optional<float> rows_top = entry->rows_top_px();
    const bool summary_shown = !entry->api_summary.items.empty() && rows_top;
    const std::uint32_t text_top = summary_shown ? ceil_px(*rows_top) : top_px;
    const std::uint32_t bottom_px = ceil_px(common::pixel_y(double{entry->bottom_y}, h));

    if (code_font_ != nullptr) {
      entry->text.layout(document, panel_edge, width, height, ui_scale, *code_font_);
    } else {
      entry->text.layout(document, panel_edge, width, height, ui_scale);
    }
    // The second argument is the distance from the window's bottom. Both values are unsigned, so
    // the comparison prevents a wrap to a huge number when rounding puts bottom_px past the
    // height.
    entry->text.layout_rows(text_top, height > bottom_px ? height - bottom_px : 0, height);
    entry->scrollbar_px = scrollbar;
    top += slot;
  }
}

// The lane is stored even when there is no entry or no window size yet; the next layout or level
// load then applies it. Otherwise only the top entry is placed again.
void CodeInputs::set_summary_lane(const std::optional<SummaryLane>& lane, std::uint32_t width,
                                  std::uint32_t height) {
  if (lane == summary_lane) return;
  summary_lane = lane;
  if (entries.empty() || width == 0 || height == 0) return;
  entries.begin()->second.place_summary(lane, width, height);
}

void CodeInputs::hold_summary_lanes(std::vector<SummaryLane> lanes, std::uint32_t width,
                                    std::uint32_t height) {
  if (lanes == held_summary_lanes) return;
  held_summary_lanes = std::move(lanes);
  if (entries.empty() || width == 0 || height == 0) return;
  CodeEntry& top = entries.begin()->second;
  // Set before place_summary, which receives only the free lane as an argument and has to find the
  // held ones on the entry.
  top.held_lanes = held_summary_lanes;
  top.place_summary(summary_lane, width, height);
}

void CodeInputs::layout_run_buttons(std::uint32_t width, std::uint32_t height) {
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  const float s = std::round(std::min(w, h) * button_style.size);
  const float bw = button_style.aspect * 2.0F * s / w;
  const float bh = 2.0F * s / h;
  const float hp = button_style.size_hpad * bw;
  const float vp = button_style.size_vpad * bh;
  // panel_edge is a share of the window width and e is the same edge in GL units: 0.5 becomes 0,
  // the middle. The buttons are placed leftwards from it.
  const float e = 2.0F * panel_edge - 1.0F;

  run_button.rect = {e - hp - bw, -1.0F + vp + bh, e - hp, -1.0F + vp};
  const float l = run_button.rect.left;
  step_button.rect = {l - hp - bw, -1.0F + vp + bh, l - hp, -1.0F + vp};

  const SpareEntries& spares = *spare_entries;
  // The first-step button sits just above the lower edge of the first of two or more entries. With
  // fewer, the first spare entry supplies the edge, and without either the button keeps its old
  // rectangle.
  std::optional<float> b;
  if (entries.size() >= 2) {
    b = entries.begin()->second.bottom_y;
  } else if (!spares.empty()) {
    b = spares.begin()->second.bottom_y;
  }
  if (b) {
    first_step_button.rect = {run_button.rect.left, *b + vp + bh, run_button.rect.right, *b + vp};
  }
  rate_switch.layout(e, 1.0F, width, height);
}

// --- Levels and runs ----------------------------------------------------------------------

std::optional<world::CodeMap> last_level_code(std::span<const progress::LevelProgress> records,
                                              const progress::LevelProgress& level) {
  // Looks for the level by id, then walks back to the nearest earlier record that holds code. An
  // unknown level or a run of blank records gives nullopt.
  const auto found = std::ranges::find_if(
      records, [&](const progress::LevelProgress& record) { return record.id == level.id; });
  if (found == records.end()) return std::nullopt;
  // Text made only of white space does not count as code, so such a level is passed over in favour
  // of an earlier one.
  const auto holds_code = [](const progress::LevelProgress& record) {
    return std::ranges::any_of(record.solutions, [](const auto& item) {
      return item.second && std::ranges::any_of(*item.second, [](const std::string& line) {
               return !codetext::trim_white_space(line).empty();
             });
    });
  };
  // The iterator steps back before it is read, so the level's own record is not considered and the
  // loop ends cleanly at the first one.
  for (auto earlier = found; earlier != records.begin();) {
    --earlier;
    if (holds_code(*earlier)) return earlier->solutions;
  }
  return std::nullopt;
}

void CodeInputs::load_level(std::span<const progress::LevelProgress> records,
                            const progress::LevelProgress& level, const LevelsLookup& levels,
                            const FunctionLists& functions,
                            const std::optional<world::BestScores>& best, std::uint32_t width,
                            std::uint32_t height, translation::Language language) {
  rate = k_fastest_rate;
  SpareEntries& spares = *spare_entries;
  // The old entries return to the spares before any are taken out, because the new level usually
  // needs the same kinds. Their runs are reset first, so no entry is put away with a run in
  // progress.
  for (auto& [kind, entry] : entries) {
    entry.reset_run();
    spares.insert_or_assign(kind, std::move(entry));
  }
  entries.clear();
  for (const auto& [kind, list] : functions) {
    // extract takes the entry out of the spares, so an entry is either in use or spare. A kind
    // that is not there stops the program.
    auto spare = spares.extract(kind);
    if (spare.empty()) platform::fatal("A code entry kind is missing from the spare entries");
    entries.emplace(kind, std::move(spare.mapped()));
  }
  focus.reset();
  if (!entries.empty()) focus = entries.begin()->first;

  // The same division of the height as in layout, but handed to the entries in pixels. toolbar_px
  // relies on the button styles that layout has read.
  const double z = toolbar_px(width, height);
  const double slot =
      entries.empty()
          ? 0.0
          : std::ceil((static_cast<double>(height) - z) / static_cast<double>(entries.size()));
  double top = z;
  for (auto& [kind, entry] : entries) {
    // A kind with no saved solution, or with a null one, starts with empty text.
    const auto saved = level.solutions.find(kind);
    codetext::SharedLines lines = saved != level.solutions.end() && saved->second
                                      ? codetext::SharedLines(saved->second)
                                      : codetext::SharedLines();
    // Always found, since the entries were created from this same map just above.
    const auto list = functions.find(kind);
    const EntryPlacement placement{
        panel_edge,
        static_cast<float>(top),
        static_cast<float>(std::min<double>(height, top + slot)),
        width,
        height,
        language,
        &entry == &entries.begin()->second ? summary_lane : std::nullopt,
        &entry == &entries.begin()->second ? held_summary_lanes : std::vector<SummaryLane>{}};
    entry.load(std::move(lines), levels, list->second, placement);
    top += slot;
  }

  // Must follow the loading of the entries: live_code reads their text, and the selector compares
  // it with the branches to find the current one.
  branch_select.load_level(best, last_level_code(records, level), level, live_code());
  reset_runs();
  // Last, because the first-step button is placed from the first entry's bottom edge.
  layout_run_buttons(width, height);
}

void CodeInputs::reset_runs() {
  for (common::Button* button :
       {&run_button, &step_button, &rate_switch.slower, &rate_switch.faster}) {
    forget_pointer(*button);
  }
  for (auto& [kind, entry] : entries) entry.reset_run();
  *pending_calls = PendingCalls();
  step_over_origin.reset();
}

// Either all units start or none does; false means that every run that had started was reset
// again. The pending calls are set up for the whole group before any unit compiles.
bool CodeInputs::start_all_runs(Pacing pacing) {
  std::vector<CodeableKind> kinds;
  std::vector<CodeEntry*> units;
  for (auto& [kind, entry] : entries) {
    kinds.push_back(kind);
    units.push_back(&entry);
  }
  *pending_calls = PendingCalls::for_units(kinds);

  // Each unit's outcome is written by the one task that compiles it and read after the join.
  enum class Outcome : std::uint8_t { NotCompiled, Started, Failed };
  std::vector<Outcome> outcomes(units.size(), Outcome::NotCompiled);
  std::atomic<bool> failed{false};
  // The pool hands tasks over and joins them inside its own code, which the thread checker does
  // not see; this release/acquire pair states both edges where it can see them.
  std::atomic<std::size_t> tasks_done{0};
  tasks_done.store(0, std::memory_order_release);
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, units.size(), 1),
      [&](const tbb::blocked_range<std::size_t>& piece) {
        (void)tasks_done.load(std::memory_order_acquire);
        // A grain size of 1 with the simple partitioner splits the range down to single units, so
        // each can compile on its own worker.
        for (std::size_t i = piece.begin(); i != piece.end(); ++i) {
          // Relaxed order is enough, as the flag only saves work: a task that misses it compiles
          // one unit more, and the cleanup after the join resets that unit too.
          if (failed.load(std::memory_order_relaxed)) break;
          if (units[i]->compile(pacing)) {
            outcomes[i] = Outcome::Started;
          } else {
            outcomes[i] = Outcome::Failed;
            failed.store(true, std::memory_order_relaxed);
          }
        }
        tasks_done.fetch_add(1, std::memory_order_release);
      },
      tbb::simple_partitioner());
  (void)tasks_done.load(std::memory_order_acquire);

  if (!failed.load()) return true;
  // The runs that did start would wait for ever on a barrier the failed unit never joins.
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Only started units are reset; a failed one stays as compile left it.
    if (outcomes[i] == Outcome::Started) units[i]->reset_run();
  }
  *pending_calls = PendingCalls();
  return false;
}

void CodeInputs::each_entry_finish() {
  for (auto& [kind, entry] : entries) entry.bank_run_counts();
}

void CodeInputs::load_code(std::optional<Branch> branch, const world::CodeMap& code) {
  // Must come before the text is replaced, because switch_to stores the live code in the outgoing
  // user branch. The new lines are set even if the branch turns out to be the same.
  branch_select.switch_to(std::move(branch), live_code());
  for (const auto& [kind, lines] : code) {
    const auto entry = entries.find(kind);
    // Kinds that are not part of this level are skipped, and entries that the code does not
    // mention keep their text.
    if (entry == entries.end()) continue;
    TextEntry& text = entry->second.text;
    text.set_lines(codetext::SharedLines(lines));
    // A selection made in the old code means nothing in the new one; the next key would
    // replace text the player never chose.
    text.selection.reset();
  }
}

void CodeInputs::on_level_complete(const std::optional<world::BestScores>& best) {
  // Passes the code now in the editor, so that if no branch is current, a best that holds this
  // very code becomes current.
  branch_select.refresh_best(best, live_code());
}

}  // namespace tessarine::compute::codeinput
