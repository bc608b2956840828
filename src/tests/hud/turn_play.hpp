// A game played through the turn update as the loop plays it, for the tests that follow a player
// through a level: a profile with the levels before solved and their notices read, started as the
// loop starts one, turns on a hand clock (the process clock the buttons stamp their clicks with,
// held where the turns are) with a real pause after each for the programs to answer, and clicks
// through the pointer handler. Test thread and the programs' runtime threads.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "input/mouse_input.hpp"
#include "loop/editor_runs.hpp"
#include "loop/facility_turn.hpp"
#include "loop/state_update.hpp"
#include "platform/clock.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "test_support.hpp"
#include "world/level_document.hpp"

namespace tessarine::views::hud::turn_play {

// The world time of a turn, the real pause after it that lets the programs answer, and how long
// a wait may last: a guard against a hang only, far beyond any play here.
inline constexpr double k_turn_seconds = 0.01;
inline constexpr auto k_turn_gap = std::chrono::microseconds(200);
inline constexpr auto k_patience = std::chrono::seconds(120);
// How long after the last turn an input arrives.
inline constexpr double k_input_after_turn_s = 1e-4;
// Notices a profile reads beyond any list's length: cut to the list on restore.
inline constexpr std::uint64_t k_every_notice = 1000;

// A fresh profile that solved the levels `before` within their requirements and read all their
// notices, standing on `level` with its opening notices read.
inline compute::progress::Progress profile_at(std::span<const std::string_view> before,
                                              std::string_view level) {
  compute::progress::Progress profile = compute::progress::Progress::create();
  profile.viewing_facility = false;
  for (const std::string_view id : before) {
    compute::progress::LevelProgress& record = profile.level_mut(id);
    record.pre_scans_read = record.total_pre_scans = k_every_notice;
    record.scans_read = record.total_scans = k_every_notice;
    record.succeeded = true;
    record.satisfied_requirements = true;
  }
  compute::progress::LevelProgress& opened = profile.level_mut(level);
  opened.pre_scans_read = opened.total_pre_scans = k_every_notice;
  profile.current_level_id = std::string(level);
  return profile;
}

// Whether a game starts on the title screen.
enum class OnTitle : std::uint8_t { no, yes };

// The game's state, the panel's runs and the clocks of one play.
class TurnPlay {
 public:
  TurnPlay() = default;
  ~TurnPlay() {
    if (runs_) runs_->reset_runs();
  }
  TurnPlay(const TurnPlay&) = delete;
  TurnPlay& operator=(const TurnPlay&) = delete;

  // A game started on `profile` in a `width` x `height` window, as the loop starts one: on the
  // title screen when the settings last saved had it showing, else with the title closed on it;
  // at `ui_scale` where given, else at the settings' own.
  void start(compute::progress::Progress profile, std::uint32_t width = 1920,
             std::uint32_t height = 1080, std::optional<float> ui_scale = std::nullopt,
             OnTitle on_title = OnTitle::no) {
    if (runs_) {
      runs_->reset_runs();
      runs_.reset();
    }
    state_ = compute::State::create(width, height, compute::Fullscreen::no);
    auto levels = compute::world::parse_levels(compute::world::embedded_level_document());
    if (!levels) throw std::runtime_error(levels.error().message);
    state_.world->set_levels(std::move(*levels), state_.width, state_.height);
    // The facility's map made from the levels and everything laid out, as the game starts.
    compute::loop::reset_facility(state_, now_.seconds_since_start);
    state_.apply_style();
    compute::progress::Profiles settings;
    if (ui_scale) settings.settings.ui_scale = compute::progress::to_thousandths(*ui_scale);
    settings.profiles.push_back(std::move(profile));
    state_.profiles =
        compute::common::ComputeOnlyBoxed<compute::progress::Profiles>(std::move(settings));
    state_.profiles->in_title_screen = on_title == OnTitle::yes;
    state_.switch_level(now_.seconds_since_start);
    if (on_title == OnTitle::no) state_.title->showing = false;
    runs_ = std::make_unique<compute::loop::PanelRuns>(*state_.editor);
    links_.editor = runs_.get();
    mouse_ = {};
  }

  // A turn at least `dt` after the last one and after every input since.
  void turn(double dt = k_turn_seconds) {
    const double then = now_.seconds_since_start;
    now_.seconds_since_start = std::max(then + dt, clock_.seconds());
    clock_.set(now_.seconds_since_start);
    compute::loop::GameScreens screens(now_.seconds_since_start);
    links_.screens = &screens;
    compute::loop::update_state(state_, now_.seconds_since_start - then, links_, now_);
    links_.screens = nullptr;
  }

  // Turns by `one_turn`, with a real pause after each, until `done` holds; false when the
  // patience ran out.
  template <typename Turn, typename Done>
  bool turns_until(Turn one_turn, Done done) {
    return platform::test_support::step_until(one_turn, done, k_patience, k_turn_gap);
  }

  // The instant of an event sent now, just after the last turn, on the process clock as the
  // loop stamps the window's events.
  [[nodiscard]] compute::input::InputInstant at() {
    clock_.set(now_.seconds_since_start + k_input_after_turn_s);
    return std::chrono::duration_cast<compute::input::InputInstant>(
        std::chrono::duration<double>(clock_.seconds()));
  }

  // A left click on the middle of a button through the pointer handler.
  void click(const compute::common::Button& button) {
    const auto& r = button.rect;
    const double x = (static_cast<double>(r.left + r.right) / 2.0 + 1.0) * state_.width / 2.0;
    const double y = (1.0 - static_cast<double>(r.top + r.bottom) / 2.0) * state_.height / 2.0;
    using compute::common::ButtonState;
    using compute::common::MouseButton;
    const compute::input::InputInstant now = at();
    compute::input::handle_mouse_input(mouse_, state_, compute::common::CursorMoved{x, y}, {}, now);
    for (const ButtonState pressed : {ButtonState::Pressed, ButtonState::Released}) {
      compute::input::handle_mouse_input(
          mouse_, state_, compute::common::MouseInput{MouseButton::Left, pressed}, {}, now);
    }
  }

 protected:
  platform::HandClock clock_{platform::seconds_since_start()};
  compute::world::Now now_{clock_.seconds(),
                           compute::world::UtcTime{std::chrono::seconds(1'700'000'000)}};
  compute::State state_ = compute::State::create(1920, 1080, compute::Fullscreen::no);
  std::unique_ptr<compute::loop::PanelRuns> runs_;
  compute::loop::TurnLinks links_;
  compute::input::MouseState mouse_;
};

}  // namespace tessarine::views::hud::turn_play
