// A player profile: a new profile and the JSON form of the save document. Any thread that owns
// the record.
#include "tessarine_compute/progress/progress.hpp"

#include <fmt/format.h>

#include "progress/migrate/migrate.hpp"
#include "progress/save_json.hpp"

namespace tessarine::compute::progress {

namespace {

constexpr auto k_progress_fields = std::to_array<JsonField<Progress>>({
    field<&Progress::profile_id>("profile_id", Presence::Required),
    field<&Progress::levels>("levels", Presence::Required),
    field<&Progress::current_level_id>("current_level_id", Presence::Optional),
    field<&Progress::preferred_world_speed>("preferred_world_speed", Presence::Required),
    field<&Progress::viewing_facility>("viewing_facility", Presence::Required),
    field<&Progress::shown_overlays>("shown_overlays", Presence::Optional),
    field<&Progress::current_overlay>("current_overlay", Presence::Optional),
    field<&Progress::version>("version", Presence::Required),
    field<&Progress::migration_hash>("migration_hash", Presence::Optional),
    field<&Progress::autocomplete_while_typing>("autocomplete_while_typing", Presence::Optional),
    field<&Progress::language>("language", Presence::Optional),
    field<&Progress::seen_vault_cutaway>("seen_vault_cutaway", Presence::Optional),
});

}  // namespace

Progress Progress::create() {
  Progress progress;
  progress.profile_id = Uuid::random_v4();
  progress.preferred_world_speed = 1;
  progress.viewing_facility = true;
  progress.version = migrate::migrations().size();
  progress.migration_hash = migrate::current_migration_hash();
  progress.autocomplete_while_typing = true;
  progress.language = translation::Language::En;
  progress.seen_vault_cutaway = false;
  return progress;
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

void write_json(JsonWriter& out, const Progress& progress) {
  write_record(out, progress, k_progress_fields);
}

void read_json(JsonReader& in, Progress& progress) {
  read_record(in, "struct Progress", k_progress_fields, progress);
}

std::string progress_to_json(const Progress& progress) {
  // A played level's record with its programs takes a few KiB; reserving for that up front
  // spares the text most of its regrowth copies.
  constexpr std::size_t k_reserved_bytes_per_level = 8 * 1024;
  std::string text;
  text.reserve(k_reserved_bytes_per_level * (progress.levels.size() + 1));
  JsonWriter out(text);
  write_json(out, progress);
  return text;
}

std::expected<Progress, ReadError> progress_from_json(std::string_view text) {
  return read_json_document(text, read_as<Progress>);
}

}  // namespace tessarine::compute::progress
