// The code editor's caret and key-table rules. Pure; main thread.
#include "views/hud/editor_rules.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessarine::views::hud {
namespace {

constexpr std::string_view k_blanks = " \t\r\n\v\f";

// Returns a view into the given text, so it lives no longer than that text. Text made of blanks
// alone gives an empty view.
std::string_view trimmed(std::string_view text) {
  const auto begin = text.find_first_not_of(k_blanks);
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(k_blanks);
  return text.substr(begin, end - begin + 1);
}

}  // namespace

// ORDER: the rows as the table shows them, top to bottom.
const std::string_view k_editor_key_help =
    "Undo                        | ctrl z\r\n"
    "Redo                        | ctrl shift z, ctrl y\r\n"
    "Copy                        | ctrl c, ctrl insert\r\n"
    "Paste                       | ctrl v, shift insert\r\n"
    "Cut line/selection          | ctrl x, shift delete\r\n"
    "Duplicate line/selection    | ctrl d\r\n"
    "Move line/selection         | ctrl \u2191, ctrl \u2193\r\n"
    "Indent selection            | tab\r\n"
    "Unindent selection          | ctrl shift tab\r\n"
    "Navigate by word            | ctrl \u2192, ctrl \u2190\r\n"
    "Delete previous word        | ctrl backspace\r\n"
    "Delete next word            | ctrl delete\r\n"
    "Comment/uncomment selection | ctrl /\r\n"
    "Autocomplete open           | ctrl space\r\n"
    "Autocomplete choose         | \u2191 \u2193\r\n"
    "Autocomplete apply          | tab\r\n"
    "Autocomplete close          | escape\r\n";

bool caret_allowed(const CaretConditions& c) {
  return !c.stats_shown && c.has_outcome && c.focused && !c.branch_list_open;
}

// While a run is going the caret does not blink: it goes dark after k_caret_on_seconds and stays
// so until the next activity. Otherwise it blinks with a period counted from the last activity, so
// it is lit right after each one.
bool caret_lit(double since_activity, bool any_run) {
  if (any_run) return since_activity <= k_caret_on_seconds;
  return std::fmod(since_activity, k_caret_period_seconds) <= k_caret_on_seconds;
}

// Having no lines at all counts as blank too, since all_of holds for an empty range.
bool key_help_wanted(std::span<const std::string_view> display_lines, bool editor_level_completed) {
  return editor_level_completed && std::ranges::all_of(display_lines, [](std::string_view line) {
           return trimmed(line).empty();
         });
}

// Lets one area at a time show the key table. The first area that wants it takes the claim, and
// its start time drives the fade. The others get nothing until the owner calls with wanted false,
// so an area must report that it no longer wants the table.
std::optional<float> key_help_step(std::optional<KeyHelpClaim>& claim, std::uint64_t area,
                                   bool wanted, double now) {
  if (!wanted) {
    if (claim && claim->area == area) claim.reset();
    return std::nullopt;
  }
  if (!claim) claim = KeyHelpClaim{area, now};
  if (claim->area != area) return std::nullopt;
  return key_help_fade(static_cast<float>(now) - static_cast<float>(claim->since));
}

float key_help_fade(float elapsed) {
  // Written as a negation so that a NaN also gives 0.
  if (!(elapsed > 0)) return 0;
  if (elapsed >= k_key_help_fade_seconds) return 1;
  // A cubic that starts fast and slows towards the end: at half the fade time x is -0.5 and the
  // result is 0.875.
  const float x = elapsed / k_key_help_fade_seconds - 1;
  return x * x * x + 1;
}

// Cuts the table into lines and each line at its bar. Only the label goes through translate; "Undo
// | ctrl z" gives the translated "Undo" and the keys "ctrl z" as they stand.
std::vector<KeyHelpRow> key_help_rows(
    std::string_view table, const std::function<std::string(std::string_view)>& translate) {
  std::vector<KeyHelpRow> rows;
  while (!table.empty()) {
    const auto end = table.find('\n');
    auto line = table.substr(0, end);
    // Each pass consumes a line with its newline, or all the rest when there is none, so the loop
    // ends and a final newline adds no extra row.
    table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto bar = line.find('|');
    const auto label = trimmed(line.substr(0, bar));
    // A line without a bar is all label and has no keys. Text after a second bar is dropped below.
    auto keys = bar == std::string_view::npos ? std::string_view{} : line.substr(bar + 1);
    keys = trimmed(keys.substr(0, keys.find('|')));
    rows.push_back({translate(label), std::string(keys)});
  }
  return rows;
}

}  // namespace tessarine::views::hud
