// The branch selector of the code editor: the saved versions of a level's code (best solutions,
// starting codes and the player's named branches), the bar and list that switch between them,
// their labels and geometry, and the per-turn update that turns clicks and typing into actions
// for the editor. The compute thread owns and changes it; the published copy has no measurer and
// the render side only reads it and asks it for label sections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "tessarine_compute/progress/level_progress.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute/world/shared_text.hpp"
#include "tessarine_compute_common/button.hpp"
#include "tessarine_compute_common/compute_only.hpp"
#include "tessarine_compute_common/input_event.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::compute::style {
class YamlValue;
}

namespace tessarine::compute::codeinput {

// The font ids of the selector's measurer and of the label sections it returns.
inline constexpr font::FontId k_branch_icon_font = 0;    // the icon font
inline constexpr font::FontId k_branch_label_font = 1;   // the light body face
inline constexpr font::FontId k_branch_italic_font = 2;  // its italic

// The English label texts that names are matched against, never translated for matching.
inline constexpr std::string_view k_initial_code_label = "initial code";
inline constexpr std::string_view k_last_level_code_label = "last level code";

// One saved version of the code of all units of a level.
struct Branch {
  // Code that holds some of the level's best scores.
  struct Best {
    bool time = false;
    bool solution = false;
    bool run = false;
    world::SharedCodeMap code;
  };
  // A branch the player named, with the completed run made on it.
  struct User {
    world::SharedText name;
    world::SharedCodeMap code;
    std::optional<world::CompletedInfo> info;
  };
  // A starting code the game offers: the level's own, or the previous level's.
  struct Builtin {
    bool last_level = false;
    world::SharedCodeMap code;
  };

  std::variant<Best, User, Builtin> data;

  // The branch's code (an empty map when it holds none).
  [[nodiscard]] const world::CodeMap& code() const;

  // The text typed names are matched against: a User's name, a Builtin's English label, none
  // for Best.
  [[nodiscard]] std::optional<std::string_view> label_text() const;

  [[nodiscard]] const User* user() const { return std::get_if<User>(&data); }

  // Same variant with the same flags, name, code and completed run; codes compare by identity
  // first, then line by line, and a NaN completion time equals nothing.
  friend bool operator==(const Branch& a, const Branch& b);
};

// The Best branches of a level's best scores: equal codes share one branch, time first.
[[nodiscard]] std::vector<Branch> best_branches(const std::optional<world::BestScores>& best);

// The badge of a best branch: which scores it holds, translated; "hmmm" for none.
[[nodiscard]] std::string_view badge_label(const Branch::Best& best);

// One row of the open list.
struct BranchEntry {
  Branch branch;
  common::Button button;
};

// What one update asks the editor to do.
struct BranchAction {
  // Load the branch.
  struct Switch {
    Branch branch;
  };
  // Load the branch when that loses no code; otherwise the row keeps asking.
  struct Confirm {
    Branch branch;
  };
  // Save the live code as a new branch of this name.
  struct SaveNew {
    world::SharedText name;
  };

  std::variant<std::monostate, Switch, Confirm, SaveNew> data;

  [[nodiscard]] bool none() const { return std::holds_alternative<std::monostate>(data); }
};

// The branch selector.
struct BranchSelect {
  // Idle buttons, no branches, and a measurer over the icon font and the light body faces.
  BranchSelect();
  // The same over the given measurer (three fonts in the order of the font ids above); a null
  // one leaves the measurer empty, as in a published copy.
  explicit BranchSelect(std::unique_ptr<font::TextMeasurer> measurer);

  common::Button bar;             // the whole bar; hidden while the selector is disabled
  common::Button toggle;          // the icon at the bar's left end
  std::optional<Branch> current;  // the branch the live code belongs to
  std::vector<BranchEntry> entries;
  std::optional<std::size_t> confirming;  // the row that asks "Replace current?"
  // Measures label widths; empty in published copies.
  compute::common::ComputeOnly<std::unique_ptr<font::TextMeasurer>> measurer;
  world::SharedText name;        // the name field of the open bar
  double name_edited_at = 0.0;   // seconds since the process start of the last change of `name`
  common::Button delete_button;  // removes the current user branch; hidden unless possible
  float min_width = 0.0F;        // GL units
  float left_bound = 0.0F;       // GL x the bar never passes leftwards
  float right_bound = 0.0F;      // GL x of the bar's right edge
  std::uint32_t window_width = 0;
  std::uint32_t window_height = 0;
  float text_scale = 0.0F;  // UI scale times the shorter window side, pixels
  float label_font_size = 0.0F;
  float label_star_size = 0.0F;
  float top_label_hpad = 0.0F;     // pixels between the icon and the bar's label
  float branch_label_hpad = 0.0F;  // pixels between a row's left edge and its label
  bool close_requested = false;    // a release outside the selector; taken by the next update
  bool open = false;
  bool was_open = false;

  // --- Geometry -------------------------------------------------------------------------

  // Places the bar between `left_x` and `right_x` (GL x) one menu button high, reading the
  // section code_input → branch_select of the style document; then relayout.
  void layout(const style::YamlValue& document, std::uint32_t width, std::uint32_t height,
              const common::ButtonStyle& menu_button, float left_x, float right_x, float ui_scale);

  // Sizes the bar to its labels and hangs the rows under it.
  void relayout();

  // --- Labels (any copy may be asked; the sections borrow the record's texts) ------------

  // Row `index`'s label, or the confirmation question while that row asks it.
  [[nodiscard]] font::TextSection branch_label(std::size_t index, const BranchEntry& row) const;
  // The bar's label: the name field while open, else the current branch.
  [[nodiscard]] font::TextSection bar_label() const;
  // "Replace current?" placed as a row label on `rect`.
  [[nodiscard]] font::TextSection confirm_label(const common::GlRect& rect) const;

  // --- The list -------------------------------------------------------------------------

  // Rebuilds the list for a level: best branches, the level's starting code, the previous
  // level's code (unless the level was succeeded), the saved user branches; `current` is the
  // saved current branch or a best branch when it holds the live code.
  void load_level(const std::optional<world::BestScores>& best,
                  const std::optional<world::CodeMap>& last_level_code,
                  const progress::LevelProgress& level, const world::CodeMap& live);

  // After a completed level: the new best branches first, then the old rows but the old best
  // ones and the previous level's code.
  void refresh_best(const std::optional<world::BestScores>& best, const world::CodeMap& live);

  // Appends a user branch and makes it current.
  void add_user_branch(world::SharedText branch_name, world::SharedCodeMap code);

  // Makes `branch` current, first keeping the live code in a current user branch and its row;
  // true when `current` changed.
  bool switch_to(std::optional<Branch> branch, const world::CodeMap& live);

  // Stores a completed run's info on a current user branch and its row.
  void set_current_info(const std::optional<world::CompletedInfo>& info);

  // Removes every row whose label text is `label`.
  void remove_labelled(std::string_view label);

  // --- Turn update and typing -------------------------------------------------------------

  // Takes the clicks of the bar, its icons and the rows, opens, closes and commits; at most
  // one action.
  [[nodiscard]] BranchAction update(bool enabled);

  // A received character while the list is open: printable ASCII goes into the name, carriage
  // return closes the list.
  void type_char(char32_t c);

  // A key press while the list is open: Backspace without Shift, Ctrl or Alt erases.
  void erase_char(compute::common::VirtualKey key, compute::common::Modifiers modifiers);

 private:
  // The pixel width of a section's glyphs, measured unbounded.
  [[nodiscard]] float label_width(font::TextSection section) const;
  // The widest row label in whole pixels.
  [[nodiscard]] std::uint32_t widest_entry_label() const;
  // Commits a close; returns the action it makes.
  BranchAction commit_close();
  // Replaces the rows, each with a fresh button.
  void set_entries(const std::vector<Branch>& branches);
};

}  // namespace tessarine::compute::codeinput
