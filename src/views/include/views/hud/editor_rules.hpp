// The code editor's timing and visibility rules: when the caret shows, when the table of
// editing keys shows and how it fades in, and the table itself. Pure; main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessarine::views::hud {

// How long the caret stays lit after activity, and its blink period, in seconds.
inline constexpr double k_caret_on_seconds = 0.45;
inline constexpr double k_caret_period_seconds = 0.9;
// The key table's fade-in, in seconds.
inline constexpr float k_key_help_fade_seconds = 0.5F;

// What the caret of one text area depends on beyond time.
struct CaretConditions {
  bool stats_shown = false;       // the statistics cover the level
  bool has_outcome = false;       // the world screen is showing a level
  bool focused = false;           // this text area has the keyboard
  bool branch_list_open = false;  // the list of saved solutions is open
};

// Whether the caret is drawn at all, leaving the blink aside.
[[nodiscard]] bool caret_allowed(const CaretConditions& conditions);

// Whether the caret is lit `since_activity` seconds after the last edit or move: blinking
// normally, but during a run (`any_run`) lit only once, right after activity.
[[nodiscard]] bool caret_lit(double since_activity, bool any_run);

// Whether a text area offers the key table: its display lines are all blank and the level
// that teaches the editor ("24ee") is completed.
[[nodiscard]] bool key_help_wanted(std::span<const std::string_view> display_lines,
                                   bool editor_level_completed);

// Which text area shows the key table, and since when.
struct KeyHelpClaim {
  std::uint64_t area = 0;
  double since = 0;

  friend bool operator==(const KeyHelpClaim&, const KeyHelpClaim&) = default;
};

// One frame of the key table in text area `area`: updates `claim` (one area at a time, the fade
// restarting whenever an area takes it) and returns the table's alpha factor when it is drawn.
[[nodiscard]] std::optional<float> key_help_step(std::optional<KeyHelpClaim>& claim,
                                                 std::uint64_t area, bool wanted, double now);

// The fade of the key table `elapsed` seconds after it appeared: cubic ease-out, 0 to 1.
[[nodiscard]] float key_help_fade(float elapsed);

// One row of the key table.
struct KeyHelpRow {
  std::string label;  // translated
  std::string keys;   // as typed, never translated

  friend bool operator==(const KeyHelpRow&, const KeyHelpRow&) = default;
};

// The key table's source text: each line a label padded to 28 characters, "|", then the keys.
extern const std::string_view k_editor_key_help;

// The rows of `table` (lines of "label | keys"), labels passed through `translate`.
[[nodiscard]] std::vector<KeyHelpRow> key_help_rows(
    std::string_view table, const std::function<std::string(std::string_view)>& translate);

}  // namespace tessarine::views::hud
