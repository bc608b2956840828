// JSON form of the settings record, the settings that differ between two records, and the
// thousandths of its fractional settings. Any thread that owns the record.
#include "tessarine_compute/progress/profiles.hpp"

#include <cmath>
#include <string>

#include "progress/save_json.hpp"

namespace tessarine::compute::progress {

namespace {

// ORDER: the stored members of the settings as "profiles.json" holds them.
constexpr auto k_profiles_fields = std::to_array<JsonField<Profiles>>({
    field<&Profiles::settings, &Settings::fullscreen>("fullscreen", Presence::Required),
    field<&Profiles::settings, &Settings::volumes, &Volumes::sound>("sound_vol",
                                                                    Presence::Optional),
    field<&Profiles::settings, &Settings::volumes, &Volumes::music>("music_vol",
                                                                    Presence::Optional),
    field<&Profiles::ui_scale>("ui_scale", Presence::Optional),
    field<&Profiles::current_profile>("current_profile", Presence::Required),
    field<&Profiles::in_title_screen>("in_title_screen", Presence::Optional),
    field<&Profiles::settings, &Settings::effects>("fx_resolution", Presence::Optional),
    field<&Profiles::settings, &Settings::snowfall>("snowfall", Presence::Optional),
    field<&Profiles::last_splash>("last_splash", Presence::Optional),
    field<&Profiles::settings, &Settings::vsync>("vsync", Presence::Optional),
    field<&Profiles::steam_id>("steam_id", Presence::Omittable),
});

}  // namespace

std::uint32_t to_thousandths(float value) {
  const float scaled = std::round(value * 1000.0f);
  if (!(scaled > 0.0f)) return 0;  // negative, zero and NaN
  if (scaled >= 4294967296.0f) return 0xFFFF'FFFFu;
  return static_cast<std::uint32_t>(scaled);
}

float from_thousandths(std::uint32_t thousandths) {
  return static_cast<float>(thousandths) / 1000.0f;
}

std::vector<std::string_view> changed_settings(const Profiles& before, const Profiles& after) {
  std::vector<std::string_view> changed;
  for (const JsonField<Profiles>& field : k_profiles_fields) {
    // Compared as stored: what the file would hold differs, not the form in memory.
    std::string was;
    std::string is;
    JsonWriter was_out(was);
    JsonWriter is_out(is);
    field.write(was_out, before);
    field.write(is_out, after);
    if (was != is) changed.push_back(field.key);
  }
  return changed;
}

void write_json(JsonWriter& out, FxResolution resolution) {
  out.string(k_fx_resolution_names[static_cast<std::size_t>(resolution)]);
}

void read_json(JsonReader& in, FxResolution& resolution) {
  const std::string name = in.read_string();
  if (name == "Native") {
    resolution = FxResolution::Max;
    return;
  }
  resolution = FxResolution::Medium;
  for (std::size_t index = 0; index < k_fx_resolution_names.size(); ++index) {
    if (name == k_fx_resolution_names[index]) resolution = static_cast<FxResolution>(index);
  }
}

void write_json(JsonWriter& out, Snowfall snowfall) {
  out.string(k_snowfall_names[static_cast<std::size_t>(snowfall)]);
}

void read_json(JsonReader& in, Snowfall& snowfall) {
  snowfall = static_cast<Snowfall>(read_unit_variant(in, k_snowfall_names));
}

void write_json(JsonWriter& out, const Profiles& profiles) {
  write_record(out, profiles, k_profiles_fields);
}

void read_json(JsonReader& in, Profiles& profiles) {
  read_record(in, "struct Profiles", k_profiles_fields, profiles);
  if (profiles.current_profile >= k_profile_slots) profiles.current_profile = 0;
}

std::string profiles_to_json(const Profiles& profiles) {
  return to_json(profiles);
}

std::expected<Profiles, ReadError> profiles_from_json(std::string_view text) {
  return from_json<Profiles>(text);
}

}  // namespace tessarine::compute::progress
