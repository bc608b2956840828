// The game's executable: no arguments; the entry runs the window and the game. Main thread.
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "app/game_main.hpp"
#include "platform/leak_check.hpp"
#include "tessarine_compute_font/candidate_list.hpp"
#include "window/display_check.hpp"
#include "window/run.hpp"

// Laptop drivers with two GPUs run a program that exports these, set to 1, on the discrete GPU.
extern "C" {
[[gnu::visibility("default"), gnu::used]] extern const std::uint32_t NvOptimusEnablement = 1;
[[gnu::visibility("default"),
  gnu::used]] extern const std::uint32_t AmdPowerXpressRequestHighPerformance = 1;
}

int main() {
  const int code = tessarine::app::run_game(
      [](tessarine::compute::progress::Profiles settings) {
        return tessarine::window::run(std::move(settings));
      },
      [] {
        return tessarine::window::missing_display_message(
            std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("SDL_VIDEODRIVER"));
      },
      tessarine::app::show_error_box);
  tessarine::compute::font::wait_for_font_samples_prefetch();
  tessarine::platform::check_leaks_now();
  return code;
}
