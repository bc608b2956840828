// The facility map, the ending mails and the credits in the turn. Compute thread.
#include "loop/facility_turn.hpp"

#include <algorithm>
#include <mutex>
#include <type_traits>
#include <variant>

#include "input/route.hpp"
#include "loop/audio_update.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/sound/sound.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute/world/level_stage.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::loop {
namespace {

// The stage the camera frames when a level is entered from the map: the current stage when it is
// a normal one, else the first dark stage; none when the level has neither.
const world::LevelStage* entry_stage(const world::Level& level) {
  if (std::ranges::find(level.stages, level.bot.level) != level.stages.end() && level.bot.level) {
    return level.bot.level.get();
  }
  if (!level.dark_stages.empty() && level.dark_stages.front()) {
    return level.dark_stages.front().get();
  }
  return nullptr;
}

world::Level* unread_mail_level(world::World& world, std::optional<translation::CompanyId> wanted) {
  const auto found = std::ranges::find_if(world.levels, [&](const world::Level& level) {
    return level.company && !level.company->read && (!wanted || level.company->id == *wanted);
  });
  return found == world.levels.end() ? nullptr : &*found;
}

}  // namespace

bool GameScreens::open_facility(State& state) {
  return open_facility_view(state, now_);
}

void GameScreens::sync_level_views(State& state) {
  state.facility->layout_labels(state.world->levels);
}

bool GameScreens::start_vault_cutaway(State& state, double now) {
  state.vault->start(now);
  return state.vault->showing;
}

void reset_facility(State& state, double now) {
  facility::Facility built = facility::Facility::create(state.world->levels, now);
  built.viewing = state.facility->viewing;
  *state.facility = std::move(built);
}

bool enter_facility(State& state, double now) {
  return state.facility->enter(state.current_profile(), state.world->levels, now);
}

bool open_facility_view(State& state, double now) {
  if (state.facility->viewing) return false;
  return enter_facility(state, now);
}

void facility_turn(State& state, double now) {
  facility::Facility& map = *state.facility;
  if (state.title->showing) map.set_open(false, now);
  if (!map.viewing) return;
  std::optional<translation::CompanyId> shown;
  if (map.company.message) shown = map.company.message->company_id;
  std::visit(
      [&](const auto& outcome) {
        using Outcome = std::decay_t<decltype(outcome)>;
        if constexpr (std::is_same_v<Outcome, facility::Level>) {
          choose_level(state, outcome.id);
        } else if constexpr (std::is_same_v<Outcome, facility::MessageAcknowledged>) {
          mark_mail_read(state, shown);
        } else {
          static_assert(std::is_same_v<Outcome, facility::Nothing>);
        }
      },
      map.take_selection(now));
}

void choose_level(State& state, std::string_view id) {
  state.world->select_level(id, state.width, state.height);
  state.load_editor_level();
  // The level comes into view already framed: the map's closing covers the jump.
  const world::Level& level = state.level();
  const world::CameraView view = state.camera_view();
  const float zoom = world::Zoomer::focus_current_zoom(view, level);
  float y = 0.0F;
  if (const world::LevelStage* stage = entry_stage(level)) {
    const world::StageBounds bounds = world::stage_bounds(*stage);
    y = (bounds.min.y + bounds.max.y) * 0.5F;
  }
  state.set_camera({.x = world::focus_centre_x(view, zoom), .y = y, .zoom = zoom});
  state.zoomer->tween.reset();
}

void mark_mail_read(State& state, std::optional<translation::CompanyId> shown) {
  // The mail on screen is the one read: the map shows the first reachable level's mail, which
  // need not be the first unread one in document order.
  world::Level* level = shown ? unread_mail_level(*state.world, shown) : nullptr;
  if (level == nullptr) level = unread_mail_level(*state.world, std::nullopt);
  if (level == nullptr) {
    platform::logger(k_world_log_target)->warn("Unread company message not found");
  } else {
    level->company->read = true;
  }
  state.facility->layout_labels(state.world->levels);
}

void start_credits_roll(State& state) {
  { state.sound->stop_track(k_title_track); }
  state.start_credits();
}

void vault_turn(State& state, double now) {
  if (!state.vault->update(now)) return;
  state.current_profile().seen_vault_cutaway = true;
  start_credits_roll(state);
}

void count_down_credits(State& state, double dt, double now) {
  if (!(state.credits_left > 0.0)) return;
  state.credits_left -= dt;
  if (state.credits_left > 0.0) return;
  input::credits_ended(state, now);
}

}  // namespace tessarine::compute::loop
