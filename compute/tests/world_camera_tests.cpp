// The camera: zoom steps, stage framing, the zoomer's tweens over a test clock, and the wheel,
// press and drag rules.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "platform/fatal.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute_common/easing.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::world {
namespace {

// Exercises the camera's arithmetic and input rules against one fixed window, so that the expected
// numbers can be worked out by hand. Small helpers build stage texts, levels and camera views; the
// tests then call either the static Zoomer functions, which return a CameraTween, or a Zoomer
// object, which holds at most one running tween. A tween carries three pairs of start and target
// value in the order zoom, centre x, centre y, while a CameraPosition lists x, y, zoom. Times are
// plain numbers passed in, so nothing waits on a real clock. Apart from constants the tests share
// no state.
constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();

// Stage texts of known size in world units (a row of n tokens is (n + 1) x 0.635 wide and
// 0.83 tall). In the test window below, with the padding of UI scale 1.0:
// small (3.175 padded wide) fits Z0; wide (8.255) needs Z1, but fits Z0 unpadded (6.985);
// huge (30.48) fits no step.
const std::string k_small = "s x";
// Ten tokens give 11 x 0.635 = 6.985, and the padding adds 1.27 to make 8.255. At Z0 the free area
// is 3 x 2.7 = 8.1 wide, which lies between the two, so the padding alone decides the step.
const std::string k_wide = "s n n n n n n n n x";
std::string huge_row() {
  std::string row = "s";
  // The s and 46 n make 47 tokens, so the row is 48 x 0.635 = 30.48 wide. The widest step shows
  // only about 3 x 9.1125 = 27.3, so the row overflows with or without padding.
  for (int i = 0; i < 46; ++i) row += " n";
  return row;
}
const std::string k_huge = huge_row();

// A window of 1000 x 500 pixels with the code panel over its left quarter: the free area runs
// from window x -0.5 to 1 and is 3 x zoom world units wide.
CameraView test_view() {
  // Width over height is 2, so half the window spans 2 x zoom world units sideways and 1 x zoom
  // upwards. Many expected values below rest on this ratio and on the panel fraction of 0.25;
  // changing either means working them out again.
  return CameraView{.x = 0.0F,
                    .y = 0.0F,
                    .zoom = k_widest_zoom_step,
                    .width = 1000,
                    .height = 500,
                    .ui_scale = 1.0F,
                    .code_panel_fraction = 0.25F};
}

// A level of the given normal and dark stage texts.
Level level_of(std::vector<std::string> normal, std::vector<std::string> dark = {}) {
  // Stage indices run through the normal stages first and then the dark ones. With three normal
  // stages, index 3 is therefore the first dark stage.
  LevelDefinition definition;
  definition.id = "cc01";
  for (const auto& text : normal) definition.stages.push_back(stage_from_text(text));
  for (const auto& text : dark) definition.dark_stages.push_back(stage_from_text(text));
  return Level::create(std::move(definition));
}

float parse_float(const char* digits) {
  // strtof rounds the decimal text to float in one go. Parsing to double and then narrowing would
  // round twice and could land on a neighbouring value, which the bit comparison would report.
  return std::strtof(digits, nullptr);
}

TEST(Camera, ZoomStepsAreTheSinglePrecisionValuesOfTheirDigits) {
  const char* digits[] = {"2.6999998", "4.0499997", "6.075", "9.112499"};
  for (std::size_t i = 0; i < k_zoom_steps.size(); ++i) {
    SCOPED_TRACE(digits[i]);
    // Comparing bits demands the exact float; an ordinary tolerance would also accept the
    // neighbouring round number.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(k_zoom_steps[i]),
              std::bit_cast<std::uint32_t>(parse_float(digits[i])));
  }
  // One unit in the last place below the round numbers, not the round numbers themselves.
  EXPECT_EQ(k_zoom_steps[0], std::nextafter(2.7F, 0.0F));
  EXPECT_EQ(k_zoom_steps[3], std::nextafter(9.1125F, 0.0F));
  // 2.7F itself has the bits 0x402CCCCD, so this is the float directly below it.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(k_zoom_steps[0]), 0x402CCCCCU);
}

TEST(Camera, NearlyEqual) {
  struct Case {
    float a;
    float b;
    bool equal;
  };
  // Just above 1.0 neighbouring floats are about 1.19e-7 apart, so one_up differs by that much and
  // the float after it by twice as much. The absolute tolerance must lie between these two. Near
  // 1000 the spacing is about 6.1e-5, which only a tolerance that grows with the values can
  // accept.
  const float one_up = std::nextafter(1.0F, 2.0F);
  const Case cases[] = {
      {1.0F, 1.0F, true},
      {1.0F, one_up, true},                               // within the absolute tolerance
      {1.0F, std::nextafter(one_up, 2.0F), false},        // two units apart
      {1000.0F, std::nextafter(1000.0F, 2000.0F), true},  // relative tolerance
      {1000.0F, 1000.001F, false},
      {k_inf, k_inf, true},
      {k_inf, -k_inf, false},
      {k_inf, std::numeric_limits<float>::max(), false},
      {k_nan, k_nan, false},
      {0.0F, -0.0F, true},
  };
  // Equal infinities need a direct comparison, because their difference is NaN. Infinity against
  // the largest float needs care too: the difference is infinite, and so would be a tolerance
  // scaled by the larger value. Both argument orders are checked because the result must be
  // symmetric.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
    EXPECT_EQ(nearly_equal(c.a, c.b), c.equal);
    EXPECT_EQ(nearly_equal(c.b, c.a), c.equal);
  }
}

TEST(Camera, FitZoomTakesTheClosestStepThatFrames) {
  struct Case {
    std::string_view name;
    const std::string& text;
    float ui_scale;
    float zoom;
  };
  // Padding applies below a UI scale of 1.25 and is gone from exactly 1.25 upwards. The wide row
  // therefore needs Z1 at the float just below 1.25 and fits Z0 at 1.25 itself.
  const Case cases[] = {
      {"small", k_small, 1.0F, k_zoom_steps[0]},
      {"wide", k_wide, 1.0F, k_zoom_steps[1]},
      {"wide without padding", k_wide, 1.25F, k_zoom_steps[0]},
      {"wide at the largest UI scale", k_wide, 1.5F, k_zoom_steps[0]},
      {"wide just below 1.25", k_wide, std::nextafter(1.25F, 0.0F), k_zoom_steps[1]},
      {"huge", k_huge, 1.0F, k_widest_zoom_step},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CameraView view = test_view();
    view.ui_scale = c.ui_scale;
    const LevelStage stage = stage_from_text(c.text);
    EXPECT_EQ(Zoomer::fit_zoom(view, stage), c.zoom);
  }
  // When no step frames the stage, fitting_zoom returns nothing, while fit_zoom falls back to the
  // widest step as the last case above shows. The wheel tests further down rely on a huge stage
  // having no framing step.
  EXPECT_FALSE(fitting_zoom(test_view(), stage_from_text(k_huge)).has_value());
}

TEST(Camera, FocusCentrePutsWorldOriginInTheMiddleOfTheFreeArea) {
  for (const float fraction : {0.0F, 0.25F, 0.4F}) {
    CameraView view = test_view();
    view.code_panel_fraction = fraction;
    const float zoom = k_zoom_steps[1];
    const float x = focus_centre_x(view, zoom);
    // The free area runs from 2 x fraction - 1 to 1 in window x, so its middle works out to the
    // fraction itself. The camera centre must then be the negative of fraction x 2 x zoom for
    // world x 0 to appear there.
    const float middle = (2.0F * fraction - 1.0F + 1.0F) * 0.5F;  // window x of the middle
    EXPECT_NEAR(middle * 2.0F * zoom + x, 0.0F, 1e-6F) << fraction;
  }
  // The middle of the free area is window x 0.25, which lies 0.25 x 2 x 4 = 2 world units right of
  // the camera centre, so the centre has to sit at -2.
  EXPECT_EQ(focus_centre_x(test_view(), 4.0F), -2.0F);
}

TEST(Camera, StageUnderView) {
  const Level with_dark = level_of({k_small, k_small, k_small}, {k_small, k_small});
  const Level without_dark = level_of({k_small, k_small, k_small});
  struct Case {
    float y;
    std::size_t with_dark;
    std::size_t without_dark;
  };
  // Stages lie 30 units apart going down, so the index is -y / 30 rounded, with halves going up:
  // -14.9 gives 0.497 and stays at 0, -15 gives 0.5 and becomes 1. Results are clamped at both
  // ends. With dark stages present the upper limit is the first dark stage, so even -1000 gives 3
  // and not 4.
  const Case cases[] = {
      {5.0F, 0, 0},   {0.0F, 0, 0},   {-14.9F, 0, 0},   {-15.0F, 1, 1},  // halves up
      {-45.0F, 2, 2}, {-75.0F, 3, 2}, {-1000.0F, 3, 2}, {-k_inf, 3, 2},
      {k_nan, 3, 2},  // counts as the last
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(Zoomer::stage_under_view(with_dark, c.y), c.with_dark);
    EXPECT_EQ(Zoomer::stage_under_view(without_dark, c.y), c.without_dark);
  }
  // Index 3 of the level with dark stages is its first dark stage.
  EXPECT_EQ(stage_at(with_dark, 3), with_dark.dark_stages[0].get());
  EXPECT_EQ(stage_at(with_dark, 5), nullptr);
  // An empty level must still give index 0; a limit computed as the stage count minus one would
  // wrap around in an unsigned type.
  EXPECT_EQ(Zoomer::stage_under_view(Level{}, -100.0F), 0U);
}

TEST(Camera, PanJumpsAtTheFastestSpeedOrWhenTheCentreStays) {
  struct Case {
    std::string_view name;
    bool fastest;
    float x;
    float y;
    float seconds;
  };
  const Case cases[] = {
      {"glides", false, 3.0F, -30.0F, k_pan_seconds},
      {"fastest speed jumps", true, 3.0F, -30.0F, 0.0F},
      {"centre stays", false, 0.0F, std::nextafter(0.0F, 1.0F), 0.0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CameraView view = test_view();
    view.fastest_speed = c.fastest;
    const CameraTween tween = Zoomer::pan_to(view, c.x, c.y, 7.0);
    EXPECT_EQ(tween.duration, c.seconds);
    EXPECT_EQ(tween.start, 7.0F);
    EXPECT_EQ(tween.easing, &common::ease_expo_in_out_f32);
    ASSERT_EQ(tween.values.size(), 3U);
    // A pan keeps the zoom by giving it the same start and target, so the tween still has its
    // three pairs.
    EXPECT_EQ(tween.values[0], std::make_pair(view.zoom, view.zoom));
    EXPECT_EQ(tween.values[1], std::make_pair(0.0F, c.x));
    EXPECT_EQ(tween.values[2], std::make_pair(0.0F, c.y));
  }
}

TEST(Camera, FocusOnAStageThatIsAlreadyCentredJumpsEvenWhenTheZoomChanges) {
  const Level level = level_of({k_small});
  CameraView view = test_view();
  // The focus x depends on the framed zoom, not on the shown one: for the small stage it is about
  // -0.5 x 2.7 = -1.35. Only the centre is copied here, so the view keeps the widest zoom and the
  // tween has a zoom change left to make, which it does at once.
  const CameraPosition focus = focus_view(view, level, 0);
  view.x = focus.x;
  view.y = focus.y;
  const CameraTween tween = Zoomer::focus_stage(view, level, 0, 1.0);
  EXPECT_EQ(tween.duration, 0.0F);
  EXPECT_EQ(tween.values[0], std::make_pair(k_widest_zoom_step, k_zoom_steps[0]));
}

TEST(Camera, FocusStageFramesTheIndexedStage) {
  const Level level = level_of({k_small, k_wide}, {k_small});
  const CameraView view = test_view();
  const CameraTween second = Zoomer::focus_stage(view, level, 1, 0.0);
  const StageBounds bounds = stage_bounds(*level.stages[1]);
  EXPECT_EQ(second.values[0].second, k_zoom_steps[1]);
  EXPECT_EQ(second.values[1].second, focus_centre_x(view, k_zoom_steps[1]));
  // The vertical target is the middle of the stage's bounds, close to -30 for index 1 and -60 for
  // index 2.
  EXPECT_EQ(second.values[2].second, (bounds.min.y + bounds.max.y) * 0.5F);
  EXPECT_LT(second.values[2].second, -29.0F);

  const CameraTween dark = Zoomer::focus_stage(view, level, 2, 0.0);
  EXPECT_EQ(dark.values[0].second, k_zoom_steps[0]);
  EXPECT_LT(dark.values[2].second, -59.0F);

  // An index past the last stage is valid input and gives the widest zoom at height 0 instead of
  // failing.
  const CameraTween beyond = Zoomer::focus_stage(view, level, 3, 0.0);
  EXPECT_EQ(beyond.values[0].second, k_widest_zoom_step);
  EXPECT_EQ(beyond.values[1].second, focus_centre_x(view, k_widest_zoom_step));
  EXPECT_EQ(beyond.values[2].second, 0.0F);
}

TEST(Camera, FocusCurrentShowsADarkStageAtTheLastNormalStagesZoom) {
  Level level = level_of({k_small, k_wide}, {k_small});
  const CameraView view = test_view();
  level.stage_run(0);
  EXPECT_EQ(Zoomer::focus_current(view, level, 0.0).values[0].second, k_zoom_steps[0]);

  level.stage_run(2);  // the dark stage, which alone would be framed at Z0
  // The zoom comes from the last normal stage, here the wide one at Z1, while the height still
  // comes from the dark stage itself.
  const CameraTween tween = Zoomer::focus_current(view, level, 0.0);
  EXPECT_EQ(tween.values[0].second, k_zoom_steps[1]);
  EXPECT_EQ(tween.values[1].second, focus_centre_x(view, k_zoom_steps[1]));
  const StageBounds dark = stage_bounds(*level.dark_stages[0]);
  EXPECT_EQ(tween.values[2].second, (dark.min.y + dark.max.y) * 0.5F);

  const CameraPosition start = initial_camera(view, level);
  // The starting camera shares that zoom and its centre x but stays at height 0, although the dark
  // stage is current.
  EXPECT_EQ(start, (CameraPosition{focus_centre_x(view, k_zoom_steps[1]), 0.0F, k_zoom_steps[1]}));
}

TEST(Camera, StepDeliversTheTargetsOnTheTurnTheTweenEnds) {
  Zoomer zoomer;
  EXPECT_FALSE(zoomer.step(0.0).has_value());
  zoomer.tween = CameraTween{.start = 10.0F,
                             .duration = 0.5F,
                             .values = {{4.0F, 2.0F}, {0.0F, 8.0F}, {-1.0F, -3.0F}},
                             .easing = common::ease_linear_f32};
  // A time before the start gives the start values, so progress is clamped at 0 and the easing
  // does not run backwards.
  EXPECT_EQ(zoomer.step(9.0), (CameraPosition{0.0F, -1.0F, 4.0F}));
  // A quarter second into a half-second tween is progress 0.5, and linear easing gives the
  // midpoints: zoom 4 to 2 gives 3, x 0 to 8 gives 4, y -1 to -3 gives -2.
  EXPECT_EQ(zoomer.step(10.25), (CameraPosition{4.0F, -2.0F, 3.0F}));
  EXPECT_EQ(zoomer.step(10.5), (CameraPosition{8.0F, -3.0F, 2.0F}));
  EXPECT_TRUE(zoomer.tween.has_value());  // not yet past its end
  // The turn that finds the tween past its end returns the exact targets once more and then drops
  // the tween. Dropping it without returning them would leave the camera short of its target
  // whenever a turn skips over the end time.
  EXPECT_EQ(zoomer.step(10.6), (CameraPosition{8.0F, -3.0F, 2.0F}));
  EXPECT_FALSE(zoomer.tween.has_value());
  EXPECT_FALSE(zoomer.step(10.7).has_value());
}

TEST(Camera, ZoomAboutKeepsTheWorldPointUnderTheCursor) {
  const CameraView view = test_view();
  const float px = 800.0F;
  const float py = 100.0F;
  const CameraTween tween = Zoomer::zoom_about(view, k_zoom_steps[2], px, py, 2.0);
  EXPECT_EQ(tween.duration, k_zoom_about_seconds);
  EXPECT_EQ(tween.easing, &common::ease_expo_out_f32);
  // Turns a cursor pixel into a world point. Pixel (800, 100) is window (0.6, 0.6), so at zoom
  // 9.1125 it lies at about (10.935, 5.4675). At zoom 6.075 the offset shrinks to (7.29, 3.645),
  // so the centre has to move by (3.645, 1.8225) to keep the point in place.
  const auto world_at = [&](float zoom, float x, float y) {
    return Vec2{(2.0F * px / 1000.0F - 1.0F) * 2.0F * zoom + x,
                (1.0F - 2.0F * py / 500.0F) * zoom + y};
  };
  const Vec2 before = world_at(view.zoom, view.x, view.y);
  const Vec2 after =
      world_at(tween.values[0].second, tween.values[1].second, tween.values[2].second);
  EXPECT_FLOAT_EQ(before.x, after.x);
  EXPECT_FLOAT_EQ(before.y, after.y);
}

// A camera resting on the focus view of the level's first stage.
CameraView resting_on(const Level& level, std::size_t stage) {
  // Centre and zoom are copied together because the focus x scales with the zoom; taking only one
  // of them would give a view that is not at focus.
  CameraView view = test_view();
  const CameraPosition focus = focus_view(view, level, stage);
  view.x = focus.x;
  view.y = focus.y;
  view.zoom = focus.zoom;
  return view;
}

TEST(Camera, WheelZoomInStopsAtTheClosestStep) {
  const Level level = level_of({k_small});
  Zoomer zoomer;
  zoomer.wheel_zoom(resting_on(level, 0), level, false, {0.5F, 0.0F}, 1.0);
  EXPECT_FALSE(zoomer.tween.has_value());
}

TEST(Camera, WheelZoomOutOntoTheFramedViewRefocuses) {
  const Level level = level_of({k_wide});
  CameraView view = resting_on(level, 0);
  view.zoom = k_zoom_steps[0];  // zoomed in one step from the framed Z1
  view.x += 1.0F;               // and moved away from the framed centre
  Zoomer zoomer;
  // One step out from Z0 reaches Z1, the framed zoom of this stage. The tween therefore heads for
  // the framed centre and drops the offset, instead of holding the point under the cursor. It
  // lasts as long as a pan but eases like a wheel zoom.
  zoomer.wheel_zoom(view, level, true, {0.5F, 0.5F}, 3.0);
  ASSERT_TRUE(zoomer.tween.has_value());
  const CameraPosition focus = focus_view(view, level, 0);
  EXPECT_EQ(zoomer.target_zoom(), k_zoom_steps[1]);
  EXPECT_EQ(zoomer.target_centre(), (Vec2{focus.x, focus.y}));
  EXPECT_EQ(zoomer.tween->easing, &common::ease_expo_out_f32);
  EXPECT_EQ(zoomer.tween->duration, k_pan_seconds);
  EXPECT_TRUE(zoomer.at_focus(view, level));

  // Once there, zooming out further does nothing.
  Zoomer rested;
  // Without user zoom the framed view is the outer limit, so no tween is started.
  rested.wheel_zoom(resting_on(level, 0), level, true, {0.5F, 0.5F}, 4.0);
  EXPECT_FALSE(rested.tween.has_value());
}

TEST(Camera, WheelZoomsAboutTheCursorWithoutRefocusing) {
  struct Case {
    std::string_view name;
    const std::string& stage;
    bool user_zoom;
    float zoom;
    bool zoom_out;
    std::optional<float> target;  // none: nothing happens
  };
  // With user zoom the wheel may use the whole range from closest to widest step. Without it, a
  // stage that no step can frame still allows zooming out to the widest, and any stage may be
  // viewed closer than its framed zoom.
  const Case cases[] = {
      {"user zoom out to the widest", k_small, true, k_zoom_steps[2], true, k_widest_zoom_step},
      {"user zoom stops at the widest", k_small, true, k_widest_zoom_step, true, std::nullopt},
      {"user zoom in", k_small, true, k_widest_zoom_step, false, k_zoom_steps[2]},
      {"user zoom in stops at the closest", k_small, true, k_zoom_steps[0], false, std::nullopt},
      {"huge stage zooms out freely", k_huge, false, k_zoom_steps[2], true, k_widest_zoom_step},
      {"huge stage at the widest", k_huge, false, k_widest_zoom_step, true, std::nullopt},
      {"zoom in below the framed view", k_wide, false, k_zoom_steps[1], false, k_zoom_steps[0]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Level level = level_of({c.stage});
    CameraView view = resting_on(level, 0);
    // Only the zoom is replaced; the centre stays where the framed view put it.
    view.zoom = c.zoom;
    view.enable_user_zoom = c.user_zoom;
    Zoomer zoomer;
    zoomer.wheel_zoom(view, level, c.zoom_out, {0.5F, 0.5F}, 1.0);
    if (!c.target) {
      EXPECT_FALSE(zoomer.tween.has_value());
      continue;
    }
    ASSERT_TRUE(zoomer.tween.has_value());
    // The target is compared with a float tolerance, since a step's result need not match the
    // table constant to the last bit.
    EXPECT_FLOAT_EQ(*zoomer.target_zoom(), *c.target);
    // About the cursor: a zoom-about tween, not the framed view.
    const CameraTween about =
        Zoomer::zoom_about(view, zoomer.tween->values[0].second, 750.0F, 125.0F, 1.0);
    EXPECT_EQ(zoomer.tween->values, about.values);
    EXPECT_EQ(zoomer.tween->duration, k_zoom_about_seconds);
  }
}

TEST(Camera, WheelStepsDuringAGlideBuildOnItsTarget) {
  const Level level = level_of({k_small});
  CameraView view = resting_on(level, 0);
  view.enable_user_zoom = true;
  view.zoom = k_widest_zoom_step;
  Zoomer zoomer;
  zoomer.wheel_zoom(view, level, false, {0.5F, 0.5F}, 1.0);
  EXPECT_FLOAT_EQ(*zoomer.target_zoom(), k_zoom_steps[2]);
  // The shown zoom has not moved yet; the second step goes on from the first one's target.
  zoomer.wheel_zoom(view, level, false, {0.5F, 0.5F}, 1.01);
  // 6.075 x 2 / 3 = 4.05, one step beyond the first target. Stepping from the shown 9.1125 would
  // give 6.075 again, and quick wheel turns would be lost.
  EXPECT_FLOAT_EQ(*zoomer.target_zoom(), k_zoom_steps[2] * 2.0F / 3.0F);
  // The new tween still starts from the shown zoom, so the picture does not jump.
  EXPECT_EQ(zoomer.tween->values[0].first, k_widest_zoom_step);
}

TEST(Camera, WheelDirection) {
  using compute::common::MouseWheel;
  using compute::common::WheelUnit;
  EXPECT_EQ(wheel_zoom_out(MouseWheel{WheelUnit::Lines, 0.0, -1.0}), true);
  EXPECT_EQ(wheel_zoom_out(MouseWheel{WheelUnit::Lines, 0.0, 2.0}), false);
  // Sideways scrolling has no direction to zoom in.
  EXPECT_EQ(wheel_zoom_out(MouseWheel{WheelUnit::Lines, 3.0, 0.0}), std::nullopt);
  // Pixel scrolling gives no zoom direction even when it is vertical; only line steps do.
  EXPECT_EQ(wheel_zoom_out(MouseWheel{WheelUnit::Pixels, 0.0, -40.0}), std::nullopt);
}

TEST(Camera, AtFocusLooksAtTheTweensTarget) {
  const Level level = level_of({k_small, k_wide});
  const CameraView resting = resting_on(level, 0);
  Zoomer zoomer;
  EXPECT_TRUE(zoomer.at_focus(resting, level));
  EXPECT_FALSE(zoomer.at_focus(test_view(), level));

  zoomer.tween = Zoomer::focus_stage(test_view(), level, 1, 0.0);
  // The view sits at height 0, over the first stage, yet counts as focused because the tween ends
  // on the second. The stage to compare with is thus found from the target centre and not from the
  // shown one.
  EXPECT_TRUE(zoomer.at_focus(test_view(), level));
  zoomer.tween = Zoomer::zoom_about(resting, k_zoom_steps[1], 900.0F, 100.0F, 0.0);
  EXPECT_FALSE(zoomer.at_focus(resting, level));
}

TEST(Camera, RetargetGlidesOnOnlyWhenTheZoomTargetMatches) {
  // The start values are the same in each call, so the tweens differ only in start time and
  // targets.
  const auto tween = [](float start, float zoom, float x, float y) {
    return CameraTween{.start = start,
                       .duration = k_pan_seconds,
                       .values = {{1.0F, zoom}, {2.0F, x}, {3.0F, y}},
                       .easing = common::ease_expo_in_out_f32};
  };
  Zoomer zoomer;
  zoomer.retarget(tween(1.0F, 4.0F, 5.0F, 6.0F));
  EXPECT_EQ(zoomer.tween->start, 1.0F);

  // Same zoom target, another centre: the running glide keeps its start and takes the targets.
  zoomer.retarget(tween(2.0F, 4.0F, 7.0F, 8.0F));
  EXPECT_EQ(zoomer.tween->start, 1.0F);
  EXPECT_EQ(zoomer.tween->values[1], std::make_pair(2.0F, 7.0F));
  EXPECT_EQ(zoomer.tween->values[2], std::make_pair(3.0F, 8.0F));

  // Same centre x target, another zoom: replaced.
  zoomer.retarget(tween(3.0F, 6.0F, 7.0F, 8.0F));
  EXPECT_EQ(zoomer.tween->start, 3.0F);
  EXPECT_EQ(zoomer.tween->values[0].second, 6.0F);
}

TEST(Camera, ResizeMovesTheCentreAtOnceAndRefocuses) {
  const Level level = level_of({k_small, k_wide});
  CameraView view = test_view();
  view.y = -31.0F;  // over the second stage
  view.zoom = k_zoom_steps[1];
  Zoomer zoomer;
  zoomer.on_resize(view, level, 5.0);
  // The view is changed in place: x is set at once to -0.5 x 4.05 = -2.025, for the zoom currently
  // shown. Height and zoom are left to the tween. The expected tween is built after this change,
  // so its start x already holds the new value.
  EXPECT_EQ(view.x, focus_centre_x(view, k_zoom_steps[1]));
  const CameraTween expected = Zoomer::focus_stage(view, level, 1, 5.0);
  EXPECT_EQ(zoomer.tween->values, expected.values);
}

TEST(Camera, PressOverTheWorldStopsTheCameraUnlessItIsFocusing) {
  const Level level = level_of({k_small});
  const CameraView view = test_view();
  const CameraTween about = Zoomer::zoom_about(view, k_zoom_steps[2], 900.0F, 100.0F, 0.0);

  Zoomer zoomer{about};
  // The panel covers the left quarter, pixels 0 to 250, so a press at 100 does not reach the world
  // and one at 600 does.
  zoomer.on_press(view, level, 100.0F);  // over the code panel
  EXPECT_TRUE(zoomer.tween.has_value());
  zoomer.on_press(view, level, 600.0F);
  EXPECT_FALSE(zoomer.tween.has_value());

  Zoomer focusing{Zoomer::focus_stage(view, level, 0, 0.0)};
  // A tween that ends on a framed stage survives the press, so a click cannot leave the camera
  // halfway to its focus.
  focusing.on_press(view, level, 600.0F);
  EXPECT_TRUE(focusing.tween.has_value());
}

TEST(Camera, DragMovesTheWorldWithThePointerWithinTheBounds) {
  const Level level = level_of({k_small});
  CameraView view = test_view();
  view.zoom = 4.0F;
  const CentreBounds bounds{{-10.0F, -40.0F}, {10.0F, 5.0F}};
  DragInput drag{.press = {600.0F, 200.0F},
                 .previous = {600.0F, 200.0F},
                 .current = {700.0F, 150.0F},
                 .world_screen = true,
                 .outcome_known = true};
  const Zoomer zoomer;
  // 100 px right is 0.2 window units, 0.2 x aspect 2 x zoom 4 world units; 50 px up is 0.8.
  const auto moved = zoomer.drag_centre(view, level, drag, bounds);
  ASSERT_TRUE(moved.has_value());
  // The centre moves against the pointer, which makes the world follow it: right by 1.6 turns into
  // -1.6, and up by 0.8 into -0.8.
  EXPECT_NEAR(moved->x, -1.6F, 1e-5F);
  EXPECT_NEAR(moved->y, -0.8F, 1e-5F);

  view.x = -9.0F;
  view.y = 4.9F;
  // Now 300 px right would move x from -9 to -13.8, and 200 px down would move y from 4.9 to 8.1;
  // each is clamped to its own bound.
  drag.current = {900.0F, 400.0F};
  EXPECT_EQ(zoomer.drag_centre(view, level, drag, bounds), (Vec2{-10.0F, 5.0F}));

  view.x = k_nan;
  view.y = k_nan;
  // A NaN centre comes out as the lower bound on each axis, so it does not spread into later
  // positions.
  EXPECT_EQ(zoomer.drag_centre(view, level, drag, bounds), (Vec2{-10.0F, -40.0F}));
}

TEST(Camera, DragIsGated) {
  const Level level = level_of({k_small});
  const CameraView loose = test_view();
  const CameraView framed = resting_on(level, 0);
  const CentreBounds bounds{{-100.0F, -100.0F}, {100.0F, 100.0F}};
  const DragInput drag{.press = {600.0F, 200.0F},
                       .previous = {600.0F, 200.0F},
                       .current = {650.0F, 200.0F},
                       .world_screen = true,
                       .outcome_known = true};
  const Zoomer zoomer;
  EXPECT_TRUE(zoomer.drag_centre(loose, level, drag, bounds).has_value());
  // A camera at focus cannot be dragged unless user pan is enabled; a loose one can be dragged
  // without that setting.
  EXPECT_FALSE(zoomer.drag_centre(framed, level, drag, bounds).has_value());
  CameraView framed_free = framed;
  framed_free.enable_user_pan = true;
  EXPECT_TRUE(zoomer.drag_centre(framed_free, level, drag, bounds).has_value());

  // Changes one field on a copy of a drag that is known to pass, so each refusal can come only
  // from that field.
  const auto blocked = [&](auto change) {
    DragInput d = drag;
    change(d);
    return !zoomer.drag_centre(loose, level, d, bounds).has_value();
  };
  EXPECT_TRUE(blocked([](DragInput& d) { d.press.x = 200.0F; }));  // pressed over the panel
  EXPECT_TRUE(blocked([](DragInput& d) { d.current = d.previous; }));
  EXPECT_TRUE(blocked([](DragInput& d) { d.world_screen = false; }));
  EXPECT_TRUE(blocked([](DragInput& d) { d.outcome_known = false; }));
  EXPECT_TRUE(blocked([](DragInput& d) { d.unlock_scan_finished = false; }));
}

TEST(Camera, ATweenWithoutThreeValuesIsABrokenInvariant) {
  Zoomer zoomer{CameraTween{.values = {{1.0F, 2.0F}, {3.0F, 4.0F}}}};
  EXPECT_THROW((void)zoomer.step(1.0), platform::FatalError);
  // Reading the target zoom needs only the first pair, but the count is still checked, so a
  // malformed tween fails here as well and not just when it is stepped.
  EXPECT_THROW((void)zoomer.target_zoom(), platform::FatalError);
}

}  // namespace
}  // namespace tessarine::compute::world
