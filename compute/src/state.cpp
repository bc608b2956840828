// Building the game state and the operations that belong to the record itself: the camera's
// moves between stages and the reset of the current level's runs. Compute thread (the main
// thread builds the first two states before the compute thread starts).
#include "tessarine_compute/state.hpp"

#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "style/style_document.hpp"
#include "style/style_reader.hpp"
#include "tessarine_compute/world/codeable/robot.hpp"

namespace tessarine::compute {

namespace {

// Clears what the world keeps of the runs and starts the current level afresh; the reset button
// that a failed run offers is hidden again.
void reset_world(world::World& world) {
  for (auto& [subject, queue] : world.probe_inbox) queue.clear();
  for (auto& [subject, queue] : world.robot_inbox) queue.clear();
  world.extra_delays.clear();
  world.current().reset_stage_runs();
  world.stopped_reset_button.hidden = true;
}

}  // namespace

State State::create(std::uint32_t width, std::uint32_t height, bool fullscreen) {
  State state;
  state.world = world::World::create(1.0F - state.code_panel_edge);
  state.zoomer = compute_common::ComputeOnly<world::Zoomer>(world::Zoomer{});
  state.profiles = compute_common::ComputeOnly<progress::Profiles>(progress::Profiles{});
  state.menus.fullscreen = fullscreen;
  state.width = width;
  state.height = height;
  state.set_camera(world::initial_camera(state.camera_view(), state.level()));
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
  const style::YamlValue& document = style::style_document();
  style::read_style(style, document);
  enable_user_zoom = document["enable_user_zoom"].switch_value().value_or(false);
  enable_user_pan = document["enable_user_pan"].switch_value().value_or(false);
  world.layout(document, width, height, code_panel_edge, ui_scale);
}

world::CameraView State::camera_view() const {
  world::CameraView camera;
  camera.x = camera_x;
  camera.y = camera_y;
  camera.zoom = zoom;
  camera.width = width;
  camera.height = height;
  camera.ui_scale = ui_scale;
  camera.code_panel_fraction = code_panel_edge;
  camera.fastest_speed = world.speed >= world::k_max_world_speed;
  camera.enable_user_zoom = enable_user_zoom;
  camera.enable_user_pan = enable_user_pan;
  return camera;
}

void State::set_camera(const world::CameraPosition& position) {
  camera_x = position.x;
  camera_y = position.y;
  zoom = position.zoom;
}

void State::focus_current_stage(double now) {
  zoomer->tween = world::Zoomer::focus_current(camera_view(), level(), now);
}

void State::focus_stage(std::size_t n, double now) {
  zoomer->tween = world::Zoomer::focus_stage(camera_view(), level(), n, now);
}

void State::refocus_after_resize(double now) {
  world::CameraView camera = camera_view();
  zoomer->on_resize(camera, level(), now);
  camera_x = camera.x;
}

void State::reset_runs(double now) {
  const world::Level& current = level();
  const std::size_t slot = world::Zoomer::stage_under_view(current, camera_y);
  // The camera stays on a later stage only while a stage before it is still to be played.
  bool stay = false;
  for (std::size_t i = 0; i < slot && i < current.stages.size(); ++i) {
    if (!current.stages[i]->outcome) stay = true;
  }
  reset_world(world);
  if (stay) {
    focus_stage(slot, now);
  } else {
    focus_current_stage(now);
  }
}

}  // namespace tessarine::compute
