// The profile player: the kept programs run through the turn update, the notices read with the
// key a player presses.
#include "runner/profile_player.hpp"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "codeinput/code_inputs.hpp"
#include "loop/facility_turn.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::runner {

namespace {

using robo_api::CodeableKind;

// The world time of one turn, the real pause after it (which lets the programs answer), and how
// long one level's play may take: far beyond any run of the kept programs.
constexpr double k_turn_seconds = 0.01;
constexpr auto k_turn_gap = std::chrono::microseconds(200);
constexpr auto k_play_patience = std::chrono::seconds(60);

// Turns a shown notice may take to give way to the next one after its key: one reveals it.
constexpr int k_notice_turns = 10;
// Notices one list may bring, far beyond any level's.
constexpr int k_most_notices = 100;

// The window size the profile is played in; nothing saved depends on it.
constexpr std::uint32_t k_width = 1920;
constexpr std::uint32_t k_height = 1080;

std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

}  // namespace

ProfilePlayer::ProfilePlayer()
    : now_{100.0, world::UtcTime{std::chrono::seconds(1'700'000'000)}},
      state_(State::create(k_width, k_height, Fullscreen::no)) {
  auto levels = world::parse_levels(world::embedded_level_document());
  if (!levels) throw std::runtime_error(levels.error().message);
  state_.world->set_levels(std::move(*levels), state_.width, state_.height);
  progress::Profiles settings;
  settings.profiles.push_back(progress::Progress::create());
  settings.profiles.back().preferred_world_speed = world::k_max_world_speed;
  settings.profiles.back().viewing_facility = false;
  state_.profiles = compute::common::ComputeOnlyBoxed<progress::Profiles>(std::move(settings));
  state_.switch_level(now_.seconds_since_start);
  state_.title->showing = false;
  runs_ = std::make_unique<loop::PanelRuns>(*state_.editor);
  links_.editor = runs_.get();
}

ProfilePlayer::~ProfilePlayer() {
  runs_->reset_runs();
}

std::vector<std::string> ProfilePlayer::first_levels(std::size_t count) const {
  std::vector<std::string> ids;
  for (const auto& level : state_.world->levels) {
    if (ids.size() == count) break;
    ids.emplace_back(level.id.view());
  }
  return ids;
}

bool ProfilePlayer::solve(const std::string& level, const std::filesystem::path& solutions) {
  if (state_.level().id.view() != level) {
    state_.current_profile().current_level_id = level;
    state_.switch_level(now_.seconds_since_start);
    state_.title->showing = false;
  }
  // The level's mail comes before the level on the map, and a player reads it before entering.
  if (const auto& mail = state_.level().company; mail && !mail->read) {
    loop::mark_mail_read(state_, mail->id);
  }
  // The editor takes the level's entries, and its opening notices show, in the turn.
  turn(k_turn_seconds);
  if (!read_notices()) return false;

  codeinput::CodeInputs& panel = state_.code_inputs();
  for (auto& [kind, entry] : panel.entries) {
    const char* file = kind == CodeableKind::Robot ? "robot.k" : "probe.k";
    entry.text.set_lines(codetext::SharedLines(read_lines(solutions / level / file)));
  }
  // A left click on Run, as the mouse handler leaves it for the editor's next turn.
  panel.run_button.clicked = compute::common::Modifiers{}.bits;
  const auto give_up = std::chrono::steady_clock::now() + k_play_patience;
  while (!state_.level().succeeded) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    turn(k_turn_seconds);
    std::this_thread::sleep_for(k_turn_gap);
  }
  // The notices of the completion, and then the profile takes the solved level at its next sync.
  turn(k_turn_seconds);
  return read_notices();
}

void ProfilePlayer::turn(double seconds) {
  now_.seconds_since_start += seconds;
  loop::update_state(state_, seconds, links_, now_);
}

bool ProfilePlayer::read_notices() {
  const reference::InfoPanel& notices = *state_.info_panel;
  for (int shown = 0; shown < k_most_notices; ++shown) {
    if (!notices.reading()) return true;
    // A notice takes a key only once it has been seen for a moment.
    turn(state_.style.unlock_scanning_duration);
    press_return();
    const double read_at = notices.dismissed_at();
    for (int i = 0; i < k_notice_turns && notices.dismissed_at() == read_at; ++i) {
      turn(k_turn_seconds);
    }
  }
  return !notices.reading();
}

void ProfilePlayer::press_return() {
  const auto at =
      std::chrono::nanoseconds(static_cast<std::int64_t>(now_.seconds_since_start * 1e9));
  for (const auto state :
       {compute::common::ButtonState::Pressed, compute::common::ButtonState::Released}) {
    input::handle_keyboard_input(
        held_, state_, clipboard_,
        compute::common::KeyboardInput{compute::common::VirtualKey::Return, state}, {}, at);
  }
}

}  // namespace tessarine::compute::runner
