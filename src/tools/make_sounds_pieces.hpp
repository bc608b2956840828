// The game's music and cues as the sound generator writes them: six pieces, each rendered as
// a full arrangement and a thinned, softened one of the same length, and the cues of the game's
// cue table. Build-time tool; each piece or cue on one worker thread.
#pragma once

#include <cstddef>

#include "make_sounds_synth.hpp"
#include "tessarine_compute/sound/cue_table.hpp"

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

// A cue's sound; the game's cue table says what it is called and whether it loops.
[[nodiscard]] Stereo make_cue(compute::sound::Cue cue);

}  // namespace tessarine::tools::sounds
