// The title screen: three profile slots side by side, the wide Begin / Continue button below
// them and, under the current slot, a delete button with its confirmation. The buttons only
// record clicks; once a turn `Title::update` takes them and says what the state update must do.
// Compute thread owns the record; drawing reads it from the published copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute_common/button.hpp"

namespace tessarine::compute::title {

// The notices below send the player to the error log: "{}" stands for its full path.

// The notice the title shows over a slot whose file is held: what the player must know.
inline constexpr std::string_view k_held_slot_notice =
    "Progress in this slot cannot be saved; see {}";

// The notice the title shows over a slot whose newest save did not read and was copied aside:
// the profile the player sees is older than the one last saved.
inline constexpr std::string_view k_kept_aside_notice =
    "The newest save of this profile could not be read and was kept aside; see {}";

// The same when the slot had no other save: it lies copied aside, and the profile the player
// sees is a new one.
inline constexpr std::string_view k_only_save_kept_aside_notice =
    "The save of this profile could not be read and was kept aside; the profile starts anew; "
    "see {}";

// The same when its previous copy did not read either: both lie copied aside, and the profile
// the player sees is a new one.
inline constexpr std::string_view k_neither_read_notice =
    "Neither the newest save of this profile nor its previous copy could be read; both were kept "
    "aside and the profile starts anew; see {}";

// The notice for a slot whose saves lie kept aside as `kept`; empty for none.
[[nodiscard]] std::string_view kept_aside_notice_text(progress::SavesKeptAside kept);

// `notice` with its "{}" replaced by `error_log`.
[[nodiscard]] std::string notice_text(std::string_view notice, std::string_view error_log);

// What became of a slot's files when the profiles were loaded, as far as the player is told.
struct SlotFiles {
  bool held = false;  // a file of the slot waits for its backup: nothing is saved
  // Which saves did not read and lie copied aside.
  progress::SavesKeptAside kept_aside = progress::SavesKeptAside::None;
  // Where the reports of the slot's files went: the error log's full path.
  std::string error_log = "error.log";
};

// One profile slot of the title screen.
struct TitleSlot {
  // Chooses this slot; `active` marks the current slot.
  common::Button select;
  // Asks to delete the slot's progress; `active` means shown.
  common::Button delete_button;
  // Confirms the deletion; `active` means shown.
  common::Button confirm;
  float delete_size = 1.0F;         // side of the delete and confirm squares, fraction of s
  float delete_confirm_gap = 1.0F;  // gap between them, fraction of the square's width

  friend bool operator==(const TitleSlot&, const TitleSlot&) = default;
};

// What the title screen asks of the state update this turn.
struct TitleAction {
  // Begin / Continue was activated: the screen closes.
  struct Begin {
    friend bool operator==(Begin, Begin) = default;
  };
  // The player chose another profile slot.
  struct SelectSlot {
    std::uint64_t slot = 0;
    friend bool operator==(SelectSlot, SelectSlot) = default;
  };
  // The player confirmed the deletion of the slot's progress.
  struct DeleteSlot {
    std::uint64_t slot = 0;
    friend bool operator==(DeleteSlot, DeleteSlot) = default;
  };

  std::variant<std::monostate, Begin, SelectSlot, DeleteSlot> data;

  // Whether the title asks for nothing.
  [[nodiscard]] bool none() const { return std::holds_alternative<std::monostate>(data); }

  friend bool operator==(const TitleAction&, const TitleAction&) = default;
};

// The number of profile slots the title shows.
inline constexpr std::size_t k_title_slots = 3;

// Whether a profile is fresh: exactly one level record, its company message unread. A fresh
// profile shows "Begin", offers no deletion and always opens on the title screen.
[[nodiscard]] bool is_fresh(const progress::Progress& profile);

// The title screen record.
struct Title {
  common::Button begin;  // the Begin / Continue button
  std::array<TitleSlot, k_title_slots> slots{};
  // The localised text on `begin`, from a static table.
  std::string_view label;
  // Seconds since the start instant when Begin last closed the screen.
  double hidden_at = -10.0;
  // From the section "title"; `size_vpad` is kept unscaled by the UI scale.
  common::ButtonStyle button_style{0.05F, 0.0F, 0.0F, 1.0F};
  // The screen shows and takes the pointer and the keys; play waits meanwhile.
  bool showing = false;
  // The current slot's file is held (a backup it needed failed), so its progress is not being
  // written; the title shows this once per slot and run on taking the profile over, and again
  // when the player quits while the slot is still held. It goes once the slot is written.
  bool held_notice = false;
  // The newest save of the current slot did not read and was copied aside; the title says so
  // once per slot and run on taking the profile over, until Begin closes it.
  bool kept_aside_notice = false;
  // Which kept-aside notice it is: it says whether the profile shown is one save older or new.
  std::string_view kept_aside_text = k_kept_aside_notice;
  // The error log's full path, which the notices name.
  std::string error_log = "error.log";
  // The localised notice shown under the continue label: the held-slot notice while
  // `held_notice` is set, else the kept-aside notice while that is set, naming the error log.
  std::string notice_label;
  // Bit n set: slot n's held notice was given this run.
  std::uint8_t held_slots_noticed = 0;
  // Bit n set: quitting with slot n held has shown the notice this run.
  std::uint8_t held_slots_noticed_at_quit = 0;
  // Bit n set: slot n's kept-aside notice was given this run.
  std::uint8_t kept_aside_slots_noticed = 0;

  // The title's state on taking a profile over: it shows when the settings say so or the
  // profile is fresh, and when the slot's files have a notice not yet given (held first).
  void enter_profile(const progress::Progress& profile, std::uint64_t slot, bool in_title_screen,
                     SlotFiles files);

  // Whether quitting waits to show the held-slot notice first: the first time the player quits
  // while the current slot is held, the title shows with the notice (unless it shows it
  // already), so that the loss of the slot's unsaved progress is said on screen; quitting again
  // goes ahead.
  [[nodiscard]] bool hold_quit_for_notice(std::uint64_t slot, bool slot_held,
                                          std::string_view error_log = "error.log");

  // The pointer moved to x, y (GL coordinates).
  void hover(float x, float y, std::uint32_t modifiers);

  // A click at x, y (GL coordinates); a click that misses a shown confirmation withdraws it.
  void click(float x, float y, std::uint32_t modifiers);

  // Moves the keyboard focus forwards (backwards) through the focus cycle, wrapping.
  void focus_next();
  void focus_previous();

  // Clicks the focused member of the focus cycle, without modifiers; nothing when none is.
  void activate_focused();

  // Clicks the shown delete button (only the current slot can show one).
  void press_delete();

  // Takes this turn's clicks; `current` is the profile in slot `current_slot`.
  [[nodiscard]] TitleAction update(const progress::Progress& current, std::uint64_t current_slot);

  friend bool operator==(const Title&, const Title&) = default;
};

}  // namespace tessarine::compute::title
