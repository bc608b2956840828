// The level's title through the turn update on the real level document: each time an unsolved
// level comes into view, from the title screen when the game starts or from the facility, its
// title fades in and out as the statistics view draws it. Test thread.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "loop/editor_runs.hpp"
#include "loop/facility_turn.hpp"
#include "loop/state_update.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/screens/stats_view.hpp"
#include "world/level_document.hpp"

namespace tessarine::views::screens {
namespace {

namespace cl = compute::loop;
namespace cw = compute::world;

constexpr double k_start_s = 100.0;
constexpr double k_turn_s = 0.1;
// How long the player looks at the level after entering it: longer than the title's wait, fade
// in, hold and fade out.
constexpr double k_watch_s = 8.0;
// How long the player stays on the title screen or in the level before moving on: long enough
// for a title shown on arrival to have faded out.
constexpr double k_linger_s = 10.0;
// "Sense Of Direction", which the player has reached and not solved.
constexpr std::string_view k_level = "dir1";

// A profile that solved every level before `k_level` and plays it.
compute::progress::Profiles reached_profile() {
  auto levels = cw::parse_levels(cw::embedded_level_document());
  if (!levels) throw std::runtime_error(levels.error().message);
  compute::progress::Progress profile = compute::progress::Progress::create();
  for (const cw::Level& level : *levels) {
    if (level.id.view() == k_level) break;
    compute::progress::LevelProgress& record = profile.level_mut(level.id.view());
    record.succeeded = true;
    record.satisfied_requirements = true;
  }
  (void)profile.level_mut(k_level);
  profile.current_level_id = std::string(k_level);
  profile.viewing_facility = false;
  compute::progress::Profiles profiles;
  profiles.profiles.push_back(std::move(profile));
  profiles.in_title_screen = false;
  return profiles;
}

// One game from its start: the levels, the saved profiles, the title screen in front.
class Game {
 public:
  Game(compute::progress::Profiles profiles, double start) : now_{start, {}} {
    auto levels = cw::parse_levels(cw::embedded_level_document());
    if (!levels) throw std::runtime_error(levels.error().message);
    state_.world->set_levels(std::move(*levels), state_.width, state_.height);
    state_.apply_style();
    cl::reset_facility(state_, start);
    state_.profiles =
        compute::common::ComputeOnlyBoxed<compute::progress::Profiles>(std::move(profiles));
    state_.switch_level(start);
    runs_ = std::make_unique<cl::PanelRuns>(*state_.editor);
    links_.editor = runs_.get();
  }
  ~Game() { runs_->reset_runs(); }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  compute::State& state() { return state_; }
  [[nodiscard]] double now() const { return now_.seconds_since_start; }

  // A turn as the game takes it, with the screens in front of the world driven.
  void turn() {
    now_.seconds_since_start += k_turn_s;
    cl::GameScreens screens(now_.seconds_since_start);
    links_.screens = &screens;
    cl::update_state(state_, k_turn_s, links_, now_);
    links_.screens = nullptr;
  }

  void turns_for(double seconds) {
    for (double t = 0.0; t < seconds; t += k_turn_s) turn();
  }

  // Reads the notices on screen, each with Return once it has been scanned in.
  void read_notices() {
    for (int guard = 0; guard < 50 && state_.screens_in_front().unread_notices; ++guard) {
      turns_for(state_.style.unlock_scanning_duration + k_turn_s);
      (void)state_.info_panel->acknowledge_key(now(), state_.style.unlock_scanning_duration);
      turn();
    }
    ASSERT_FALSE(state_.screens_in_front().unread_notices);
  }

  // Whether the level's title shows on a frame of the next `k_watch_s` seconds, as the
  // statistics view fades it over a level without results.
  bool title_shows() {
    for (double t = 0.0; t < k_watch_s; t += k_turn_s) {
      turn();
      if (state_.screens_in_front().results_hidden() || state_.level().completed_info) continue;
      const double start = stats_fade_start(state_.title_time, state_.info_panel->dismissed_at());
      if (title_load_fade(now(), start, state_.style) > 0.5F) return true;
    }
    return false;
  }

 private:
  compute::State state_ = compute::State::create(1920, 1080, compute::Fullscreen::no);
  std::unique_ptr<cl::PanelRuns> runs_;
  cl::TurnLinks links_;
  cw::Now now_;
};

// The game started into the level once, its notices read and its title gone: what it saved.
compute::progress::Profiles played_until_saved() {
  Game first(reached_profile(), k_start_s);
  first.state().title->begin.mark_clicked(0);  // Continue
  first.turn();
  EXPECT_EQ(first.state().level().id.view(), k_level);
  EXPECT_FALSE(first.state().title->showing);
  first.read_notices();
  first.turns_for(k_linger_s);
  return *first.state().profiles;
}

// A game left in the level starts in it, behind the start-up splash when one is due.
TEST(LevelTitleTurn, StartingTheGameIntoAnUnsolvedLevelShowsItsTitle) {
  for (const bool splash : {true, false}) {
    SCOPED_TRACE(testing::Message() << "splash " << splash);
    Game game(played_until_saved(), k_start_s);
    ASSERT_FALSE(game.state().title->showing);
    ASSERT_EQ(game.state().level().id.view(), k_level);
    // The splash as the compute loop begins it with the first frame, shown its whole time.
    if (splash) game.state().splash_until = game.now() + game.state().style.splash_s;
    game.turns_for(splash ? game.state().style.splash_s + k_turn_s : 0.0);
    ASSERT_FALSE(game.state().splash_until);
    ASSERT_FALSE(game.state().screens_in_front().unread_notices) << "read in the last game";
    EXPECT_TRUE(game.title_shows());
  }
}

TEST(LevelTitleTurn, ReturningToAnUnsolvedLevelFromTheFacilityShowsItsTitle) {
  Game game(played_until_saved(), k_start_s);
  game.state().title->begin.mark_clicked(0);  // Continue
  game.turn();
  ASSERT_TRUE(game.title_shows()) << "on the first entry";
  game.turns_for(k_linger_s);

  // Exit Level in the level menu, a look at the map, and the level's node picked again.
  game.state().set_screen(compute::MenuScreen::LevelMenu);
  game.state().menus.page(compute::MenuScreen::LevelMenu).button(1).mark_clicked(0);
  game.turn();
  compute::facility::Facility& map = *game.state().facility;
  ASSERT_TRUE(map.viewing);
  map.company.message.reset();  // no mail waits in front of the map
  game.turns_for(k_linger_s);
  std::optional<std::size_t> node;
  for (std::size_t i = 0; i < map.node_count(); ++i) {
    if (map.node(i).id == k_level) node = i;
  }
  ASSERT_TRUE(node);
  map.selection = *node;
  game.turn();
  ASSERT_FALSE(map.viewing);
  ASSERT_EQ(game.state().level().id.view(), k_level);
  EXPECT_TRUE(game.title_shows());
}

}  // namespace
}  // namespace tessarine::views::screens
