// One player profile as its slot file holds it: who it is, a record per level entered, where the
// player was, the tutorial overlays shown and the profile's own preferences; with the JSON form
// of the whole save document. Compute thread builds and writes it; the loading thread reads it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/progress/json_reader.hpp"
#include "tessarine_compute/progress/json_writer.hpp"
#include "tessarine_translation/languages.hpp"
#include "tessarine_compute/progress/level_progress.hpp"
#include "tessarine_compute/progress/overlay.hpp"
#include "tessarine_compute/progress/uuid.hpp"

namespace tessarine::compute::progress {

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
  bool autocomplete_while_typing = true;
  translation::Language language = translation::Language::En;
  bool seen_vault_cutaway = false;

  // The profile of a new or reset slot: a fresh random id, no levels, the facility view and
  // the current save version and migration hash.
  [[nodiscard]] static Progress create();

  friend bool operator==(const Progress&, const Progress&) = default;
};

// Appends the profile as one compact JSON object with all 12 members in field order.
void write_json(JsonWriter& out, const Progress& progress);

// The profile as compact JSON text.
[[nodiscard]] std::string progress_to_json(const Progress& progress);

// Reads one profile at the reader's position; errors are left in the reader.
[[nodiscard]] Progress read_progress(JsonReader& in);

// Reads a whole save document: one profile with nothing but white space around it.
[[nodiscard]] std::expected<Progress, JsonError> progress_from_json(std::string_view text);

// Reads an overlay name (or its one-member object form).
[[nodiscard]] Overlay read_overlay(JsonReader& in);
// Reads a language name (or its one-member object form).
[[nodiscard]] translation::Language read_language(JsonReader& in);

}  // namespace tessarine::compute::progress
