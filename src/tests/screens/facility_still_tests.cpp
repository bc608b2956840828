// The facility's still values: what a frame shows as values that tell two frames apart, none
// while the scroll or the unveiling runs, a hovered node's light fades in or snow falls, and a
// different value for every change a player can see. Test thread.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/easing.hpp"
#include "views/screens/facility_view.hpp"

namespace tessarine::views::screens {
namespace {

namespace cf = compute::facility;

constexpr double k_now = 500.0;
// When the glides below began: a tenth of a second before now.
constexpr float k_start = 499.9F;

class FacilityStillTest : public ::testing::Test {
 protected:
  FacilityStillTest() : state_(compute::State::create(1920, 1080, compute::Fullscreen::no)) {
    state_.apply_style();
    state_.title->showing = false;
    state_.menus.settings.snowfall = compute::progress::Snowfall::Off;
    cf::Facility& f = *state_.facility;
    f.viewing = true;
    f.unveiled = 3;
    f.unveil = cf::Tween::fixed(3.0F);
  }

  // Read from a snapshot, as the views read the state: its record of the screens in front is
  // that of the changes made.
  [[nodiscard]] std::optional<FacilityStill> still(double time = k_now) const {
    const compute::State snapshot = state_.snapshot();
    return facility_still(facility_scene(snapshot, *snapshot.facility), time);
  }

  compute::State state_;
};

TEST_F(FacilityStillTest, AFacilityNotInViewShowsNothingAndHoldsStill) {
  state_.facility->viewing = false;
  ASSERT_TRUE(still().has_value());
  EXPECT_FALSE(still()->shown);
  state_.facility->viewing = true;
  state_.title->showing = true;
  EXPECT_EQ(still(), (FacilityStill{}));
}

TEST_F(FacilityStillTest, NothingMovingGivesTheSameValuesAtAnyTime) {
  const auto first = still(k_now);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->shown);
  EXPECT_EQ(first->unveiled, 3U);
  EXPECT_EQ(first->nodes.size(), state_.facility->nodes.size());
  // The markers pulse with time; that alone does not tell frames apart.
  EXPECT_EQ(still(k_now + 0.37), first);
}

TEST_F(FacilityStillTest, MovementGivesNoneUntilItHasEnded) {
  const struct {
    const char* name;
    std::function<void(compute::State&)> change;
    double settled;  // a time at which it has stopped moving
  } cases[] = {
      {"a scroll gliding",
       [](compute::State& s) {
         s.facility->scroll = {compute::common::ease_linear_f32, k_start, 0.5F, 0.0F, 1.0F};
       },
       k_now + 1.0},
      {"nodes unveiling",
       [](compute::State& s) {
         s.facility->unveil = {compute::common::ease_linear_f32, k_start, 2.0F, 3.0F, 4.0F};
       },
       k_now + 2.0},
      {"a hovered node lighting up",
       [](compute::State& s) {
         s.facility->nodes[0].hover = compute::common::PointerRest{k_now - 0.1, 0.0F, 0.0F, 0};
       },
       k_now + 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const compute::State before = state_;
    c.change(state_);
    EXPECT_FALSE(still(k_now).has_value());
    const auto settled = still(c.settled);
    ASSERT_TRUE(settled.has_value());
    EXPECT_EQ(still(c.settled + 3.0), settled);
    state_ = before;
  }
}

TEST_F(FacilityStillTest, FallingSnowIsNeverStill) {
  for (const auto snowfall :
       {compute::progress::Snowfall::On, compute::progress::Snowfall::BackgroundOnly}) {
    state_.menus.settings.snowfall = snowfall;
    EXPECT_FALSE(still().has_value());
  }
}

TEST_F(FacilityStillTest, WhatAPlayerCanSeeChangeGivesOtherValues) {
  const struct {
    const char* name;
    std::function<void(compute::State&)> change;
  } cases[] = {
      {"another node revealed", [](compute::State& s) { s.facility->unveiled = 4; }},
      {"scrolled", [](compute::State& s) { s.facility->scroll = cf::Tween::fixed(0.5F); }},
      {"a node done", [](compute::State& s) { s.facility->nodes[0].done = true; }},
      {"a node locked", [](compute::State& s) { s.facility->nodes[0].hidden = true; }},
      {"a node hovered long enough",
       [](compute::State& s) {
         s.facility->nodes[0].hover = compute::common::PointerRest{k_now - 5.0, 0.0F, 0.0F, 0};
       }},
      {"a level played", [](compute::State& s) { s.world->levels[0].succeeded = true; }},
      {"the interface scaled", [](compute::State& s) { s.ui_scale = 1.5F; }},
      {"another language", [](compute::State& s) { s.menus.language = translation::Language::De; }},
  };
  ASSERT_FALSE(state_.facility->nodes.empty());
  const auto plain = still();
  ASSERT_TRUE(plain.has_value());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const compute::State before = state_;
    c.change(state_);
    const auto changed = still();
    ASSERT_TRUE(changed.has_value());
    EXPECT_NE(changed, plain);
    state_ = before;
  }
}

}  // namespace
}  // namespace tessarine::views::screens
