// The choice of music once per turn: which piece plays for what is on screen, and whether the
// main track or its thinned variant of the pair is heard. The sound state plays what is chosen.
// Compute thread.
#pragma once

#include <cstdint>
#include <optional>

#include "tessarine_compute/screens_in_front.hpp"
#include "tessarine_compute/sound/sound.hpp"

namespace tessarine::compute::loop {

// The fade a level's or a screen's music comes in with, and the slow one of a facility cutaway.
inline constexpr float k_cutaway_music_rate = 0.1F;
// The title theme's music track; the credits start it afresh.
inline constexpr std::uint8_t k_title_track = 11;

// Whether a music request stops the completion piece.
enum class StopPiece : bool { no, yes };

// A music request: the track, its fade mode and rate, and whether the completion piece stops.
struct MusicRequest {
  std::uint8_t track = sound::k_no_track;
  std::uint32_t mode = sound::k_fade_slow;
  float rate = 0.0F;
  StopPiece stop_piece = StopPiece::no;
  friend bool operator==(const MusicRequest&, const MusicRequest&) = default;
};

// What the music depends on this turn besides the screens.
struct MusicInputs {
  ScreensInFront screens;
  double now = 0.0;              // seconds since the start instant
  float cutaway_fade = 0.0F;     // the part of a facility cutaway the facility music fades in over
  bool piece_playing = false;    // the completion piece still plays
  std::uint8_t level_music = 0;  // the current level's music number, 0 to 3
};

// The track wanted for what is on screen.
[[nodiscard]] MusicRequest choose_music(const MusicInputs& inputs);

// Which track of a pair is heard.
enum class PairPart : std::uint8_t { Main, Variant };

// The part of the pair heard: the main track while the music slider is held (the player hears
// the volume they set), else the variant when it is wanted or a menu is open.
[[nodiscard]] PairPart pair_part(bool variant_wanted, bool slider_dragged, bool menu_open);

// `track` moved to the wanted part of its pair; 0 and codes past the pairs stay.
[[nodiscard]] std::uint8_t pair_track(std::uint8_t track, PairPart part);

// Whether the variant of the level's piece is wanted: its company message is unread in the
// facility, or the level has succeeded with nothing else in front.
[[nodiscard]] bool variant_wanted(const ScreensInFront& screens, bool company_unread,
                                  bool level_succeeded);

}  // namespace tessarine::compute::loop
