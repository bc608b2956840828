// The branch selector: branches and their equality, the list built for a level and kept across
// completions, labels and geometry, and the per-turn update with naming. Compute thread; label
// functions also serve the render side's copy.
#include "tessarine_compute/codeinput/branch_select.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "codetext/text_columns.hpp"
#include "platform/clock.hpp"
#include "style/yaml_value.hpp"
#include "tessarine_compute/progress/default_code.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_common/saturating_cast.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_translation/language.hpp"

namespace tessarine::compute::codeinput {
namespace {

// Icons of the icon font: circling arrows for starting code, a star for best scores.
constexpr std::string_view k_builtin_icon = "\uF021";
constexpr std::string_view k_best_icon = "\uF005";
constexpr std::string_view k_label_gap = " ";
// Shown by the closed bar when no branch is current, and also when the current one is a built-in,
// which bar_label does not name.
constexpr std::string_view k_no_branch_label = "...";
constexpr std::string_view k_replace_question = "Replace current?";
constexpr std::string_view k_no_badge = "hmmm";

// Longest branch name the field takes.
constexpr std::size_t k_max_name_chars = 20;

constexpr font::Rgba k_label_colour{0.0F, 0.0F, 0.0F, 1.0F};

// One static empty map that lives as long as the program, so Branch::code can hand out a reference
// even when a branch holds no map.
const world::CodeMap& no_code() {
  static const world::CodeMap empty;
  return empty;
}

// The language is looked up at call time, so a label built after a language change comes out in
// the new language.
std::string_view translated(std::string_view english) {
  return translation::with_current_language(
      [english](std::string_view language) { return translation::translate(language, english); });
}

font::TextRun run(std::string_view text, float scale, font::FontId font) {
  return {text, {scale, scale}, font, k_label_colour, 0.0F};
}

// A single left-aligned line centred vertically on y.
font::TextSection label_section(float x, float y, float width, float height) {
  font::TextSection section;
  section.position = {x, y};
  section.bounds = {width, height};
  section.layout.wrap = false;
  section.layout.horizontal = font::HorizontalAlign::Left;
  section.layout.vertical = font::VerticalAlign::Center;
  return section;
}

// A key whose value is not a number falls back too, so a style document may leave out any of these
// settings.
float style_number(const style::YamlValue& section, std::string_view key, float fallback) {
  const auto value = section[key].number();
  return value ? static_cast<float>(*value) : fallback;
}

// Two absent infos are equal; one absent and one present are not. Stats are compared as handles
// first and by content only when both exist, so two separate copies with the same figures still
// match.
bool same_info(const std::optional<world::CompletedInfo>& a,
               const std::optional<world::CompletedInfo>& b) {
  if (!a || !b) return !a && !b;
  if (!(a->completed == b->completed)) return false;  // NaN equals nothing
  if (a->stats == b->stats) return true;
  if (!a->stats || !b->stats) return false;
  return *a->stats == *b->stats;
}

world::SharedCodeMap share(const world::CodeMap& code) {
  return std::make_shared<const world::CodeMap>(code);
}

// Compares the maps by content, so live code just gathered from the editor can match a stored
// branch that shares nothing with it.
bool holds_code(const Branch& branch, const world::CodeMap& code) {
  return world::code_maps_equal(branch.code(), code);
}

}  // namespace

// --- Branches -------------------------------------------------------------------------------

const world::CodeMap& Branch::code() const {
  // Each alternative has its own code member. The lambda returns a reference, so the shared
  // pointer is not copied during the visit. A null pointer reads as the empty map.
  const world::SharedCodeMap& code = std::visit(
      [](const auto& b) -> const auto& { return b.code; }, data);
  return code ? *code : no_code();
}

// The key by which rows are looked up: the user's own name, or the untranslated label of a
// built-in. Best branches give nullopt, which equals no string, so neither a typed name nor
// remove_labelled can hit a best row.
std::optional<std::string_view> Branch::label_text() const {
  if (const auto* user = std::get_if<User>(&data)) return user->name.view();
  if (const auto* builtin = std::get_if<Builtin>(&data)) {
    return builtin->last_level ? k_last_level_code_label : k_initial_code_label;
  }
  return std::nullopt;
}

// The index check comes first because the std::get calls below throw when both sides do not hold
// the same alternative. For best branches the badges count as well as the code: the same code with
// a changed badge is a different branch.
bool operator==(const Branch& a, const Branch& b) {
  if (a.data.index() != b.data.index()) return false;
  if (const auto* best = std::get_if<Branch::Best>(&a.data)) {
    const auto& other = std::get<Branch::Best>(b.data);
    return best->time == other.time && best->solution == other.solution && best->run == other.run &&
           world::same_code(best->code, other.code);
  }
  if (const auto* user = std::get_if<Branch::User>(&a.data)) {
    const auto& other = std::get<Branch::User>(b.data);
    return user->name.view() == other.name.view() && world::same_code(user->code, other.code) &&
           same_info(user->info, other.info);
  }
  const auto& builtin = std::get<Branch::Builtin>(a.data);
  const auto& other = std::get<Branch::Builtin>(b.data);
  return builtin.last_level == other.last_level && world::same_code(builtin.code, other.code);
}

// Makes one to three rows so that no code is listed twice. If the time and solution bests share
// code and the run best differs, the result is a "time, solution" row followed by a "run" row. No
// scores give no rows.
std::vector<Branch> best_branches(const std::optional<world::BestScores>& best) {
  if (!best) return {};
  const world::SharedCodeMap& ct = best->tu.code;
  const world::SharedCodeMap& cs = best->solution.code;
  const world::SharedCodeMap& cr = best->run.code;
  // The bests one distinct code holds; the best time's code is always a branch of its own.
  struct Holds {
    bool time;
    bool solution;
    bool run;
  };
  const auto branch = [](Holds holds, const world::SharedCodeMap& code) {
    return Branch{Branch::Best{holds.time, holds.solution, holds.run, code}};
  };
  if (world::same_code(ct, cs)) {
    if (world::same_code(ct, cr)) {
      return {branch({.time = true, .solution = true, .run = true}, ct)};
    }
    return {branch({.time = true, .solution = true, .run = false}, ct),
            branch({.time = false, .solution = false, .run = true}, cr)};
  }
  // From here on the time code is known to differ from the solution code, so at most one pair can
  // still match.
  if (world::same_code(cs, cr)) {
    return {branch({.time = true, .solution = false, .run = false}, ct),
            branch({.time = false, .solution = true, .run = true}, cr)};
  }
  if (world::same_code(ct, cr)) {
    return {branch({.time = true, .solution = false, .run = true}, ct),
            branch({.time = false, .solution = true, .run = false}, cs)};
  }
  return {branch({.time = true, .solution = false, .run = false}, ct),
          branch({.time = false, .solution = true, .run = false}, cs),
          branch({.time = false, .solution = false, .run = true}, cr)};
}

// Each combination is translated as one whole phrase, not joined from single words. best_branches
// sets at least one flag on every row, so k_no_badge appears only for a Best built elsewhere
// without flags.
std::string_view badge_label(const Branch::Best& best) {
  const bool time = best.time;
  const bool solution = best.solution;
  const bool run = best.run;
  std::string_view english;
  if (time && solution && run) {
    english = "time, solution, run";
  } else if (time && solution) {
    english = "time, solution";
  } else if (time && run) {
    english = "time, run";
  } else if (time) {
    english = "time";
  } else if (solution && run) {
    english = "solution, run";
  } else if (solution) {
    english = "solution";
  } else if (run) {
    english = "run";
  } else {
    return k_no_badge;
  }
  return translated(english);
}

// --- Record ---------------------------------------------------------------------------------

BranchSelect::BranchSelect()
    : BranchSelect(std::make_unique<font::GlyphCalculator>(
          font::FontList{font::FONT_AWESOME.get(), font::OPEN_SANS_LIGHT.get(),
                         font::OPEN_SANS_LIGHT_ITALIC.get()})) {}

BranchSelect::BranchSelect(std::unique_ptr<font::TextMeasurer> text_measurer)
    : name_edited_at(platform::seconds_since_start()) {
  // A null argument leaves the member as its default initialiser made it. label_width dereferences
  // the member, so it must hold a measurer before the first relayout.
  if (text_measurer) measurer = decltype(measurer)(std::move(text_measurer));
}

// Every row gets a new button, so old rectangles and pending clicks are gone. The caller must run
// relayout afterwards to place the rows, as load_level does.
void BranchSelect::set_entries(const std::vector<Branch>& branches) {
  entries.clear();
  for (const Branch& branch : branches) entries.push_back({branch, common::Button{}});
}

// --- Geometry -------------------------------------------------------------------------------

void BranchSelect::layout(const style::YamlValue& document, std::uint32_t width,
                          std::uint32_t height, const common::ButtonStyle& menu_button,
                          float left_x, float right_x, float ui_scale) {
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  const float m = std::min(w, h);
  // s is the button side in whole pixels. Horizontal lengths become GL units by 2/w, as the window
  // spans -1 to 1: 54 px in a 1920 px window is 2 * 54 / 1920 = 0.05625.
  const float s = std::round(m * menu_button.size);
  const float button_width = menu_button.aspect * 2.0F * s / w;
  const float pad = menu_button.size_hpad * button_width;
  text_scale = ui_scale * m;

  const style::YamlValue& section = document["code_input"]["branch_select"];
  // Two units meet here. The widths are multiples of the menu button's width in GL units, while
  // the font sizes are pixels scaled by text_scale and the label paddings are multiples of the
  // label font size.
  min_width = style_number(section, "min_width", 1.0F) * button_width;
  const float toggle_width = style_number(section, "icon_width", 1.0F) * button_width;
  const float delete_width = style_number(section, "delete_icon_width", 1.0F) * button_width;
  label_font_size = style_number(section, "label_font_size", 0.01F) * text_scale;
  label_star_size = style_number(section, "label_star_size", 0.01F) * text_scale;
  top_label_hpad = style_number(section, "top_label_hpad", 0.0F) * label_font_size;
  branch_label_hpad = style_number(section, "branch_label_hpad", 0.0F) * label_font_size;

  // Kept because relayout runs again whenever the content changes, without the style document or
  // the neighbours' edges at hand.
  left_bound = left_x + pad;
  right_bound = right_x - pad;
  window_width = width;
  window_height = height;

  const float top = common::gl_y(menu_button.size_vpad * s, h);
  const float bottom = top - 2.0F * s / h;
  // These rectangles are provisional across but final in height. relayout reads the toggle and
  // delete widths back from them, then moves the bar's and the toggle's left edges; the delete
  // button stays at the right bound.
  bar.rect = {left_bound, top, right_bound, bottom};
  toggle.rect = {left_bound, top, left_bound + toggle_width, bottom};
  delete_button.rect = {right_bound - delete_width, top, right_bound, bottom};
  relayout();
}

// Takes the section by value and lifts its bounds to infinity, because the current rectangle must
// not limit the text it is about to be sized for. The result is the laid-out width in pixels,
// independent of the section's position; a layout without bounds counts as 0.
float BranchSelect::label_width(font::TextSection section) const {
  section.bounds = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  const auto laid_out = (*measurer)->lay_out(section);
  if (!laid_out->bounds) return 0.0F;
  return laid_out->bounds->right - laid_out->bounds->left;
}

// Measures rows as they would be drawn now, so a row being confirmed is measured with its
// question. Each width is rounded up to a whole pixel so that the widest label is not cut by a
// fraction.
std::uint32_t BranchSelect::widest_entry_label() const {
  std::uint32_t widest = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const float width = std::ceil(label_width(branch_label(i, entries[i])));
    widest = std::max(widest, compute::common::saturating_cast<std::uint32_t>(width));
  }
  return widest;
}

// Fits the bar and rows to their labels. The right edge stays fixed and the left edge moves. It
// must run after a change to the rows, the name, the current branch, the open state or the row
// being confirmed, since all of these alter what is measured.
void BranchSelect::relayout() {
  const auto w = static_cast<float>(window_width);
  const float toggle_width = toggle.rect.right - toggle.rect.left;
  const float delete_width = delete_button.rect.right - delete_button.rect.left;

  // Row labels count only while the list is open, so the closed bar shrinks to its own label,
  // though never below min_width or the toggle.
  const float rows = open ? static_cast<float>(widest_entry_label()) : 0.0F;
  // Pixels turn into GL units by 2/w: a 180 px label with two paddings of 10 px in a 1920 px
  // window needs 200 * 2 / 1920, about 0.208, plus the toggle.
  float bar_need =
      (label_width(bar_label()) + top_label_hpad + branch_label_hpad) * 2.0F / w + toggle_width;
  if (open) bar_need += delete_width;
  // Rows ask for confirmation only while no branch is current. The question's width is reserved as
  // soon as the list opens, so it already fits when a row is clicked.
  const float confirm_need =
      open && !current
          ? (2.0F * branch_label_hpad + label_width(confirm_label(bar.rect))) * 2.0F / w
          : 0.0F;
  const float need = std::max({min_width, (rows + 2.0F * branch_label_hpad) * 2.0F / w, bar_need,
                               confirm_need, toggle_width});

  // The left bound wins over the needed width, so long names are limited by the space instead of
  // pushing the bar over its neighbour.
  const float left = std::max(left_bound, right_bound - need);
  bar.rect.left = left;
  toggle.rect.left = left;
  toggle.rect.right = left + toggle_width;

  // GL y grows upwards, so the rows hang below the bar by subtraction. With the bar from 0.9 down
  // to 0.8, the row at index 2 starts at 0.8 - 2 * 0.1 = 0.6 and ends at 0.5.
  const float row_height = bar.rect.top - bar.rect.bottom;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const float top = bar.rect.bottom - static_cast<float>(i) * row_height;
    entries[i].button.rect = {bar.rect.left, top, bar.rect.right, top - row_height};
  }
}

// --- Labels ---------------------------------------------------------------------------------

font::TextSection BranchSelect::confirm_label(const common::GlRect& rect) const {
  const common::PixelRect px = common::to_pixels(rect, window_width, window_height);
  const float x = px.left + branch_label_hpad;
  // The padding is taken off the width as well as added to x, so the label's right limit stays at
  // the rectangle's edge.
  font::TextSection section =
      label_section(x, (px.top + px.bottom) / 2.0F, px.right - x, px.bottom - px.top);
  section.texts.push_back(
      run(translated(k_replace_question), label_font_size, k_branch_italic_font));
  return section;
}

font::TextSection BranchSelect::branch_label(std::size_t index, const BranchEntry& row) const {
  // confirming is optional, and an empty one equals no index, so without a pending question every
  // row shows its own label.
  if (confirming == index) return confirm_label(row.button.rect);
  const common::PixelRect px = common::to_pixels(row.button.rect, window_width, window_height);
  const float x = px.left + branch_label_hpad;
  font::TextSection section =
      label_section(x, (px.top + px.bottom) / 2.0F, px.right - x, px.bottom - px.top);
  auto& texts = section.texts;
  if (const auto* user = std::get_if<Branch::User>(&row.branch.data)) {
    texts.push_back(run(user->name.view(), label_font_size, k_branch_label_font));
  } else if (const auto* builtin = std::get_if<Branch::Builtin>(&row.branch.data)) {
    // The icon is a run of its own because it uses another font and size than the text; the gap
    // between them is set in the label font.
    texts.push_back(run(k_builtin_icon, label_star_size, k_branch_icon_font));
    texts.push_back(run(k_label_gap, label_font_size, k_branch_label_font));
    texts.push_back(
        run(translated(builtin->last_level ? k_last_level_code_label : k_initial_code_label),
            label_font_size, k_branch_label_font));
  } else {
    const auto& best = std::get<Branch::Best>(row.branch.data);
    texts.push_back(run(k_best_icon, label_star_size, k_branch_icon_font));
    texts.push_back(run(k_label_gap, label_font_size, k_branch_label_font));
    texts.push_back(run(badge_label(best), label_font_size, k_branch_label_font));
  }
  return section;
}

// While open, the bar acts as the name field and shows what is being typed. While closed it shows
// the current user branch or the current best's badges.
font::TextSection BranchSelect::bar_label() const {
  const common::PixelRect bar_px = common::to_pixels(bar.rect, window_width, window_height);
  const common::PixelRect toggle_px = common::to_pixels(toggle.rect, window_width, window_height);
  const float x = toggle_px.right + top_label_hpad;
  font::TextSection section = label_section(x, (bar_px.top + bar_px.bottom) / 2.0F,
                                            bar_px.right - x, bar_px.bottom - bar_px.top);
  auto& texts = section.texts;
  if (open) {
    // Italics mark that the typed name is the current user branch. update uses the same condition
    // to show the delete button, so the two appear together.
    const bool is_current =
        current && current->user() && current->user()->name.view() == name.view();
    texts.push_back(
        run(name.view(), label_font_size, is_current ? k_branch_italic_font : k_branch_label_font));
  } else if (current && current->user()) {
    texts.push_back(run(current->user()->name.view(), label_font_size, k_branch_label_font));
  } else if (const auto* best = current ? std::get_if<Branch::Best>(&current->data) : nullptr) {
    texts.push_back(run(k_best_icon, label_star_size, k_branch_icon_font));
    texts.push_back(run(k_label_gap, label_font_size, k_branch_label_font));
    texts.push_back(run(badge_label(*best), label_font_size, k_branch_label_font));
  } else {
    texts.push_back(run(k_no_branch_label, label_font_size, k_branch_label_font));
  }
  return section;
}

// --- The list -------------------------------------------------------------------------------

void BranchSelect::load_level(const std::optional<world::BestScores>& best,
                              const std::optional<world::CodeMap>& last_level_code,
                              const progress::LevelProgress& level, const world::CodeMap& live) {
  // current is cleared first because the search below sets it only on a match; without this, a
  // branch of the previous level would stay current.
  current.reset();
  open = false;
  name = world::SharedText();

  std::vector<Branch> branches = best_branches(best);
  const std::string_view id = level.id ? std::string_view(*level.id) : std::string_view();
  if (progress::has_default_code(id)) {
    branches.push_back(
        {Branch::Builtin{.last_level = false, .code = progress::default_solutions(id)}});
  }
  // The previous level's code is offered only until this level has been solved. refresh_best drops
  // the same row after a completion.
  if (last_level_code && !level.succeeded) {
    branches.push_back({Branch::Builtin{.last_level = true, .code = share(*last_level_code)}});
  }
  for (const auto& [branch_name, saved] : level.user_branches) {
    progress::RestoredUserBranch restored = progress::restore_user_branch(saved);
    branches.push_back({Branch::User{std::move(restored.name), std::move(restored.code),
                                     std::move(restored.info)}});
  }

  // If the record names a user branch, only that branch can match, and only while it still holds
  // the live code. Without a name only best branches qualify. Code edited since it was stored
  // therefore leaves no branch current.
  const auto matches = [&](const Branch& branch) {
    if (level.current_user_branch) {
      const auto* user = branch.user();
      return user != nullptr && user->name.view() == level.current_user_branch->view() &&
             holds_code(branch, live);
    }
    return std::holds_alternative<Branch::Best>(branch.data) && holds_code(branch, live);
  };
  if (const auto found = std::ranges::find_if(branches, matches); found != branches.end()) {
    // current is a copy, not a link to its row. Later changes to a user branch must therefore be
    // written to both, as switch_to and set_current_info do.
    current = *found;
  }
  set_entries(branches);
  relayout();
}

// Rebuilds the best rows in front and carries over the initial-code and user rows with their
// buttons. Old best rows are skipped because the new ones replace them.
void BranchSelect::refresh_best(const std::optional<world::BestScores>& best,
                                const world::CodeMap& live) {
  std::vector<BranchEntry> rows;
  for (Branch& branch : best_branches(best)) rows.push_back({std::move(branch), common::Button{}});
  if (!current) {
    // The search runs before the old rows are appended, so only a best branch can become current
    // here. An existing current branch is left alone.
    const auto found = std::ranges::find_if(
        rows, [&](const BranchEntry& row) { return holds_code(row.branch, live); });
    if (found != rows.end()) current = found->branch;
  }
  for (BranchEntry& old : entries) {
    if (std::holds_alternative<Branch::Best>(old.branch.data)) continue;
    const auto* builtin = std::get_if<Branch::Builtin>(&old.branch.data);
    if (builtin != nullptr && builtin->last_level) continue;
    rows.push_back(std::move(old));
  }
  entries = std::move(rows);
  relayout();
}

// Does not check for a duplicate name. commit_close asks for a save only when no row bears the
// name, and the lookups by label rely on that.
void BranchSelect::add_user_branch(world::SharedText branch_name, world::SharedCodeMap code) {
  Branch branch{Branch::User{std::move(branch_name), std::move(code), std::nullopt}};
  entries.push_back({branch, common::Button{}});
  current = std::move(branch);
  relayout();
}

// Stores the live code in the outgoing user branch before switching, so it must be called while
// the editor still shows the old code. Passing nullopt leaves no branch current.
bool BranchSelect::switch_to(std::optional<Branch> branch, const world::CodeMap& live) {
  if (current) {
    if (auto* user = std::get_if<Branch::User>(&current->data)) {
      const world::SharedCodeMap code = share(live);
      const auto row = std::ranges::find_if(entries, [&](const BranchEntry& entry) {
        // Rows are found by label, and a built-in row also has one, so the type is checked again
        // before its code is written.
        return entry.branch.label_text() == user->name.view();
      });
      if (row != entries.end()) {
        if (auto* row_user = std::get_if<Branch::User>(&row->branch.data)) row_user->code = code;
      }
      user->code = code;
    }
  }
  // Compared only after the live code has been stored, so equality covers that code too. False
  // tells the caller that the current branch stayed the same.
  if (branch == current) return false;
  current = std::move(branch);
  relayout();
  return true;
}

// Does nothing unless a user branch is current. The info goes to both current and its row:
// operator== compares it, so if only one had it, a click on the current row would count as a
// switch.
void BranchSelect::set_current_info(const std::optional<world::CompletedInfo>& info) {
  if (!current) return;
  auto* user = std::get_if<Branch::User>(&current->data);
  if (user == nullptr) return;
  user->info = info;
  const auto row = std::ranges::find_if(entries, [&](const BranchEntry& entry) {
    return entry.branch.label_text() == user->name.view();
  });
  if (row == entries.end()) return;
  if (auto* row_user = std::get_if<Branch::User>(&row->branch.data)) row_user->info = info;
}

void BranchSelect::remove_labelled(std::string_view label) {
  std::erase_if(entries,
                [label](const BranchEntry& entry) { return entry.branch.label_text() == label; });
}

// --- Turn update ----------------------------------------------------------------------------

BranchAction BranchSelect::update(bool enabled) {
  BranchAction action;
  bar.hidden = !enabled;

  if (open) {
    // Worked out each turn because typing changes the name: deletion is offered only while the
    // field holds exactly the current user branch's name.
    delete_button.hidden =
        !(current && current->user() && current->user()->name.view() == name.view());
    (void)bar.take_click();
    // The bar's own click was taken and dropped just above; left pending, it would reopen the list
    // in a turn after it closes.
    if (toggle.take_click()) open = false;

    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!entries[i].button.take_click()) continue;
      const Branch& branch = entries[i].branch;
      // With no current branch, switch_to has nowhere to store the live code, so replacing it
      // takes two clicks on the same row.
      if (!current) {
        // The exchange clears the old question whatever was clicked. With row 1 being confirmed, a
        // click on row 1 switches, while a click on row 2 only moves the question there.
        if (std::exchange(confirming, std::nullopt) == i) {
          action.data = BranchAction::Switch{branch};
          open = false;
        } else {
          action.data = BranchAction::Confirm{branch};
          confirming = i;
          relayout();
        }
      } else if (*current == branch) {
        open = false;
      } else {
        action.data = BranchAction::Switch{branch};
        open = false;
      }
      // At most one row acts per turn; a second clicked row keeps its click.
      break;
    }

    // The click is taken before the hidden test, so a click on the hidden button is used up as
    // well. A visible button implies a current user branch, which the dereference and user() below
    // depend on.
    if (delete_button.take_click() && !delete_button.hidden) {
      // The copy keeps the name alive while remove_labelled compares it with the rows. The list
      // stays open, and the editor's text is not touched here.
      const Branch removed = *std::exchange(current, std::nullopt);
      remove_labelled(removed.user()->name.view());
      name = world::SharedText();
      relayout();
    }
  } else {
    delete_button.hidden = true;
    bool clicked = toggle.take_click();
    if (!clicked) clicked = bar.take_click();
    if (clicked) open = true;
  }

  // The exchange stands first so that a close request is used up even in a turn that is disabled
  // anyway.
  if (std::exchange(close_requested, false) || !enabled) {
    open = false;
    if (was_open) {
      // Closing can itself yield a save, which then replaces an action from a row click in the
      // same turn. If it yields nothing, the row's action survives.
      if (BranchAction committed = commit_close(); !committed.none()) action = std::move(committed);
    } else {
      was_open = false;
      return action;
    }
  } else if (open != was_open) {
    if (open) {
      // Filling in the current name lets the player open and close the list without typing:
      // commit_close finds the current label again and keeps the branch.
      if (current && current->user()) name = current->user()->name;
      name_edited_at = platform::seconds_since_start();
      relayout();
    } else if (BranchAction committed = commit_close(); !committed.none()) {
      action = std::move(committed);
    }
  }
  // type_char may clear open between turns. The difference from was_open is how the next update
  // notices that and commits the name.
  was_open = open;
  return action;
}

// Decides what the typed name means once the list closes. A new, non-empty name asks for a save,
// the current branch's label changes nothing, and an empty name or another row's label may detach
// the current branch.
BranchAction BranchSelect::commit_close() {
  confirming.reset();
  const world::SharedText trimmed(codetext::trim_white_space(name.view()));
  name = world::SharedText();

  // Built-in labels count as taken too, in their untranslated form, so no user branch can be saved
  // under one of them from here.
  const bool labelled = std::ranges::any_of(entries, [&](const BranchEntry& entry) {
    return entry.branch.label_text() == trimmed.view();
  });
  if (!trimmed.view().empty() && !labelled) {
    relayout();
    return {BranchAction::SaveNew{trimmed}};
  }
  if (current && current->label_text() == trimmed.view()) {
    relayout();
    return {};
  }

  // Whichever came last decides. A name edited at 15.0 s after a row click at 12.0 s drops the
  // current branch; a click at 15.0 s after an edit at 12.0 s keeps it.
  double latest_click = 0.0;
  for (const BranchEntry& entry : entries)
    latest_click = std::max(latest_click, entry.button.click_time);
  if (name_edited_at > latest_click) current.reset();
  relayout();
  return {};
}

// Accepts printable ASCII only. Backspace is left to erase_char, and Return closes the list, so
// the name is committed by the next update. Both lie below the space character, so Return has to
// be tested before the range check.
void BranchSelect::type_char(char32_t c) {
  if (c == U'\b') return;
  if (c == U'\r') {
    open = false;
    return;
  }
  if (c < U' ' || c > U'~') return;
  // The field takes only ASCII, so the byte count equals the number of typed characters.
  if (name.view().size() >= k_max_name_chars) return;
  if (c == U' ' && name.view().empty()) return;
  std::string text(name.view());
  text.push_back(static_cast<char>(c));
  name = world::SharedText(std::move(text));
  name_edited_at = platform::seconds_since_start();
  relayout();
}

void BranchSelect::erase_char(compute::common::VirtualKey key,
                              compute::common::Modifiers modifiers) {
  if (key != compute::common::VirtualKey::Back) return;
  if (modifiers.for_keys() != compute::common::Modifiers{}) return;
  // An empty name has nothing to remove, yet the key still counts as an edit: closing afterwards
  // can detach the current branch in commit_close.
  if (!name.view().empty()) {
    std::string text(name.view());
    text.pop_back();
    name = world::SharedText(std::move(text));
  }
  name_edited_at = platform::seconds_since_start();
  relayout();
}

}  // namespace tessarine::compute::codeinput
