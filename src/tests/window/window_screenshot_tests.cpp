// The game program itself on Xvfb at 1920 x 1080: it opens its window and shows the start-up
// splash centred over black, then the title screen of a fresh profile (the logo banner centred
// near the top, three profile slots across the middle), keeps running until the window is
// closed, and ends normally, leaving the lock free. The splash is judged only when this test
// looked often enough to see it whatever the load; a test kept from looking skips that check.
// Started with TESSARINE_DEBUG_TEXT=1, it shows the debug text in the top-right corner after the
// splash.
// Test thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// Mesa's software driver, as Debian installs it.
constexpr const char* k_mesa_driver = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";

// Generous: the program reads its levels before the window shows and holds its splash until its
// pictures are loaded, which under the sanitizers on two cores that a compile shares took over
// 90 s. Only a game that hangs takes this long.
constexpr auto k_patience = 300s;
// The longest this test may go between looks at the window and still be sure to have seen the
// splash's still picture twice: half the time it stands still (5 s less a 0.5 s fade either
// side), less a margin.
constexpr auto k_attentive_gap = 1800ms;
// Times the game's threads go to sleep and wake again (turns, frames, waits for either) that show
// it has run on after the title screen: about two seconds of its turns alone.
constexpr std::uint64_t k_running_on = 120;

// The game program, running with its data in a temporary folder.
class GameProcess {
 public:
  GameProcess() {
    ::setenv("LSAN_OPTIONS", "suppressions=" TESSARINE_LEAK_SUPPRESSIONS, 1);
    // The GL library is unloaded when the window closes, and with it Mesa's driver; leaks the
    // driver keeps until exit could then no longer be told from ours by the suppressions. Loading
    // the driver first keeps it mapped to the end (its place before the sanitizer's runtime in
    // the load order is harmless here).
    ::setenv("LD_PRELOAD", k_mesa_driver, 1);
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options =
        (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string()) +
        "verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    std::string path = TESSARINE_GAME_PROGRAM;
    std::array<char*, 2> argv{path.data(), nullptr};
    EXPECT_EQ(::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;
  // The program's process id.
  [[nodiscard]] long pid() const { return pid_; }

  // How often the program's threads have gone to sleep so far, all told; nothing once it ended.
  [[nodiscard]] std::optional<std::uint64_t> sleeps() const {
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
    std::uint64_t total = 0;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      std::ifstream status(task.path() / "status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.starts_with("voluntary_ctxt_switches:")) {
          total += std::stoull(line.substr(line.find(':') + 1));
        }
      }
    }
    if (error) return std::nullopt;
    return total;
  }

  ~GameProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // The exit status once the program has ended within `patience` (none: whether it has ended).
  std::optional<int> wait(std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!status_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      } else if (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
      } else {
        break;
      }
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

using Rgb = std::array<int, 3>;

std::int64_t ms(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

bool near_rgb(const Rgb& a, const Rgb& b, int tolerance) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  }
  return true;
}

bool is_black(const Rgb& pixel) {
  return near_rgb(pixel, {0, 0, 0}, 2);
}

// What one look at the window shows.
enum class Seen : std::uint8_t { Nothing, Splash, Cover, Clear };

// Where the splash is looked for: points inside its 398 x 318 rectangle, centred in the window,
// and points outside it.
struct SplashProbes {
  std::vector<std::array<int, 2>> inside;
  std::vector<std::array<int, 2>> outside;

  SplashProbes(int width, int height) {
    const int cx = width / 2;
    const int cy = height / 2;
    for (const int dx : {-150, 0, 150}) {
      for (const int dy : {-120, 0, 120}) inside.push_back({cx + dx, cy + dy});
    }
    for (const auto& [dx, dy] : std::vector<std::array<int, 2>>{
             {-230, 0}, {230, 0}, {0, -190}, {0, 190}, {-230, -190}, {230, 190}}) {
      outside.push_back({cx + dx, cy + dy});
    }
    outside.push_back({4, 4});
    outside.push_back({width - 5, height - 5});
  }
};

// What a whole picture of the window shows of the title screen.
struct TitleLook {
  int logo_left = -1;  // the ink of the logo band, columns
  int logo_right = -1;
  int slot_labels = 0;  // runs of ink along the slots' middle, apart by more than 40 px
};

// The title screen at 1920 x 1080 and UI scale 1: the banner 108 px high, 167 px below the top;
// the slots centred on the middle row.
TitleLook look_for_title(const std::vector<std::array<std::uint8_t, 3>>& pixels, int width,
                         int height) {
  TitleLook look;
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return look;
  }
  const auto lit = [&](int x, int y) {
    const auto& p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)];
    return std::ranges::max(p) >= 60;
  };
  for (int x = 0; x < width; ++x) {
    for (int y = 167; y < 275; ++y) {
      if (!lit(x, y)) continue;
      if (look.logo_left < 0) look.logo_left = x;
      look.logo_right = x;
      break;
    }
  }
  int last_ink = -1000;
  for (int x = 0; x < width; ++x) {
    bool ink = false;
    for (int y = height / 2 - 20; y < height / 2 + 20 && !ink; ++y) ink = lit(x, y);
    if (!ink) continue;
    if (x - last_ink > 40) ++look.slot_labels;
    last_ink = x;
  }
  return look;
}

// Whether the look is the title screen: a logo wider than a fifth of the window, centred within 2
// px, and three slot labels.
bool is_title(const TitleLook& look, int width) {
  const int centre2 = look.logo_left + look.logo_right + 1;
  return look.logo_left >= 0 && look.logo_right - look.logo_left > width / 5 &&
         std::abs(centre2 - width) <= 4 && look.slot_labels == 3;
}

TEST(GameWindow, TheRunningGameShowsItsSplashThenTheTitleScreenUntilClosed) {
  platform::test_support::ScopedDataHome data_home;  // no splash shown yet: it is due
  test_support::X11Probe probe;
  ASSERT_TRUE(probe.connected());
  GameProcess game;

  std::optional<std::uint64_t> window;
  const auto deadline = std::chrono::steady_clock::now() + k_patience;
  auto previous_start = std::chrono::steady_clock::now();  // of the last look at the window
  while (!window && std::chrono::steady_clock::now() < deadline) {
    previous_start = std::chrono::steady_clock::now();
    window = probe.find_window(k_window_title, game.pid());
    if (!window) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(window) << "the game's window never showed";
  int width = 0;
  int height = 0;
  while (std::chrono::steady_clock::now() < deadline && (width <= 2 || height <= 2)) {
    const auto size = probe.size(*window);
    width = size[0];
    height = size[1];
  }
  ASSERT_EQ(width, 1920);
  ASSERT_EQ(height, 1080);

  const Rgb clear{gpu::test_support::srgb_byte(draw::k_clear_color[0]),
                  gpu::test_support::srgb_byte(draw::k_clear_color[1]),
                  gpu::test_support::srgb_byte(draw::k_clear_color[2])};
  const SplashProbes probes(width, height);
  const auto look = [&] {
    std::vector<Rgb> in;
    for (const auto& [x, y] : probes.inside) in.push_back(probe.pixel(*window, x, y));
    bool outside_black = true;
    bool outside_clear = true;
    for (const auto& [x, y] : probes.outside) {
      const Rgb pixel = probe.pixel(*window, x, y);
      outside_black = outside_black && is_black(pixel);
      outside_clear = outside_clear && near_rgb(pixel, clear, 1);
    }
    const bool inside_lit =
        std::ranges::all_of(in, [](const Rgb& p) { return std::ranges::max(p) >= 10; });
    const bool inside_black = std::ranges::all_of(in, is_black);
    const bool inside_clear =
        std::ranges::all_of(in, [&](const Rgb& p) { return near_rgb(p, clear, 1); });
    Seen seen = Seen::Nothing;
    if (outside_black && inside_lit) seen = Seen::Splash;
    if (outside_black && inside_black) seen = Seen::Cover;
    if (outside_clear && inside_clear) seen = Seen::Clear;
    return std::pair{seen, in};
  };

  // The splash counts once the picture stands still (fully faded in) with black around it. Black
  // before anything else shows is a window whose first frame has not come yet (a loaded machine
  // takes seconds to compile the first shaders). The looks go on until the title screen shows;
  // the longest time from the start of one look (the window's finding the first) to the end of
  // the next says whether this test looked often enough to have seen the splash.
  bool splash_seen = false;
  bool title_seen = false;
  TitleLook title;
  std::chrono::steady_clock::duration longest_gap{};
  std::vector<Rgb> previous;
  while (!title_seen && std::chrono::steady_clock::now() < deadline) {
    const auto start = std::chrono::steady_clock::now();
    const auto [seen, inside] = look();
    if (seen == Seen::Splash && inside == previous) splash_seen = true;
    previous = inside;
    if (seen == Seen::Nothing) {
      title = look_for_title(probe.pixels(*window, width, height), width, height);
      title_seen = is_title(title, width);
    }
    longest_gap = std::max(longest_gap, std::chrono::steady_clock::now() - previous_start);
    previous_start = start;
    if (!title_seen) std::this_thread::sleep_for(100ms);
  }
  // One more look when time ran out; a title already seen stays seen (a loaded machine can still
  // show a frame drawn before the window's surface caught up with its size).
  if (!title_seen) {
    title = look_for_title(probe.pixels(*window, width, height), width, height);
    title_seen = is_title(title, width);
  }
  ASSERT_TRUE(title_seen) << "the title screen never showed: logo ink " << title.logo_left << " to "
                          << title.logo_right << ", " << title.slot_labels << " slot labels";

  // The game runs on after the title screen: it has gone through a few seconds of its loops
  // without ending by itself.
  const std::optional<std::uint64_t> sleeps_then = game.sleeps();
  ASSERT_TRUE(sleeps_then) << "the game ended by itself";
  while (!game.wait(0s) && game.sleeps().value_or(0) < *sleeps_then + k_running_on &&
         std::chrono::steady_clock::now() < deadline + k_patience) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(game.wait(0s)) << "the game ended by itself";

  // Closing the window ends the game normally, and the lock is free again.
  probe.request_close(*window);
  EXPECT_EQ(game.wait(k_patience), std::optional<int>(app::k_exit_normal));
  EXPECT_TRUE(app::acquire_game_lock());

  if (!splash_seen) {
    ASSERT_GE(longest_gap, k_attentive_gap)
        << "looked every " << ms(longest_gap) << " ms at most, and never saw the splash";
    GTEST_SKIP() << "this test went " << ms(longest_gap)
                 << " ms without a look at the window: it may have missed the splash";
  }
}

// What a whole look at the window shows of the debug text.
struct DebugTextLook {
  bool green_in_corner = false;  // green text pixels inside the top-right 640 x 200
  bool green_elsewhere = true;   // green pixels outside that area
};

bool is_green(const std::array<std::uint8_t, 3>& p) {
  return p[1] > 80 && p[1] > p[0] + 40 && p[1] > p[2] + 40;
}

DebugTextLook look_for_debug_text(const std::vector<std::array<std::uint8_t, 3>>& pixels, int width,
                                  int height) {
  DebugTextLook look;
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return look;
  }
  look.green_elsewhere = false;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto& p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)];
      const bool corner = x >= width - 640 && y < 200;
      if (corner) {
        look.green_in_corner = look.green_in_corner || is_green(p);
      } else if (is_green(p)) {
        look.green_elsewhere = true;
      }
    }
  }
  return look;
}

TEST(GameWindow, WithTheDebugTextAskedForTheGameShowsItInTheTopRightCorner) {
  platform::test_support::ScopedDataHome data_home;
  test_support::X11Probe probe;
  ASSERT_TRUE(probe.connected());
  ::setenv("TESSARINE_DEBUG_TEXT", "1", 1);
  GameProcess game;
  ::unsetenv("TESSARINE_DEBUG_TEXT");

  std::optional<std::uint64_t> window;
  const auto deadline = std::chrono::steady_clock::now() + k_patience;
  while (!window && std::chrono::steady_clock::now() < deadline) {
    window = probe.find_window(k_window_title, game.pid());
    if (!window) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(window) << "the game's window never showed";
  // Once the splash is over, the debug text shows in the corner over the title screen, and
  // nowhere else.
  DebugTextLook look;
  while (!(look.green_in_corner && !look.green_elsewhere) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(500ms);
    look = look_for_debug_text(probe.pixels(*window, 1920, 1080), 1920, 1080);
  }
  EXPECT_TRUE(look.green_in_corner) << "no debug text in the top-right corner";
  EXPECT_FALSE(look.green_elsewhere) << "green outside the corner";

  probe.request_close(*window);
  EXPECT_EQ(game.wait(k_patience), std::optional<int>(app::k_exit_normal));
}

}  // namespace
}  // namespace tessarine::window
