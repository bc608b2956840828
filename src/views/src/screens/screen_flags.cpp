// Reading the snapshot's screen layers. Main thread.
#include "views/screens/screen_flags.hpp"

#include "tessarine_compute/title/title.hpp"

namespace tessarine::views::screens {

ScreenFlags screen_flags(const compute::State& state) {
  ScreenFlags flags;
  flags.menu_open = state.menus.screen != compute::MenuScreen::World;
  flags.title_open = state.title->showing;
  flags.credits_running = state.credits_left > 0.0;
  return flags;
}

}  // namespace tessarine::views::screens
