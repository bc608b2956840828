// The game program itself on Xvfb: it opens its window, keeps drawing until the window is
// closed (the window's pixels then hold the clear colour, since no component draws yet), and
// ends normally, leaving the lock free. Test thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "app/game_main.hpp"
#include "draw/gfx_context.hpp"
#include "gl_harness.hpp"
#include "test_support.hpp"
#include "window/window.hpp"
#include "x11_probe.hpp"

extern char** environ;

namespace tessarine::window {
namespace {

using namespace std::chrono_literals;

// Generous: the program reads its levels before the window shows, slowly under sanitizers.
constexpr auto k_patience = 90s;

// The game program, running with its data in a temporary folder.
class GameProcess {
 public:
  GameProcess() {
    ::setenv("LSAN_OPTIONS", "suppressions=" TESSARINE_LEAK_SUPPRESSIONS, 1);
    std::string path = TESSARINE_GAME_PROGRAM;
    std::array<char*, 2> argv{path.data(), nullptr};
    EXPECT_EQ(::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;
  // The program's process id.
  [[nodiscard]] long pid() const { return pid_; }

  ~GameProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // The exit status once the program has ended within `patience`.
  std::optional<int> wait(std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!status_ && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      } else {
        std::this_thread::sleep_for(20ms);
      }
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

TEST(GameWindow, TheRunningGameShowsTheClearColourUntilItsWindowIsClosed) {
  platform::test_support::ScopedDataHome data_home;
  test_support::X11Probe probe;
  ASSERT_TRUE(probe.connected());
  GameProcess game;

  // The window appears, and frames fill it with the clear colour.
  const std::array<int, 3> clear{gpu::test_support::srgb_byte(draw::k_clear_color[0]),
                                 gpu::test_support::srgb_byte(draw::k_clear_color[1]),
                                 gpu::test_support::srgb_byte(draw::k_clear_color[2])};
  std::optional<std::uint64_t> window;
  bool cleared = false;
  const auto deadline = std::chrono::steady_clock::now() + k_patience;
  while (!cleared && std::chrono::steady_clock::now() < deadline) {
    if (!window) window = probe.find_window(k_window_title, game.pid());
    if (window) {
      const auto [width, height] = probe.size(*window);
      cleared = width > 2 && height > 2 && probe.pixel(*window, width / 2, height / 2) == clear &&
                probe.pixel(*window, 1, 1) == clear &&
                probe.pixel(*window, width - 2, height - 2) == clear;
    }
    if (!cleared) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(window) << "the game's window never showed";
  EXPECT_TRUE(cleared) << "the window's pixels never held the clear colour";
  EXPECT_FALSE(game.wait(1s)) << "the game ended by itself";

  // Closing the window ends the game normally, and the lock is free again.
  probe.request_close(*window);
  EXPECT_EQ(game.wait(k_patience), std::optional<int>(app::k_exit_normal));
  EXPECT_TRUE(app::acquire_game_lock());
}

}  // namespace
}  // namespace tessarine::window
