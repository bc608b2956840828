// The play-time count: which turns add to the level's play time (in play and under a menu, not
// behind the title, the facility, the vault cutaway, the credits or unread notices, not after the
// robot reached the exit, not once solved), and how the count starts and restarts.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "loop/play_time.hpp"
#include "world_step_test_support.hpp"

namespace tessarine::compute::loop {
namespace {

using namespace std::chrono_literals;

class PlayTimeTest : public testing::Test {
 protected:
  void play(std::string_view id) {
    state_.world->levels = {world::test_level(id, {"x\ns"}, {}, {"robo_forward()"})};
    state_.world->current_level = 0;
  }

  // Two turns a second apart; the play time they added.
  std::chrono::nanoseconds two_turns(const ScreensInFront& facts) {
    const world::SolveDuration before = state_.level().solve;
    tracker_.update(state_, facts, now_);
    now_ += 1s;
    tracker_.update(state_, facts, now_);
    now_ += 1s;
    const world::SolveDuration after = state_.level().solve;
    return std::chrono::seconds(after.secs - before.secs) +
           std::chrono::nanoseconds(static_cast<std::int64_t>(after.nanos) -
                                    static_cast<std::int64_t>(before.nanos));
  }

  State state_ = State::create(1200, 800, Fullscreen::yes);
  PlayTimeTracker tracker_;
  platform::PacingInstant now_{std::chrono::seconds(1000)};
};

TEST_F(PlayTimeTest, TheTimeCountsOnlyWhileTheLevelIsInFrontAndUnsolved) {
  struct Case {
    const char* name;
    const char* level;
    std::function<void(State&, ScreensInFront&)> set;
    bool counts;
    bool tracks;  // the tracker runs (a solved level takes no more time, though)
  };
  const std::vector<Case> cases = {
      {"in play", "aaaa", [](State&, ScreensInFront&) {}, true, true},
      {"under a menu", "aaaa",
       [](State& s, ScreensInFront&) { s.menus.screen = MenuScreen::GameMenu; }, true, true},
      {"unread notices", "aaaa", [](State&, ScreensInFront& f) { f.unread_notices = true; }, false,
       false},
      {"robot at the exit", "aaaa",
       [](State& s, ScreensInFront&) {
         s.world->current().set_stage_outcome(world::StageOutcome::Success);
       },
       false, false},
      {"robot at the exit of a hint level", "24ee",
       [](State& s, ScreensInFront&) {
         s.world->current().requirement = false;
         s.world->current().set_stage_outcome(world::StageOutcome::Success);
       },
       true, true},
      {"robot fell", "aaaa",
       [](State& s, ScreensInFront&) {
         s.world->current().set_stage_outcome(world::StageOutcome::Fell);
       },
       true, true},
      {"title", "aaaa", [](State&, ScreensInFront& f) { f.title = true; }, false, false},
      {"vault", "aaaa", [](State&, ScreensInFront& f) { f.ending = true; }, false, false},
      {"facility", "aaaa", [](State&, ScreensInFront& f) { f.facility = true; }, false, false},
      {"credits", "aaaa", [](State&, ScreensInFront& f) { f.credits = true; }, false, false},
      {"solved", "aaaa", [](State& s, ScreensInFront&) { s.world->current().succeeded = true; },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_ = State::create(1200, 800, Fullscreen::yes);
    tracker_ = PlayTimeTracker{};
    play(c.level);
    ScreensInFront facts;
    c.set(state_, facts);
    EXPECT_EQ(two_turns(facts), c.counts ? std::chrono::nanoseconds(1s) : 0ns);
    EXPECT_EQ(tracker_.counting(), c.tracks);
  }
}

TEST_F(PlayTimeTest, APauseOrAnotherLevelStartsTheCountAfresh) {
  play("aaaa");
  EXPECT_EQ(two_turns({}), 1s);
  ScreensInFront title;
  title.title = true;
  tracker_.update(state_, title, now_);
  now_ += 5s;
  EXPECT_EQ(two_turns({}), 1s) << "the time behind the title is not counted";

  state_.world->levels.push_back(world::test_level("bbbb", {"x\ns"}, {}, {"robo_forward()"}));
  state_.world->current_level = 1;
  now_ += 3s;
  tracker_.update(state_, {}, now_);
  EXPECT_EQ(state_.level().solve.secs, 0U) << "the first turn on a level only starts the count";
  now_ += 250ms;
  tracker_.update(state_, {}, now_);
  EXPECT_EQ(state_.level().solve.nanos, 250'000'000U);
}

}  // namespace
}  // namespace tessarine::compute::loop
