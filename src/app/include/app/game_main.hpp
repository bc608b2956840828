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

// How the line begins when the data folder cannot be read or written; the folder and why follow.
inline constexpr std::string_view k_data_folder_unusable = "Data folder not usable";

// The title of the message box that tells the player why the game did not start.
inline constexpr std::string_view k_start_failed_title = "Tessarine cannot start";

// Exit statuses: a normal end, a second instance, no display to show the window on, a data
// folder the game cannot use, a broken invariant on the main thread.
inline constexpr int k_exit_normal = 0;
inline constexpr int k_exit_already_running = 1;
inline constexpr int k_exit_no_display = 1;
inline constexpr int k_exit_no_data_folder = 1;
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

// Shows the player a message box with a title and a text, and returns once it is closed. The
// game's is the window system's simple box; tests read the text instead.
using ErrorBox = std::function<void(const std::string& title, const std::string& text)>;

// Shows `text` in the window system's simple error box, over no window; nothing when the box
// cannot be shown (no display), which the text's other ways (standard error, "error.log") cover.
void show_error_box(const std::string& title, const std::string& text);

// Why the data folder `folder` cannot hold the game's files (it cannot be listed, entered or
// written), or nothing when it can.
[[nodiscard]] std::optional<std::string> data_folder_fault(const std::filesystem::path& folder);

// The text of the box that tells the player why the game did not start: the data folder, what
// failed, what to do, and the error log that holds the same when one took it.
[[nodiscard]] std::string data_folder_box_text(const std::filesystem::path& folder,
                                               std::string_view failure,
                                               const std::optional<std::filesystem::path>& log);

// The whole program around `run_window`; returns the exit status. A lock held by another
// instance ends it with k_already_running. A data folder the game cannot use (the lock cannot
// be taken for another reason, or the folder cannot be read or written) ends it with status 1,
// after a line on standard error and in "error.log" where one can be written, and a box
// (`error_box`) that names the folder and the failure: started from a desktop, the player sees
// nothing else. Once the lock is taken, a display check that answers ends it with that line and
// k_exit_no_display before any run; a broken invariant on the main thread is reported through
// the failure hook and ends it with k_exit_failure, the lock released either way.
int run_game(const RunWindow& run_window, const DisplayCheck& missing_display = {},
             const ErrorBox& error_box = {});

}  // namespace tessarine::app
