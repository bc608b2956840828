// The program's entry: the logger, the single-instance lock on "game.lck" in the per-user data
// folder, the process-wide failure hook, and the runs of the window and game, each with freshly
// read settings, for as long as a run asks to be built anew. Main thread.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_lock.hpp"
#include "tessarine_compute/progress/profiles.hpp"

namespace tessarine::app {

// The lock file's name in the data folder.
inline constexpr const char* k_lock_file_name = "game.lck";

// What a second instance writes to standard error before it ends.
inline constexpr std::string_view k_already_running = "Game is already running";

// How the line begins when the lock fails for another reason; what failed and where follows.
inline constexpr std::string_view k_lock_not_taken = "Game lock not taken";

// Exit statuses: a normal end, a second instance, no display to show the window on, a broken
// invariant on the main thread.
inline constexpr int k_exit_normal = 0;
inline constexpr int k_exit_already_running = 1;
inline constexpr int k_exit_no_display = 1;
inline constexpr int k_exit_failure = 101;

// The logger target of the program's entry.
inline constexpr std::string_view k_main_log_target = "tessarine::main";

// Takes the single-instance lock: "game.lck" in the data folder, folder and file made when
// missing; never waits for another holder.
[[nodiscard]] std::expected<platform::FileLock, platform::FileLockError> acquire_game_lock();

// One run of the window and the game with the given settings; true asks for another run.
using RunWindow = std::function<bool(compute::progress::Profiles settings)>;

// Why the game cannot show itself at all, as the line the player reads; none when it can.
using DisplayCheck = std::function<std::optional<std::string>()>;

// The whole program around `run_window`; returns the exit status. A lock held by another
// instance ends it with k_already_running, any other failure to take the lock with a line that
// names what failed and where (both with status 1); once the lock is taken, a display check
// that answers ends it with that line and k_exit_no_display before any run; a broken invariant
// on the main thread is reported through the failure hook and ends it with k_exit_failure, the
// lock released either way.
int run_game(const RunWindow& run_window, const DisplayCheck& missing_display = {});

}  // namespace tessarine::app
