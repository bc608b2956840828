// Building the game state and the operations that belong to the record itself: the camera's
// moves between stages and the reset of the current level's runs. Compute thread (the main
// thread builds the first two states before the compute thread starts).
#include "tessarine_compute/state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "platform/clock.hpp"
#include "platform/error_reporter.hpp"
#include "platform/fatal.hpp"
#include "progress/io.hpp"
#include "progress/restore.hpp"
#include "reference/reference_style.hpp"
#include "style/button_style.hpp"
#include "style/style_document.hpp"
#include "style/style_reader.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"
#include "tessarine_compute/overlay/tutorial_hints.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/sound/sound.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/ui_scale.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute/world/codeable/robot.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_translation/languages.hpp"
#include "title/title_style.hpp"

namespace tessarine::compute {

namespace {

// What the editor's level load knows of the levels: their places, the completed ones and the
// level being played.
codeinput::LevelsLookup levels_lookup(const world::World& world) {
  codeinput::LevelsLookup lookup;
  lookup.current_id = world.current().id.str();
  for (std::size_t i = 0; i < world.levels.size(); ++i) {
    const world::Level& level = world.levels[i];
    lookup.positions.emplace(level.id.str(), i);
    if (level.succeeded) lookup.completed.emplace(level.id.str());
  }
  return lookup;
}

// How far right of a bar button's middle the lane for a message pointing at it from below
// reaches, in handwriting sizes: the curved arrow's tail with the room kept around it.
constexpr float k_lane_right_reach = 1.0F;
// How far left of the saved solutions' bar's middle its lane begins, in handwriting sizes: the
// curved arrow's tip, or the long arrow's half width, with that room.
constexpr float k_lane_left_reach = 0.7F;
// The summary's text keeps at least this share of the panel's width beside a lane.
constexpr float k_lane_min_text_share = 0.4F;

// The columns the top function summary of `state` keeps free for a message pointing at `target`
// from below; none where the lane would leave the text too little room.
std::optional<codeinput::SummaryLane> bar_lane_columns(const State& state,
                                                       overlay::HintTarget target) {
  if (state.width == 0 || state.height == 0) return std::nullopt;
  const codeinput::CodeInputs& panel = state.code_inputs();
  const auto w = static_cast<float>(state.width);
  // The handwriting size the messages are drawn at.
  const float s = static_cast<float>(std::min(state.width, state.height)) * state.ui_scale *
                  state.style.overlay_scale;
  const float edge = panel.panel_edge * w;
  const auto middle = [w](const common::GlRect& r) { return (r.left + r.right + 2.0F) / 4.0F * w; };
  // The lane under the saved solutions' bar runs on to the panel's edge; under the reference or
  // archive button, it starts at the window's left edge.
  codeinput::SummaryLane lane;
  if (target == overlay::HintTarget::branch_selector) {
    lane = {middle(panel.branch_select.bar.rect) - k_lane_left_reach * s, edge};
  } else {
    const common::GlRect& button = target == overlay::HintTarget::reference_button
                                       ? panel.reference_button.rect
                                       : panel.archive_button.rect;
    lane = {0.0F, middle(button) + k_lane_right_reach * s};
  }
  const float text = lane.from_px <= 0.0F ? edge - lane.to_px : lane.from_px;
  if (!(text >= k_lane_min_text_share * edge)) return std::nullopt;
  return lane;
}

// The columns the top function summary of `state` keeps free for the message its lane is held
// for; none without one.
std::optional<codeinput::SummaryLane> bar_lane_columns(const State& state) {
  if (!state.bar_lane) return std::nullopt;
  const std::optional<overlay::HintTarget> target = overlay::bar_target(state.bar_lane->kind);
  return target ? bar_lane_columns(state, *target) : std::nullopt;
}

// The lanes a message pointing at the editor's bar may still ask of the top summary: those of
// the hints not yet done and of the one the lane is held for. The rows under the summary keep
// room for the lowest of them, so that no message coming or going moves them.
std::vector<codeinput::SummaryLane> held_bar_lanes(const State& state) {
  std::vector<codeinput::SummaryLane> lanes;
  for (const overlay::TutorialHint& hint : overlay::tutorial_hints()) {
    const std::optional<overlay::HintTarget> target = overlay::bar_target(hint.kind);
    const bool held = state.bar_lane && state.bar_lane->kind == hint.kind;
    const bool done = state.done_overlays.has_value() && state.done_overlays->contains(hint.kind);
    if (!target || (!held && done)) continue;
    const std::optional<codeinput::SummaryLane> lane = bar_lane_columns(state, *target);
    if (lane && std::ranges::find(lanes, *lane) == lanes.end()) lanes.push_back(*lane);
  }
  return lanes;
}

}  // namespace

State::State() : sound(sound::Sound{}), cue_requests(sound->requests.handle()) {}
State::State(const State& other) = default;
State& State::operator=(const State& other) = default;
State::State(State&& other) noexcept = default;
State& State::operator=(State&& other) noexcept = default;
State::~State() = default;

const world::Level& State::level() const {
  return world->current();
}

State State::create(std::uint32_t width, std::uint32_t height, Fullscreen fullscreen) {
  State state;
  state.editor = compute::common::ComputeOnly<std::shared_ptr<codeinput::CodeInputs>>(
      std::make_shared<codeinput::CodeInputs>());
  state.done_overlays =
      compute::common::ComputeOnly<std::set<progress::Overlay>>(std::set<progress::Overlay>{});
  state.last_progress_sync = platform::seconds_since_start();
  *state.world = world::World::create(1.0F - state.code_panel_edge);
  state.facility = common::Boxed<facility::Facility>(
      facility::Facility::create(state.world->levels, platform::seconds_since_start()));
  // Until a profile says where the player was, the level is on screen; the profile's flag opens
  // the map.
  state.facility->viewing = false;
  state.zoomer = compute::common::ComputeOnlyBoxed<world::Zoomer>(world::Zoomer{});
  state.profiles = compute::common::ComputeOnlyBoxed<progress::Profiles>(progress::Profiles{});
  state.menus.settings.fullscreen = fullscreen == Fullscreen::yes;
  state.menus.settings.ui_scale = k_unscaled_ui_thousandths;
  state.follow_ui_scale();
  state.width = width;
  state.height = height;
  state.set_camera(world::initial_camera(state.camera_view(), state.level()));
  return state;
}

State State::make_placeholder() {
  State state = create(k_placeholder_width, k_placeholder_height, Fullscreen::no);
  state.placeholder = true;
  return state;
}

void State::set_screen(MenuScreen screen) {
  const MenuScreen old = menus.screen;
  menus.screen = screen;
  // A menu shown anew starts without the highlights it was left with.
  if (screen != MenuScreen::World) menus.page(screen).clear_focus();
  if ((old == MenuScreen::World) != (screen == MenuScreen::World)) {
    menus.switched_at = platform::seconds_since_start();
  }
}

void State::apply_settings() {
  menus.take_settings(*profiles);
  follow_ui_scale();
}

void State::follow_ui_scale() {
  // A hand-edited or damaged settings file must not make the interface unusable.
  std::uint32_t& chosen = menus.settings.ui_scale;
  chosen = std::clamp(chosen, progress::to_thousandths(static_cast<float>(k_min_ui_scale)),
                      progress::to_thousandths(static_cast<float>(k_max_ui_scale)));
  ui_scale = progress::from_thousandths(chosen);
}

void State::apply_style() {
  apply_style(style::style_document());
}

void State::apply_style(const style::YamlValue& document) {
  const float edge_before = code_panel_edge;
  enable_user_zoom = document["enable_user_zoom"].switch_value().value_or(false);
  enable_user_pan = document["enable_user_pan"].switch_value().value_or(false);
  style::read_style(style, document);
  const style::YamlValue& menu = document["menu"];
  const common::MenuSizes sizes{
      .button_width = menu["button_width"].number().value_or(common::MenuSizes{}.button_width),
      .button_height = menu["button_height"].number().value_or(common::MenuSizes{}.button_height),
      .gap = menu["gap"].number().value_or(common::MenuSizes{}.gap),
      .extra_gap = menu["extra_gap"].number().value_or(common::MenuSizes{}.extra_gap)};
  menus.layout(sizes, width, height, ui_scale);
  title::title_style(*title, document, width, height, ui_scale);
  style::read_button_style(menu_button_style, document["menu"]["button"], ui_scale);
  menu_button.rect = menu_button_rect(menu_button_style, width, height);
  if (editor.has_value() && width != 0 && height != 0) {
    codeinput::CodeInputs& panel = code_inputs();
    panel.layout(document, width, height, ui_scale, menu_button_style);
    // The lanes follow the buttons' new places.
    panel.hold_summary_lanes(held_bar_lanes(*this), width, height);
    panel.set_summary_lane(bar_lane_columns(*this), width, height);
    code_panel_edge = panel.panel_edge;
  }
  world->layout(document, width, height, code_panel_edge, ui_scale);
  // The facility view, the reference and the information panel, in this order; then the
  // credits' length; then the vault cutaway.
  if (width != 0 && height != 0) {
    place_inbox_column();
    facility->apply_style(document, width, height, ui_scale, menu_button_style, world->levels);
    const reference::ReferenceStyle panels =
        reference::read_reference_style(document, ui_scale, reference->style());
    reference->apply_style(panels, width, height, code_panel_edge, ui_scale);
    info_panel->apply_style(panels, width, height, ui_scale);
  }
  credits_duration = style::overlay_style(document);
  if (width != 0 && height != 0) vault->apply_style(document, ui_scale, width, height);
  if (edge_moved(edge_before, code_panel_edge)) {
    camera_x = world::focus_centre_x(camera_view(), zoom);
  }
}

common::GlRect menu_button_rect(const common::ButtonStyle& style, std::uint32_t width,
                                std::uint32_t height) {
  if (width == 0 || height == 0) return {};
  const common::ButtonExtent extent = common::button_extent(style, width, height);
  common::GlRect rect;
  rect.left = style.size_hpad * extent.width - 1.0F;
  rect.top = 1.0F - style.size_vpad * extent.height;
  rect.right = rect.left + extent.width;
  rect.bottom = rect.top - extent.height;
  return rect;
}

bool edge_moved(float before, float after) {
  if (before == after) return false;
  constexpr float k_same = 0x1p-23F;
  const float difference = std::fabs(before - after);
  return !(difference <= k_same ||
           difference <= k_same * std::max(std::fabs(before), std::fabs(after)));
}

ScreensInFront State::screens_in_front() const {
  ScreensInFront in_front;
  in_front.menu = menus.screen;
  in_front.title = title->showing;
  in_front.credits = credits_left > 0.0;
  const facility::Facility& map = *facility;
  in_front.facility = map.viewing;
  if (map.viewing && map.intro_started_at) {
    in_front.facility_transition = FacilityTransition{*map.intro_started_at, map.intro_s};
  }
  in_front.company_mail = map.company.message.has_value();
  in_front.inbox_open = map.inbox.button.active;
  const facility::VaultScreen& ending = *vault;
  in_front.ending = ending.showing;
  in_front.first_letter = ending.slots[0].message.has_value();
  in_front.second_letter = ending.slots[1].message.has_value();
  const reference::InfoPanel& notices = *info_panel;
  in_front.unread_notices = notices.reading();
  in_front.notices_changed_at = std::max(notices.scan_start(), notices.dismissed_at());
  in_front.reference_tab = reference->tab();
  return in_front;
}

bool State::level_open() const {
  // The credits take the input but hide nothing: the world screen beneath them keeps its face.
  return screens_in_front().beneath_credits() == FrontScreen::World &&
         world->current_outcome().has_value();
}

State State::snapshot() const {
  State copy(*this);
  if (zoomer.has_value()) {
    if (const std::optional<world::Vec2> centre = zoomer->target_centre()) {
      copy.camera_glide_end = world::CameraPosition{
          .x = centre->x, .y = centre->y, .zoom = zoomer->target_zoom().value_or(zoom)};
    }
  }
  if (editor.has_value()) *copy.code_input = code_inputs().display_copy();
  // The facility was copied with the state; copying it again as a clone would do it twice.
  copy.facility->drop_compute_parts();
  return copy;
}

void State::place_inbox_column() {
  const bool russian = menus.language == translation::Language::Ru;
  facility->inbox.column = facility::inbox_column(style, width, height, ui_scale, russian);
}

void State::rebuild_reference() {
  if (width == 0 || height == 0) return;
  world->rebuild_reference(
      [this](std::span<const world::Level* const> levels, std::uint32_t w, std::uint32_t h,
             float ui, translation::Language language) {
        reference->rebuild_from_levels(levels, w, h, ui, language);
      },
      width, height, ui_scale, menus.language);
}

codeinput::CodeInputs& State::code_inputs() {
  const std::shared_ptr<codeinput::CodeInputs>& panel = *editor;
  if (!panel) platform::fatal(compute::common::k_no_compute);
  return *panel;
}

const codeinput::CodeInputs& State::code_inputs() const {
  const std::shared_ptr<codeinput::CodeInputs>& panel = *editor;
  if (!panel) platform::fatal(compute::common::k_no_compute);
  return *panel;
}

progress::Progress& State::current_profile() {
  progress::Profiles& settings = *profiles;
  if (settings.current_profile >= settings.profiles.size()) {
    platform::fatal(fmt::format("index out of range: current profile {} of {} loaded",
                                settings.current_profile, settings.profiles.size()));
  }
  return settings.profiles[settings.current_profile];
}

const progress::Progress& State::current_profile() const {
  return const_cast<State&>(*this).current_profile();
}

void State::load_editor_level() {
  const world::Level& current = level();
  progress::Progress& profile = current_profile();
  (void)profile.level_mut(current.id.view());
  const auto record = std::ranges::find_if(profile.levels, [&](const progress::LevelProgress& r) {
    return r.id && *r.id == current.id.view();
  });
  if (record == profile.levels.end()) platform::fatal("level doesn't exist");
  const codeinput::FunctionLists functions(current.apis->begin(), current.apis->end());
  code_inputs().load_level(profile.levels, *record, levels_lookup(*world), functions,
                           current.best_scores, width, height, menus.language);
  code_inputs().hold_summary_lanes(held_bar_lanes(*this), width, height);
  editor_level = current.id.str();
}

void State::switch_level(double now) {
  apply_settings();
  leaving_level.reset();
  const progress::Progress& profile = current_profile();
  const std::uint64_t slot = profiles->current_profile;
  const bool saved_slot = slot < progress::k_profile_slots;
  title->enter_profile(
      profile, slot, profiles->in_title_screen,
      {.held = saved_slot && progress::is_slot_held(slot),
       .kept_aside = saved_slot ? progress::saves_kept_aside(slot) : progress::SavesKeptAside::None,
       .error_log = platform::error_log_place()});
  menus.choices = profile.choices;
  world->sync_progress([&](world::Level& level) { progress::restore_saved_level(level, profile); },
                       world::SavedPlace{profile.current_level_id, profile.preferred_world_speed},
                       width, height);
  apply_style();
  rebuild_reference();
  load_editor_level();
  set_camera(world::initial_camera(camera_view(), level()));
  focus_current_stage(now);
  restore_overlays(now);
  // The map takes the profile over: its locks, what it unveiled, whether it was open and the
  // mail that waits (with the intro on a fresh profile).
  if (facility->laid_out()) (void)facility->update_nodes(profile, world->levels, now);
  // The sound takes the settings' volumes: cues directly, the music by its fade.
  sound->effects_volume =
      sound::clamp_volume(progress::from_thousandths(menus.settings.volumes.sound));
  sound->set_volume(progress::from_thousandths(menus.settings.volumes.music));
}

void State::follow_bar_lane(double now) {
  if (overlay && overlay::bar_target(overlay->kind)) {
    bar_lane = overlay::BarLaneHold{.kind = overlay->kind};
  } else if (bar_lane && std::isinf(bar_lane->until)) {
    // It fades out as the views fade it: after its hold, over a fade's length.
    bar_lane->until =
        now + overlay::tutorial_hint(bar_lane->kind).fading_hold + overlay::k_hint_fade_seconds;
  }
  if (bar_lane && now >= bar_lane->until) bar_lane.reset();
  if (editor.has_value()) code_inputs().set_summary_lane(bar_lane_columns(*this), width, height);
}

void State::restore_overlays(double now) {
  const progress::Progress& profile = current_profile();
  *done_overlays = profile.shown_overlays;
  overlay.reset();
  if (profile.current_overlay) {
    overlay = overlay::CurrentOverlay{.kind = *profile.current_overlay,
                                      .since = now,
                                      .level_id = level().id.str(),
                                      .restored = true};
  }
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
  camera.fastest_speed = world->speed >= world::k_max_world_speed;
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

void State::reset_world_runs() {
  for (auto& [subject, queue] : world->probe_inbox) queue.clear();
  for (auto& [subject, queue] : world->robot_inbox) queue.clear();
  world->extra_delays.clear();
  world->current().reset_stage_runs();
  world->stopped_reset_button.hidden = true;
}

void State::reset_runs(double now) {
  const world::Level& current = level();
  const std::size_t slot = world::Zoomer::stage_under_view(current, camera_y);
  // The camera stays on a later stage only while a stage before it is still to be played.
  bool stay = false;
  for (std::size_t i = 0; i < slot && i < current.stages.size(); ++i) {
    if (!current.stages[i]->outcome) stay = true;
  }
  reset_world_runs();
  if (stay) {
    focus_stage(slot, now);
  } else {
    focus_current_stage(now);
  }
}

}  // namespace tessarine::compute
