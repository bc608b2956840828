// The interface cues and the one table that says, per cue, the file it is embedded as, the volume
// it plays at, whether the cue guard holds it back and whether it plays round and round. The sound
// state, the embedded asset lookup (its file list is read from this header by the build) and the
// sound generator's list of what it writes all read this table. Plain values; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessarine::compute::sound {

// The interface cues embedded in the game.
// ORDER: k_cue_table has a row for each, in this order; the generator numbers its streams by it.
enum class Cue : std::uint8_t {
  Chime,                // the splash, a stage change, a plain completion
  Error,                // a program that does not compile or ends with an error
  Facility,             // new places appeared in the facility
  Launch,               // the robot was launched
  ImprovedWithUnlocks,  // a better score that unlocked something
  CompletionPiece,      // a first or equal completion, at the music volume
  VaultPiece,           // the vault cutaway
  Preview,              // the audio menu's sample and the information panel's decoding loop
  InfoPanel,            // the information panel's fade-in loop
  NewMail,              // a company mail arrives
};

// Which of the two volume settings a cue follows.
enum class CueVolume : std::uint8_t { Effects, Music };

// Guarded cues closer together than this play only the first.
inline constexpr double k_cue_guard_s = 0.01;

// Whether a cue played at once is dropped within k_cue_guard_s of the last guarded one, so that
// several events of one turn do not stack their cues.
enum class CueGuard : std::uint8_t { no, yes };

// Whether a cue plays once or until its sink is dropped; the generator makes a looping cue's end
// run seamlessly into its start.
enum class CueRepeat : std::uint8_t { Once, Forever };

// One cue: its enumerator, the name it is written and embedded under ("cue_<file>.ogg"), and how
// it plays.
struct CueRow {
  Cue cue;
  std::string_view file;
  CueVolume volume;
  CueGuard guard;
  CueRepeat repeat;
};

// Every cue, one row each. The build reads the file names from the rows' text, so a row keeps
// its enumerator and file name together on one line.
// ORDER: as the Cue enumeration.
inline constexpr auto k_cue_table = std::to_array<CueRow>({
    {Cue::Chime, "chime", CueVolume::Effects, CueGuard::yes, CueRepeat::Once},
    {Cue::Error, "error", CueVolume::Effects, CueGuard::yes, CueRepeat::Once},
    {Cue::Facility, "facility", CueVolume::Effects, CueGuard::yes, CueRepeat::Once},
    {Cue::Launch, "launch", CueVolume::Effects, CueGuard::yes, CueRepeat::Once},
    {Cue::ImprovedWithUnlocks, "sparkle", CueVolume::Effects, CueGuard::yes, CueRepeat::Once},
    {Cue::CompletionPiece, "finale", CueVolume::Music, CueGuard::no, CueRepeat::Once},
    {Cue::VaultPiece, "vault", CueVolume::Effects, CueGuard::no, CueRepeat::Once},
    {Cue::Preview, "preview", CueVolume::Effects, CueGuard::no, CueRepeat::Forever},
    {Cue::InfoPanel, "info_panel", CueVolume::Effects, CueGuard::no, CueRepeat::Forever},
    {Cue::NewMail, "mail", CueVolume::Effects, CueGuard::yes, CueRepeat::Once},
});

// How many cues there are.
inline constexpr std::size_t k_cue_count = k_cue_table.size();

// A cue's row.
[[nodiscard]] constexpr const CueRow& cue_row(Cue cue) {
  return k_cue_table[static_cast<std::size_t>(cue)];
}

namespace detail {

// Whether row i of the table is the cue numbered i, so that a cue's number finds its row.
constexpr bool rows_follow_the_enumeration() {
  for (std::size_t i = 0; i < k_cue_table.size(); ++i) {
    if (k_cue_table[i].cue != static_cast<Cue>(i)) return false;
  }
  return true;
}

}  // namespace detail

static_assert(detail::rows_follow_the_enumeration(), "k_cue_table must follow the Cue order");

}  // namespace tessarine::compute::sound
