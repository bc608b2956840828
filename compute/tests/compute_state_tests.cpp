// The game state: building it, its snapshots (compute-only parts empty, unchanging parts shared,
// the copy unaffected by later changes), switching screens and taking in the settings.
#include <gtest/gtest.h>

#include <string>

#include "platform/fatal.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute/world/level.hpp"
#include "world_step_test_support.hpp"

namespace tessarine::compute {
namespace {

// Checks the rules of the game state on its own, without the update loop. The tests build a state
// with State::create, change a few fields, run one operation, such as a copy, set_screen,
// apply_settings or reset_runs, and look at the outcome. Copies need the most care: they drop the
// profiles and the zoomer, share some parts with the live state and own the rest. Code that reads
// the profiles must therefore hold the live state.
TEST(State, CreateHoldsAPlaceholderWorldAndDefaultSettings) {
  const State placeholder = State::make_placeholder();
  EXPECT_TRUE(placeholder.is_placeholder());
  EXPECT_FALSE(placeholder.menus.settings.fullscreen);
  // A real window of the placeholder's size is not the placeholder.
  EXPECT_FALSE(
      State::create(k_placeholder_width, k_placeholder_height, Fullscreen::no).is_placeholder());

  const State state = State::create(1920, 1080, Fullscreen::yes);
  EXPECT_FALSE(state.is_placeholder());
  EXPECT_TRUE(state.has_size());
  EXPECT_TRUE(state.menus.settings.fullscreen);
  EXPECT_EQ(state.menus.screen, MenuScreen::World);
  ASSERT_EQ(state.world->levels.size(), 1U);
  EXPECT_EQ(state.level().id.view(), world::k_placeholder_level_id);
  ASSERT_TRUE(state.profiles.has_value());
  // The profiles are there from the start with default values, which lets the settings tests below
  // write into them without loading a save.
  EXPECT_EQ(*state.profiles, progress::Profiles{});
  EXPECT_EQ(state.view, common::k_mat4_identity);
  EXPECT_TRUE(state.sound_disabled);
  EXPECT_FALSE(state.quit);
}

TEST(State, ASnapshotLeavesTheProfilesOutAndSharesWhatNeverChangesInPlace) {
  State live = State::create(800, 600, Fullscreen::yes);
  live.apply_style();
  live.turns_per_second = 300;
  // A plain copy is enough to make a snapshot: copying a State is what drops the profiles and the
  // zoomer, so a copy is no full duplicate.
  const State snapshot = live;

  EXPECT_FALSE(snapshot.profiles.has_value());
  EXPECT_TRUE(live.profiles.has_value());
  EXPECT_FALSE(snapshot.zoomer.has_value());
  EXPECT_TRUE(live.zoomer.has_value());
  EXPECT_EQ(snapshot.turns_per_second, 300U);
  EXPECT_EQ(snapshot.style.highlight_colors, live.style.highlight_colors);
  // The snapshot and the live state refer to the same stage. A stage written to in place would
  // change under a snapshot already taken.
  EXPECT_EQ(snapshot.world->levels.front().stages.front(),
            live.world->levels.front().stages.front());
  EXPECT_EQ(snapshot.world->levels.front().apis, live.world->levels.front().apis);

  live.width = 1;
  // The list of levels belongs to each state, and just the parts inside a level are shared, so
  // clearing the live list leaves the snapshot its level.
  live.world->levels.clear();
  EXPECT_EQ(snapshot.width, 800U);
  EXPECT_EQ(snapshot.world->levels.size(), 1U);
}

TEST(State, ASnapshotDrawsTheFacilityWithoutItsComputeParts) {
  State live = State::create(800, 600, Fullscreen::yes);
  live.apply_style();
  live.facility->ground_y = 0.25F;
  // The live facility must have its profile first, or its absence from the snapshot would prove
  // nothing.
  ASSERT_TRUE(live.facility->profile.has_value());
  const State snapshot = live.snapshot();
  EXPECT_FALSE(snapshot.facility->profile.has_value());
  EXPECT_FALSE(snapshot.facility->unveil_timings.has_value());
  // The addresses are compared: the snapshot points at the very same rows and does not copy them.
  EXPECT_EQ(snapshot.facility->rows.get(), live.facility->rows.get());
  EXPECT_EQ(snapshot.facility->ground_y, 0.25F);
  EXPECT_TRUE(live.facility->profile.has_value()) << "the live facility keeps them";
}

// The time is stamped when exactly one of the two screens is World. Going from World to World is
// no switch and keeps the old time, as does moving between two menus.
TEST(State, OnlyLeavingOrReachingTheWorldScreenStampsTheSwitch) {
  const struct {
    MenuScreen from;
    MenuScreen to;
    bool stamped;
  } cases[] = {
      {MenuScreen::World, MenuScreen::LevelMenu, true},
      {MenuScreen::LevelMenu, MenuScreen::World, true},
      {MenuScreen::LevelMenu, MenuScreen::AudioMenu, false},
      {MenuScreen::World, MenuScreen::World, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.to));
    State state = State::create(800, 600, Fullscreen::yes);
    state.menus.screen = c.from;
    // -5.0 is a marker: a different value afterwards means that set_screen wrote a time, whatever
    // that time is.
    state.menus.switched_at = -5.0;
    state.set_screen(c.to);
    EXPECT_EQ(state.menus.screen, c.to);
    EXPECT_EQ(state.menus.switched_at != -5.0, c.stamped);
  }
}

TEST(State, ApplySettingsTakesTheLoadedSettingsIntoTheMenus) {
  // The state is created fullscreen and the loaded settings turn that off, so the `false` checked
  // below shows that the settings were taken over.
  State state = State::create(800, 600, Fullscreen::yes);
  progress::Profiles& settings = *state.profiles;
  settings.settings = {.fullscreen = false,
                       .volumes = {.sound = 250, .music = 1000},
                       .effects = progress::FxResolution::Max,
                       .snowfall = progress::Snowfall::BackgroundOnly,
                       .vsync = true};
  // The saved scale counts thousandths: 1500 becomes the factor 1.5 in the state.
  settings.settings.ui_scale = 1500;
  state.apply_settings();
  EXPECT_FALSE(state.menus.settings.fullscreen);
  EXPECT_EQ(state.menus.settings.volumes, (progress::Volumes{.sound = 250, .music = 1000}));
  EXPECT_FLOAT_EQ(state.ui_scale, 1.5F);
  EXPECT_EQ(state.menus.settings.effects, progress::FxResolution::Max);
  EXPECT_EQ(state.menus.settings.snowfall, progress::Snowfall::BackgroundOnly);
  EXPECT_TRUE(state.menus.settings.vsync);
}

// The usable range is 0.8 to 1.5 with both ends included. 1501 and 799 lie one thousandth outside
// and come back as 1.5 and 0.8, while 1150 lies inside and stays 1.15.
TEST(State, TheSavedUiScaleIsClampedToTheUsableRange) {
  const struct {
    std::uint32_t thousandths;
    float scale;
  } cases[] = {{2000, 1.5F}, {1501, 1.5F}, {1500, 1.5F}, {1150, 1.15F},
               {800, 0.8F},  {799, 0.8F},  {500, 0.8F},  {0, 0.8F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.thousandths);
    State state = State::create(800, 600, Fullscreen::yes);
    state.profiles->settings.ui_scale = c.thousandths;
    state.apply_settings();
    EXPECT_FLOAT_EQ(state.ui_scale, c.scale);
    // The clamped scale also goes into the menus: a saved 2000 is shown as 1.5 and the menus then
    // hold 1500, not 2000.
    EXPECT_EQ(state.menus.settings.ui_scale, progress::to_thousandths(c.scale))
        << "the choice saved next is the scale shown";
  }
}

TEST(State, TheCurrentLevelFallsBackToTheFirstAndAnEmptyWorldIsABrokenInvariant) {
  State state = State::create(800, 600, Fullscreen::yes);
  // The world has one level, so index 5 is past the end, and level() returns the first level
  // instead of failing.
  state.world->current_level = 5;
  EXPECT_EQ(state.level().id.view(), world::k_placeholder_level_id);
  state.world->levels.clear();
  // The exception is caught by hand because its message is checked too, which EXPECT_THROW cannot
  // do.
  try {
    (void)state.level();
    ADD_FAILURE() << "an empty world was accepted";
  } catch (const platform::FatalError& error) {
    EXPECT_EQ(error.failure().message, "World has no levels");
  }
  // An empty world can still be copied. The copy has no profiles, and the test relies on a checked
  // dereference that throws a FatalError, where an empty std::optional would be undefined
  // behaviour.
  const State snapshot = state;
  EXPECT_THROW((void)*snapshot.profiles, platform::FatalError);
}

TEST(State, ANewStateFramesItsLevelWithoutAGlide) {
  const State state = State::create(1200, 800, Fullscreen::yes);
  EXPECT_FALSE(state.zoomer->tween.has_value());
  // The expected frame comes from the state's own view and level, so the test follows a change of
  // the framing rule; the height alone is pinned to 0.
  const world::CameraPosition expected = world::initial_camera(state.camera_view(), state.level());
  EXPECT_EQ(state.camera_x, expected.x);
  EXPECT_EQ(state.camera_y, 0.0F);
  EXPECT_EQ(state.zoom, expected.zoom);
}

// A state playing a level of three normal stages, the first one undecided.
State three_stage_state() {
  State state = State::create(1200, 800, Fullscreen::yes);
  // The placeholder level has to go. With a single level left, level() returns the new one
  // whatever the current index is.
  state.world->levels.clear();
  state.world->levels.push_back(
      world::test_level("aaaa", {"x\ns", "x\ns", "x\ns"}, {}, {"robo_forward()"}));
  state.world->speed = world::k_max_world_speed;
  return state;
}

// The camera's height falls towards later stages: 5.0 is above the first stage and -30.0 is on the
// second. The second stage stays framed just while the first has no outcome; in the other two rows
// the reset goes back to stage 0.
TEST(State, AResetKeepsTheCameraOnALaterStageOnlyWhileAnEarlierOneIsUndecided) {
  const struct {
    const char* name;
    float camera_y;
    bool first_decided;
    std::size_t framed;  // the stage the camera frames after the reset
  } cases[] = {
      {"above the first stage", 5.0F, false, 0},
      {"on the second stage, the first undecided", -30.0F, false, 1},
      {"on the second stage, the first decided", -30.0F, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    State state = three_stage_state();
    // A failure counts as decided too. The reset must also clear this outcome, which the last
    // check of the loop confirms.
    if (c.first_decided) state.world->current().set_stage_outcome(world::StageOutcome::Fell);
    // The button is made visible by hand, so that finding it hidden afterwards shows the reset's
    // work.
    state.world->stopped_reset_button.hidden = false;
    state.camera_y = c.camera_y;
    state.reset_runs(0.0);
    ASSERT_TRUE(state.zoomer->tween.has_value());
    const world::CameraPosition target =
        world::focus_view(state.camera_view(), state.level(), c.framed);
    // The reset starts a glide and does not move the camera at once, so the target of the glide is
    // compared, not camera_y.
    EXPECT_FLOAT_EQ(state.zoomer->target_centre()->y, target.y);
    EXPECT_TRUE(state.world->stopped_reset_button.hidden);
    EXPECT_FALSE(state.level().stages[0]->outcome.has_value());
  }
}

}  // namespace
}  // namespace tessarine::compute
