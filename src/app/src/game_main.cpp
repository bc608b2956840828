// The program's entry around the runs of the window and game. Main thread.
#include "app/game_main.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "platform/data_folder.hpp"
#include "platform/error_reporter.hpp"
#include "platform/log.hpp"
#include "platform/thread.hpp"
#include "tessarine_compute/progress/settings_file.hpp"

namespace tessarine::app {

std::expected<platform::FileLock, platform::FileLockError> acquire_game_lock() {
  return platform::FileLock::acquire(platform::data_folder() / k_lock_file_name);
}

int run_game(const RunWindow& run_window, const DisplayCheck& missing_display) {
  platform::name_current_thread("main");
  const auto log = platform::logger(k_main_log_target);

  auto lock = acquire_game_lock();
  if (!lock) {
    // Another instance holding the lock is the usual reason and needs no more words; any other
    // (a folder or file that cannot be made, a read-only or full disk) must not be mistaken for
    // it, so the player learns what failed and where.
    const bool held = lock.error().kind == platform::FileLockErrorKind::Held;
    log->log(held ? spdlog::level::debug : spdlog::level::err, "{}: {}", k_lock_not_taken,
             lock.error().message);
    const std::string line = held ? std::string(k_already_running)
                                  : fmt::format("{}: {}", k_lock_not_taken, lock.error().message);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    return k_exit_already_running;
  }

  if (const auto line = missing_display ? missing_display() : std::nullopt) {
    log->debug("{}", *line);
    std::fprintf(stderr, "%s\n", line->c_str());
    std::fflush(stderr);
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
