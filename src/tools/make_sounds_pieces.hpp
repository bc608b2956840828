// The game's music and cues as the sound generator writes them: six pieces, each rendered as
// a full arrangement and a thinned, softened one of the same length, and ten cues. Build-time
// tool; each piece or cue on one worker thread.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "make_sounds_synth.hpp"

namespace tessarine::tools::sounds {

// A piece's two tracks: the full arrangement (odd track code) and the thinned one (even).
struct TrackPair {
  Stereo full;
  Stereo thin;
};

// The pieces, in track order: 0 the facility (tracks 1, 2), 1 to 4 the levels' music numbers 0
// to 3 (tracks 3 to 10), 5 the title and credits (11, 12).
inline constexpr std::size_t k_piece_count = 6;
[[nodiscard]] TrackPair make_piece(std::size_t piece);

// The cues, by the file names the game embeds them under.
// ORDER: the game's cue enumeration follows this list.
inline constexpr std::array<std::string_view, 10> k_cue_names{
    "chime",  "error", "facility", "launch",     "sparkle",
    "finale", "vault", "preview",  "info_panel", "mail",
};
[[nodiscard]] Stereo make_cue(std::size_t cue);

// Which cues the game plays round and round (the audio menu's sample and the panel's loops).
// ORDER: as `k_cue_names`.
inline constexpr std::array<bool, 10> k_cue_loops{
    false, false, false, false, false, false, false, true, true, false,
};

}  // namespace tessarine::tools::sounds
