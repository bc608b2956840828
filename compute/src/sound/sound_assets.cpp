// The embedded music tracks and cues, made at build time by the sound generator; the cues by
// their file names, which the build embeds from the cue table (sound_cue_files.cpp). Any thread.
#include <array>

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

}  // namespace

std::span<const std::byte> music_track_bytes(std::uint8_t code) {
  if (code < 1 || code > k_track_count) return {};
  return k_tracks[code - 1U]();
}

std::span<const std::byte> cue_bytes(Cue cue) {
  return embedded_cue_bytes(cue_row(cue).file);
}

}  // namespace tessarine::compute::sound
