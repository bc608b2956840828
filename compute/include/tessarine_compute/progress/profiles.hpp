// The settings file "profiles.json" as a record (`Profiles`): the saved settings, the current
// profile slot, the title-screen flag, the last splash and the Steam ID; in memory it also
// carries the loaded profiles, which the file never holds.
// Compute thread owns the live record; the main thread reads its own copy before each window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/progress/rfc3339.hpp"
#include "tessarine_compute/progress/saved_choices.hpp"

namespace tessarine::compute::progress {

// Profile slots, and so save files: the title screen offers exactly three.
inline constexpr std::uint64_t k_profile_slots = 3;

// Which saves of a slot did not read when the profiles were loaded and lie copied aside, and so
// which profile the slot holds: what the title tells the player on taking the profile over.
enum class SavesKeptAside : std::uint8_t {
  None,      // the newest save read, or the slot was never saved
  Newest,    // the newest save; the slot holds its previous copy, one save older
  OnlySave,  // the one save the slot had (its other file is missing); the profile starts anew
  Both,      // the newest save and its previous copy; the profile starts anew
};

// The record of the settings file "profiles.json": what the file holds, key by key, plus the
// loaded profiles. Default-constructed it is the record used when the file cannot be read.
struct Profiles {
  // The file's fullscreen, sound_vol, music_vol, ui_scale, fx_resolution, snowfall and vsync.
  Settings settings;
  std::uint64_t current_profile = 0;
  bool in_title_screen = true;
  std::optional<UtcDateTime> last_splash;
  std::optional<std::uint64_t> steam_id;
  std::vector<Progress> profiles;  // slot n at position n; never written to the file

  friend bool operator==(const Profiles&, const Profiles&) = default;
};

// The keys of the stored settings whose values differ between the two records, in the order
// "profiles.json" holds them; the loaded profiles are not compared.
[[nodiscard]] std::vector<std::string_view> changed_settings(const Profiles& before,
                                                             const Profiles& after);

}  // namespace tessarine::compute::progress
