// The game state: building it, its snapshots (compute-only parts empty, unchanging parts shared,
// the copy unaffected by later changes), switching screens and taking in the settings.
#include <gtest/gtest.h>

#include <string>

#include "platform/fatal.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/level.hpp"

namespace tessarine::compute {
namespace {

TEST(State, CreateHoldsAPlaceholderWorldAndDefaultSettings) {
  const State placeholder = State::create(k_placeholder_width, k_placeholder_height, false);
  EXPECT_TRUE(placeholder.is_placeholder());
  EXPECT_FALSE(placeholder.menus.fullscreen);

  const State state = State::create(1920, 1080, true);
  EXPECT_FALSE(state.is_placeholder());
  EXPECT_TRUE(state.has_size());
  EXPECT_TRUE(state.menus.fullscreen);
  EXPECT_EQ(state.menus.screen, MenuScreen::World);
  ASSERT_EQ(state.levels.size(), 1U);
  EXPECT_EQ(state.level().id.view(), world::k_placeholder_level_id);
  ASSERT_TRUE(state.profiles.has_value());
  EXPECT_EQ(*state.profiles, progress::Profiles{});
  EXPECT_EQ(state.zoom, k_widest_zoom);
  EXPECT_EQ(state.view, common::k_mat4_identity);
  EXPECT_TRUE(state.sound_disabled);
  EXPECT_FALSE(state.quit);
}

TEST(State, ASnapshotLeavesTheProfilesOutAndSharesWhatNeverChangesInPlace) {
  State live = State::create(800, 600, true);
  live.apply_style();
  live.turns_per_second = 300;
  const State snapshot = live;

  EXPECT_FALSE(snapshot.profiles.has_value());
  EXPECT_TRUE(live.profiles.has_value());
  EXPECT_EQ(snapshot.turns_per_second, 300U);
  EXPECT_EQ(snapshot.style.highlight_colors, live.style.highlight_colors);
  EXPECT_EQ(snapshot.levels.front().stages.front(), live.levels.front().stages.front());
  EXPECT_EQ(snapshot.levels.front().apis, live.levels.front().apis);

  live.width = 1;
  live.levels.clear();
  EXPECT_EQ(snapshot.width, 800U);
  EXPECT_EQ(snapshot.levels.size(), 1U);
}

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
    State state = State::create(800, 600, true);
    state.menus.screen = c.from;
    state.menus.switched_at = -5.0;
    state.set_screen(c.to);
    EXPECT_EQ(state.menus.screen, c.to);
    EXPECT_EQ(state.menus.switched_at != -5.0, c.stamped);
  }
}

TEST(State, ApplySettingsTakesTheLoadedSettingsIntoTheMenus) {
  State state = State::create(800, 600, true);
  progress::Profiles& settings = *state.profiles;
  settings.fullscreen = false;
  settings.sound_vol = 250;
  settings.music_vol = 1000;
  settings.ui_scale = 1500;
  settings.fx_resolution = progress::FxResolution::Max;
  settings.snowfall = progress::Snowfall::BackgroundOnly;
  settings.vsync = true;
  state.apply_settings();
  EXPECT_FALSE(state.menus.fullscreen);
  EXPECT_FLOAT_EQ(state.menus.sound_volume, 0.25F);
  EXPECT_FLOAT_EQ(state.menus.music_volume, 1.0F);
  EXPECT_FLOAT_EQ(state.ui_scale, 1.5F);
  EXPECT_EQ(state.menus.effects, progress::FxResolution::Max);
  EXPECT_EQ(state.menus.snowfall, progress::Snowfall::BackgroundOnly);
  EXPECT_TRUE(state.menus.vsync);
}

TEST(State, TheCurrentLevelFallsBackToTheFirstAndAnEmptyWorldIsABrokenInvariant) {
  State state = State::create(800, 600, true);
  state.current_level = 5;
  EXPECT_EQ(state.level().id.view(), world::k_placeholder_level_id);
  state.levels.clear();
  try {
    (void)state.level();
    ADD_FAILURE() << "an empty world was accepted";
  } catch (const platform::FatalError& error) {
    EXPECT_EQ(error.failure().message, "World has no levels");
  }
  const State snapshot = state;
  EXPECT_THROW((void)*snapshot.profiles, platform::FatalError);
}

}  // namespace
}  // namespace tessarine::compute
