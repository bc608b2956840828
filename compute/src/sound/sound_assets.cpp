// The embedded music tracks and cues, made at build time by the sound generator. Any thread.
#include <array>

#include "embedded/sound_cue_chime.hpp"
#include "embedded/sound_cue_error.hpp"
#include "embedded/sound_cue_facility.hpp"
#include "embedded/sound_cue_finale.hpp"
#include "embedded/sound_cue_info_panel.hpp"
#include "embedded/sound_cue_launch.hpp"
#include "embedded/sound_cue_mail.hpp"
#include "embedded/sound_cue_preview.hpp"
#include "embedded/sound_cue_sparkle.hpp"
#include "embedded/sound_cue_vault.hpp"
#include "embedded/sound_music_01.hpp"
#include "embedded/sound_music_02.hpp"
#include "embedded/sound_music_03.hpp"
#include "embedded/sound_music_04.hpp"
#include "embedded/sound_music_05.hpp"
#include "embedded/sound_music_06.hpp"
#include "embedded/sound_music_07.hpp"
#include "embedded/sound_music_08.hpp"
#include "embedded/sound_music_09.hpp"
#include "embedded/sound_music_10.hpp"
#include "embedded/sound_music_11.hpp"
#include "embedded/sound_music_12.hpp"
#include "tessarine_compute/sound/sound.hpp"

namespace tessarine::compute::sound {
namespace {

using Bytes = std::span<const std::byte> (*)() noexcept;

constexpr std::array<Bytes, k_track_count> k_tracks{
    assets::sound_music_01_bytes, assets::sound_music_02_bytes, assets::sound_music_03_bytes,
    assets::sound_music_04_bytes, assets::sound_music_05_bytes, assets::sound_music_06_bytes,
    assets::sound_music_07_bytes, assets::sound_music_08_bytes, assets::sound_music_09_bytes,
    assets::sound_music_10_bytes, assets::sound_music_11_bytes, assets::sound_music_12_bytes,
};

// ORDER: as the Cue enumeration.
constexpr std::array<Bytes, k_cue_count> k_cues{
    assets::sound_cue_chime_bytes,      assets::sound_cue_error_bytes,
    assets::sound_cue_facility_bytes,   assets::sound_cue_launch_bytes,
    assets::sound_cue_sparkle_bytes,    assets::sound_cue_finale_bytes,
    assets::sound_cue_vault_bytes,      assets::sound_cue_preview_bytes,
    assets::sound_cue_info_panel_bytes, assets::sound_cue_mail_bytes,
};

}  // namespace

std::span<const std::byte> music_track_bytes(std::uint8_t code) {
  if (code < 1 || code > k_track_count) return {};
  return k_tracks[code - 1U]();
}

std::span<const std::byte> cue_bytes(Cue cue) {
  return k_cues[static_cast<std::size_t>(cue)]();
}

}  // namespace tessarine::compute::sound
