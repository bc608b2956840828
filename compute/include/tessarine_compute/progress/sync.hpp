// The bridge from the live game to the saved profile: what the state lends the synchronisation
// each call, the branch list's saved form, and the reset of a level record whose level design
// changed, with the names of the branches that keep its best programs. Compute thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "tessarine_compute/progress/level_progress.hpp"
#include "tessarine_compute/progress/overlay.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/shared_text.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::progress {

// The settings as the menus and the window hold them.
struct LiveSettings {
  Settings saved;                              // the volumes as they sound now
  std::optional<Volumes> volumes_before_mute;  // present while sound is muted
  bool in_title_screen = false;
  translation::Language language = translation::Language::En;
};

// The profile's own preferences and tutorial state as the game holds them.
struct LiveProfile {
  ProfileChoices choices;
  const std::set<Overlay>* shown_overlays = nullptr;  // null: none shown yet
  std::optional<Overlay> current_overlay;             // the overlay on screen, if any
  std::int32_t world_speed = 1;                       // the speed index, 0 to 5
  bool viewing_facility = false;
  bool seen_vault_cutaway = false;
};

// A branch the player named, as the code editor's branch list holds it.
struct LiveUserBranch {
  world::SharedText name;
  world::SharedCodeMap code;
  std::optional<world::CompletedInfo> info;  // the completed run made on it, if any
};

// What the code editor shows for the current level.
struct LiveEditor {
  std::vector<LiveUserBranch> branches;   // the user branches of the branch list, in list order
  std::optional<LiveUserBranch> current;  // the branch the live code belongs to, when user-named
  const world::CodeMap* code = nullptr;   // each code entry's kind and current lines; null: none
};

// Everything the synchronisation reads, borrowed from the state for one call. The borrowed
// values must outlive the call and stay unchanged during it.
struct LiveGame {
  LiveSettings settings;
  LiveProfile profile;
  std::span<const world::Level> levels;  // the world's levels; never empty
  std::size_t current_level = 0;         // past the end stands for the first level
  LiveEditor editor;
  world::Now now = world::Now::current();  // both clocks, for the completion times
};

// The saved form of every user branch of the editor's branch list, by name; a later entry of a
// name replaces an earlier one. Built-in and best entries are not saved.
[[nodiscard]] UserBranches collect_saved_branches(std::span<const LiveUserBranch> branches,
                                                  const world::Now& now = world::Now::current());

// The 4-byte BLAKE2s digest of a program: every line of every kind, Robot first, lines in order,
// each line's UTF-8 bytes with nothing between them.
[[nodiscard]] std::array<std::uint8_t, 4> program_digest(const world::CodeMap& code);

// "old-" followed by the four digest bytes in lower-case hexadecimal without leading zeros.
[[nodiscard]] std::string old_branch_name(std::span<const std::uint8_t, 4> digest);

// Resets a record whose level design changed to `design_hash`: the completion, success, score
// summaries and branch completions go; each best program the record's solutions do not hold is
// kept as a user branch named by old_branch_name (a name already taken by a different program
// gets a suffix "-2", "-3", … instead of replacing it). Programs and counters stay.
void reset_changed_design(LevelProgress& record, const world::SharedText& design_hash);

}  // namespace tessarine::compute::progress
