// The limits of the compute side, each with the reason for its value. Compute thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tessarine::compute {

// The score service's answers are kept up to this size; real ones (a level's histograms) take a
// few KiB, and the bound keeps a broken or hostile server from filling memory.
inline constexpr std::size_t k_max_answer_bytes = 1024 * 1024;

// Buckets one score's histogram in a level summary may hold: the graph regroups them into about
// thirty bars, and every kept summary is written with the player's progress at each autosave.
inline constexpr std::size_t k_max_summary_buckets = 1000;

// Friends' scores one level summary may hold: a Steam friend list holds at most 2000 players, and
// the service scores only the friends the game names.
inline constexpr std::size_t k_max_summary_friends = 2000;

// Undo steps kept per code entry; each holds a snapshot that may pin a full copy of the text.
inline constexpr std::size_t k_max_undo_steps = 100;

// Rows of the completion list; it hangs under the token and must not hide much of the code.
inline constexpr std::size_t k_max_suggestions = 6;

// Events one robot or probe turn can report: a launch's extra cost, a finished call with its
// transmission, the exit's answer and outcome and a new call's two use events make seven.
inline constexpr std::size_t k_max_unit_events_per_turn = 8;

// A sequence of up to this many locations lists them; a longer one shows only its count, since
// location ids mean little to the player in bulk.
inline constexpr std::size_t k_max_listed_locations = 4;

// Values a sequence's line annotation lists before ", ...": the annotation must fit beside code.
inline constexpr std::size_t k_max_listed_values = 30;

// The stack analysis runs at most this often: at the fastest rate a run reports thousands of
// phases a second, and analysing each would cost more than the run itself.
inline constexpr std::chrono::nanoseconds k_analysis_interval{1'000'000};

// A dark-stage robot run may evaluate this many times the phrases of the run that solved the
// normal stages before it is cancelled: a program that no longer finishes must not run forever.
inline constexpr std::uint64_t k_dark_run_limit_factor = 10;

// While Steam refuses achievements, they are offered again at most this often: every turn
// would call into a refusing library thousands of times a second.
inline constexpr std::chrono::seconds k_achievement_retry_interval{1};

// Copies of unreadable save files put aside within one second, each under a name of its own:
// a load puts at most six aside, and a held slot tries once per save job.
inline constexpr unsigned k_max_copies_aside_per_second = 1000;

}  // namespace tessarine::compute
