// A player profile: a new profile and the JSON form of the save document. Any thread that owns
// the record.
#include "tessarine_compute/progress/progress.hpp"

#include <fmt/format.h>

#include "progress/migrate/migrate.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/progress/default_code.hpp"

namespace tessarine::compute::progress {

Progress Progress::create() {
  Progress progress;
  progress.profile_id = Uuid::random_v4();
  progress.preferred_world_speed = 1;
  progress.viewing_facility = true;
  progress.version = migrate::migrations().size();
  progress.migration_hash = migrate::current_migration_hash();
  progress.language = translation::Language::En;
  progress.seen_vault_cutaway = false;
  return progress;
}

LevelProgress& Progress::level_mut(std::string_view id) {
  for (LevelProgress& level : levels) {
    const std::string_view own = level.id ? std::string_view(*level.id) : std::string_view();
    if (own == id) return level;
  }
  LevelProgress& level = levels.emplace_back();
  level.id = std::string(id);
  level.solutions = *default_solutions(id);
  return level;
}

void write_json(JsonWriter& out, Overlay overlay) {
  out.string(overlay_name(overlay));
}

void read_json(JsonReader& in, Overlay& overlay) {
  overlay = static_cast<Overlay>(read_unit_variant(in, k_overlay_names));
}

void write_json(JsonWriter& out, translation::Language language) {
  out.string(translation::language_name(language));
}

void read_json(JsonReader& in, translation::Language& language) {
  language =
      static_cast<translation::Language>(read_unit_variant(in, translation::k_language_names));
}

void write_json(JsonWriter& out, const Uuid& uuid) {
  out.string(uuid.text());
}

void read_json(JsonReader& in, Uuid& uuid) {
  const std::string text = in.read_string("a UUID string");
  if (in.failed()) return;
  if (auto parsed = Uuid::parse(text)) {
    uuid = *parsed;
    return;
  }
  in.fail(fmt::format("invalid value: string \"{}\", expected a UUID", text));
}

// ORDER: the members of a profile in the save document.
#define TESSARINE_PROGRESS_FIELDS(FIELD, FIELD_OR, FIELD_BY) \
  FIELD(profile_id, Required)                                \
  FIELD(levels, Required)                                    \
  FIELD(current_level_id, Optional)                          \
  FIELD(preferred_world_speed, Required)                     \
  FIELD(viewing_facility, Required)                          \
  FIELD(shown_overlays, Optional)                            \
  FIELD(current_overlay, Optional)                           \
  FIELD(version, Required)                                   \
  FIELD(migration_hash, Optional)                            \
  CHOICE(autocomplete_while_typing, Optional)                \
  FIELD(language, Optional)                                  \
  FIELD(seen_vault_cutaway, Optional)

// A member of the profile's choices, saved among the profile's own members.
#define CHOICE(member, need) \
  field<&Progress::choices, &ProfileChoices::member>(#member, Presence::need),

TESSARINE_JSON_RECORD(Progress, TESSARINE_PROGRESS_FIELDS)

#undef CHOICE

std::string progress_to_json(const Progress& progress) {
  // A played level's record with its programs takes a few KiB; reserving for that up front
  // spares the text most of its regrowth copies.
  constexpr std::size_t k_reserved_bytes_per_level = 8 * 1024;
  return to_json(progress, k_reserved_bytes_per_level * (progress.levels.size() + 1));
}

std::expected<Progress, ReadError> progress_from_json(std::string_view text) {
  return from_json<Progress>(text);
}

}  // namespace tessarine::compute::progress
