// Building the game state and the operations that belong to the record itself. Compute thread
// (the main thread builds the first two states before the compute thread starts).
#include "tessarine_compute/state.hpp"

#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "style/style_document.hpp"
#include "style/style_reader.hpp"

namespace tessarine::compute {

State State::create(std::uint32_t width, std::uint32_t height, bool fullscreen) {
  State state;
  state.levels.push_back(world::Level::placeholder());
  state.profiles = compute_common::ComputeOnly<progress::Profiles>(progress::Profiles{});
  state.menus.fullscreen = fullscreen;
  state.width = width;
  state.height = height;
  return state;
}

void State::set_screen(MenuScreen screen) {
  const MenuScreen old = menus.screen;
  menus.screen = screen;
  if ((old == MenuScreen::World) != (screen == MenuScreen::World)) {
    menus.switched_at = platform::seconds_since_start();
  }
}

void State::apply_settings() {
  const progress::Profiles& settings = *profiles;
  menus.fullscreen = settings.fullscreen;
  menus.sound_volume = progress::from_thousandths(settings.sound_vol);
  menus.music_volume = progress::from_thousandths(settings.music_vol);
  menus.effects = settings.fx_resolution;
  menus.snowfall = settings.snowfall;
  menus.vsync = settings.vsync;
  ui_scale = progress::from_thousandths(settings.ui_scale);
}

void State::apply_style() {
  style::read_style(style, style::style_document());
}

const world::Level& State::level() const {
  if (levels.empty()) platform::fatal("World has no levels");
  return current_level < levels.size() ? levels[current_level] : levels.front();
}

}  // namespace tessarine::compute
