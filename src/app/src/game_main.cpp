// The program's entry around the runs of the window and game. Main thread.
#include "app/game_main.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/data_folder.hpp"
#include "platform/error_reporter.hpp"
#include "platform/log.hpp"
#include "platform/thread.hpp"
#include "tessarine_compute/progress/settings_file.hpp"

namespace tessarine::app {

namespace {

// Writes `line` and a line break to standard error at once.
void say(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// Tells the player, every way there is, that the data folder cannot be used, and why.
int data_folder_unusable(const std::filesystem::path& folder, const std::string& line,
                         std::string_view failure, const ErrorBox& error_box) {
  platform::logger(k_main_log_target)->error("{}", line);
  say(line);
  const auto log = platform::report_error_where(line);
  if (error_box)
    error_box(std::string(k_start_failed_title), data_folder_box_text(folder, failure, log));
  return k_exit_no_data_folder;
}

}  // namespace

std::expected<platform::FileLock, platform::FileLockError> acquire_game_lock() {
  return platform::FileLock::acquire(platform::data_folder() / k_lock_file_name);
}

std::optional<std::string> data_folder_fault(const std::filesystem::path& folder) {
  // The settings and saves are listed, read and written there: without all three, every save of
  // the run would be lost or the old ones overwritten unread.
  if (::access(folder.c_str(), R_OK | W_OK | X_OK) == 0) return std::nullopt;
  const int error = errno;
  return fmt::format("cannot read and write in the folder {}: {}", folder.string(),
                     std::generic_category().message(error));
}

std::string data_folder_box_text(const std::filesystem::path& folder, std::string_view failure,
                                 const std::optional<std::filesystem::path>& log) {
  std::string text = fmt::format(
      "Tessarine keeps your settings and saves in this folder, and cannot use it:\n\n{}\n\n{}\n\n"
      "Make sure the folder can be read and written by your user account and that its disk is "
      "not read-only, then start the game again.",
      folder.string(), failure);
  if (log) text += fmt::format("\n\nThis is also written in {}", log->string());
  return text;
}

int run_game(const RunWindow& run_window, const DisplayCheck& missing_display,
             const ErrorBox& error_box) {
  platform::name_current_thread("main");
  const auto log = platform::logger(k_main_log_target);
  const std::filesystem::path folder = platform::data_folder();

  auto lock = acquire_game_lock();
  if (!lock) {
    // Another instance holding the lock is the usual reason and needs no more words; any other
    // (a folder or file that cannot be made, a read-only or full disk) must not be mistaken for
    // it, so the player learns what failed and where.
    if (lock.error().kind == platform::FileLockErrorKind::Held) {
      log->debug("{}: {}", k_lock_not_taken, lock.error().message);
      say(std::string(k_already_running));
      return k_exit_already_running;
    }
    return data_folder_unusable(folder,
                                fmt::format("{}: {}", k_lock_not_taken, lock.error().message),
                                lock.error().message, error_box);
  }
  if (const auto fault = data_folder_fault(folder)) {
    lock->release();
    return data_folder_unusable(folder, fmt::format("{}: {}", k_data_folder_unusable, *fault),
                                *fault, error_box);
  }

  if (const auto line = missing_display ? missing_display() : std::nullopt) {
    log->debug("{}", *line);
    say(*line);
    lock->release();
    return k_exit_no_display;
  }

  platform::install_failure_hook();
  platform::install_terminate_handler();
  const bool finished = platform::run_guarded([&] {
    while (run_window(compute::progress::load_settings_or_defaults())) {
    }
  });
  lock->release();
  return finished ? k_exit_normal : k_exit_failure;
}

}  // namespace tessarine::app
