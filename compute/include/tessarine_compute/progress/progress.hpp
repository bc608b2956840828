// One player profile as its slot file holds it: who it is, a record per level entered, where the
// player was, the tutorial overlays shown and the profile's own preferences. Compute thread builds
// and writes it; the loading thread reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/progress/level_progress.hpp"
#include "tessarine_compute/progress/overlay.hpp"
#include "tessarine_compute/progress/saved_choices.hpp"
#include "tessarine_compute/progress/uuid.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::progress {

struct Profiles;
struct LiveGame;

// One player profile.
struct Progress {
  Uuid profile_id;
  std::vector<LevelProgress> levels;  // in the order they were created
  std::optional<std::string> current_level_id;
  std::int32_t preferred_world_speed = 0;  // the world's speed index
  bool viewing_facility = false;
  std::set<Overlay> shown_overlays;
  std::optional<Overlay> current_overlay;
  std::uint64_t version = 0;  // migrations the document has been through
  std::optional<std::string> migration_hash;
  ProfileChoices choices;  // saved member by member, under their own names
  translation::Language language = translation::Language::En;
  bool seen_vault_cutaway = false;

  // The profile of a new or reset slot: a fresh random id, no levels, the facility view and
  // the current save version and migration hash.
  [[nodiscard]] static Progress create();

  // The record of level `id` (a record without an id stands for the empty text); a level
  // entered for the first time gets a new record, appended, holding the level's starting code.
  LevelProgress& level_mut(std::string_view id);

  // Copies the live game into the settings and the current profile (see sync.hpp); true when a
  // record of the current profile was reset because its level's design changed, so the world
  // and the editor must be rebuilt from the records.
  static bool update_from_world(Profiles& profiles, const LiveGame& live);

  friend bool operator==(const Progress&, const Progress&) = default;
};

}  // namespace tessarine::compute::progress
