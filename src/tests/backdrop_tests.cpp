// The rules of the scenery behind and in front of the world, without GL: the screen blur's pass
// sequence, the snow's motion and instance records, the snow speed's decision table, the front
// snow's alpha ramp, the area and snowfall matrix, the backdrop's picture window and the stopped
// prompt's fade. Test thread.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "draw/screen_gauss.hpp"
#include "platform/clock.hpp"
#include "recording_device.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute_common/easing.hpp"
#include "views/world/background_view.hpp"
#include "views/world/snow_brush.hpp"

namespace tessarine::views::world {
namespace {

using compute::progress::Snowfall;
using compute::world::AggregateOutcome;
using draw::GaussPass;
using draw::GaussTarget;

// ---- Screen blur -----------------------------------------------------------------------------

struct ExpectedPass {
  // The blur step along one axis: the first pass of a pair has a zero second component, the second
  // pass a zero first component.
  std::array<float, 2> direction;
  // Zero in the first pass, which reads the window copy, and 1 in every later pass of the table.
  std::uint32_t use_sm;
  float alpha;
  // The passes form a chain: each one reads what the pass before it wrote, and none reads the
  // target it is writing.
  GaussTarget reads;
  GaussTarget writes;
};

TEST(BlurPasses, PairsHalveTheirWidthAndOnlyTheLastLandsOnTheWindow) {
  // The effect size is three quarters of the window's. Rows without a second effect target use the
  // full size, where the effect and window resolutions are equal, so the rows with one are those
  // that can tell whether a pass got the right resolution.
  constexpr draw::EffectSize k_small{1440, 810};
  constexpr draw::EffectSize k_full{1920, 1080};
  const struct {
    const char* name;
    std::uint8_t quality;
    float factor;
    bool fx2;
    // In order of drawing. The list is left empty for rows that must produce no passes, and for
    // the unknown quality, where the loop checks the count alone.
    std::vector<ExpectedPass> passes;
  } cases[] = {
      {"quality 0 with a second effect target",
       0,
       1.0F,
       true,
       {{{5, 0}, 0, 1.0F, GaussTarget::Image, GaussTarget::Fx},
        {{0, 5}, 1, 1.0F, GaussTarget::Fx, GaussTarget::Fx2},
        {{2.5F, 0}, 1, 1.0F, GaussTarget::Fx2, GaussTarget::Fx},
        {{0, 2.5F}, 1, 1.0F, GaussTarget::Fx, GaussTarget::Window}}},
      {"quality 1 without one: the copy target is overwritten once read",
       1,
       1.0F,
       false,
       {{{8, 0}, 0, 1.0F, GaussTarget::Image, GaussTarget::Fx},
        {{0, 8}, 1, 1.0F, GaussTarget::Fx, GaussTarget::Image},
        {{4, 0}, 1, 1.0F, GaussTarget::Image, GaussTarget::Fx},
        {{0, 4}, 1, 1.0F, GaussTarget::Fx, GaussTarget::Window}}},
      {"quality 2: three pairs",
       2,
       1.0F,
       true,
       {{{8, 0}, 0, 1.0F, GaussTarget::Image, GaussTarget::Fx},
        {{0, 8}, 1, 1.0F, GaussTarget::Fx, GaussTarget::Fx2},
        {{4, 0}, 1, 1.0F, GaussTarget::Fx2, GaussTarget::Fx},
        {{0, 4}, 1, 1.0F, GaussTarget::Fx, GaussTarget::Fx2},
        {{2, 0}, 1, 1.0F, GaussTarget::Fx2, GaussTarget::Fx},
        {{0, 2}, 1, 1.0F, GaussTarget::Fx, GaussTarget::Window}}},
      {"a weak blur fades its last pass in",
       0,
       0.05F,
       false,
       {{{5, 0}, 0, 1.0F, GaussTarget::Image, GaussTarget::Fx},
        {{0, 5}, 1, 1.0F, GaussTarget::Fx, GaussTarget::Image},
        {{2.5F, 0}, 1, 1.0F, GaussTarget::Image, GaussTarget::Fx},
        {{0, 2.5F}, 1, 0.6F, GaussTarget::Fx, GaussTarget::Window}}},
      {"an unknown quality blurs as the highest", 9, 1.0F, true, {}},
      {"factor 0: no passes", 1, 0.0F, true, {}},
      {"a factor that is not a number: no passes", 1, std::nanf(""), true, {}},
  };
  // Qualities 0 and 1 run two pairs and quality 2 runs three. The step starts at 5 for quality 0
  // and at 8 for the others, then halves with each pair, so quality 2 goes 8, 4, 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    draw::GaussProps props;
    props.blur_factor = c.factor;
    props.alpha = 1.0F;
    const draw::EffectSize fx = c.fx2 ? k_small : k_full;
    const draw::GaussPassList list =
        draw::blur_backdrop_passes(props, c.quality, fx, {1920.0F, 1080.0F}, c.fx2);
    // Quality 9 must give six passes, the three pairs of quality 2. This has to come before the
    // size comparison, since the row's own list is empty.
    if (c.quality > 2) {
      EXPECT_EQ(list.count, 6U);
      continue;
    }
    // Fatal on a mismatch, because the loop below indexes the expected list with the actual count.
    ASSERT_EQ(list.count, c.passes.size());
    for (std::size_t i = 0; i < list.count; ++i) {
      SCOPED_TRACE(i);
      const GaussPass& pass = list.passes[i];
      const ExpectedPass& want = c.passes[i];
      EXPECT_EQ(pass.props.blur_direction, want.direction);
      EXPECT_EQ(pass.props.use_sm, want.use_sm);
      // Every pass but the last is opaque. The last blends onto the window with twelve times the
      // factor as its alpha, so a factor of 0.05 gives 0.6 and a tiny blur does not appear at full
      // strength at once.
      EXPECT_FLOAT_EQ(pass.props.alpha, want.alpha);
      EXPECT_EQ(pass.props.blur_factor, c.factor);
      EXPECT_EQ(pass.reads, want.reads);
      EXPECT_EQ(pass.writes, want.writes);
      // The last pass draws to the window and must carry the window's resolution; the passes
      // before it draw to effect-sized targets and carry that size instead.
      const bool last = i + 1 == list.count;
      const std::array<float, 2> resolution =
          last ? std::array<float, 2>{1920.0F, 1080.0F}
               : std::array<float, 2>{static_cast<float>(fx.width), static_cast<float>(fx.height)};
      EXPECT_EQ(pass.props.resolution, resolution);
    }
  }
}

TEST(BlurPasses, TheLastPassAlphaIsTwelveTimesTheFactorClamped) {
  // The product is held between 0 and 1: 0.05 gives 0.6, one twelfth just reaches 1, 0.5 would
  // give 6 and is cut to 1, and a negative factor gives 0.
  const struct {
    float factor;
    float alpha;
  } cases[] = {{0.0F, 0.0F}, {0.05F, 0.6F}, {1.0F / 12.0F, 1.0F}, {0.5F, 1.0F}, {-1.0F, 0.0F}};
  for (const auto& c : cases) {
    EXPECT_NEAR(draw::blur_last_pass_alpha(c.factor), c.alpha, 1e-6F) << c.factor;
  }
}

// A pass's program follows its own values: a copy or a blur, of the window copy or of the read
// target; a blur factor that is not a number copies, as the shader's test does.
TEST(BlurPasses, EachPassPicksTheProgramOfItsKind) {
  // The index is 0 for a copy and 2 for a blur, plus 1 when use_sm is not zero. Any nonzero use_sm
  // counts, so factor -1 with 3 gives 1, and factor 2 with 7 gives 3.
  const struct {
    float factor;
    std::uint32_t use_sm;
    std::size_t program;
  } cases[] = {{0.0F, 0, 0}, {-1.0F, 3, 1}, {std::numeric_limits<float>::quiet_NaN(), 0, 0},
               {0.5F, 0, 2}, {0.5F, 1, 3},  {2.0F, 7, 3}};
  for (const auto& c : cases) {
    draw::GaussProps props;
    props.blur_factor = c.factor;
    props.use_sm = c.use_sm;
    EXPECT_EQ(draw::gauss_program_index(props), c.program) << c.factor << " " << c.use_sm;
  }
}

// ---- Snow motion -----------------------------------------------------------------------------

TEST(SnowMotion, TheSpeedEasesUpOverPointEightAndBackFromHalfwayOverPointFour) {
  // The draws below are 0.4 s apart, under the 0.8 s gap that would restart the layer, so the
  // easing itself is what is tested.
  SnowMotion motion = SnowMotion::start(0.0);
  // The first draw with a new target keeps the resting speed for its own frame.
  EXPECT_EQ(motion.advance(0.1, 80.0), 1.0);
  // The call above already set up the new tween, though it returned the old speed. The tween
  // therefore starts at 0.1 and the next draw is the first to show movement.
  EXPECT_EQ(motion.speed_tween.from, 1.0);
  EXPECT_EQ(motion.speed_tween.to, 80.0);
  EXPECT_EQ(motion.speed_tween.duration, 0.8);
  // At 0.5 the tween has run 0.4 of its 0.8 s. The arguments are elapsed time, start, change and
  // duration, and cubic ease-out at half time covers 0.875 of the change: 1 + 79 * 0.875 = 70.125.
  EXPECT_NEAR(motion.advance(0.5, 80.0), compute::common::ease_cubic_out(0.4, 1.0, 79.0, 0.8),
              1e-12);
  // The tween ends at 0.1 + 0.8 and must give the target exactly, hence the comparison without
  // tolerance.
  EXPECT_EQ(motion.advance(0.9, 80.0), 80.0);

  // Falling back while the speed is at 60 starts halfway between 80 and 60.
  SnowMotion falling = SnowMotion::start(0.0);
  // Start time, duration, from, to and easing. Halfway through, the linear ease gives 40 + 0.5 *
  // 40 = 60, the speed used for the frame that sees the new target.
  falling.speed_tween = {0.0, 1.0, 40.0, 80.0, compute::common::ease_linear};
  EXPECT_EQ(falling.advance(0.5, 1.0), 60.0);
  // The fall starts at the midpoint of the old target and the current speed, (80 + 60) / 2 = 70,
  // so the next frame may be faster than the last one. It takes 0.4 s, half as long as the rise.
  EXPECT_EQ(falling.speed_tween.from, 70.0);
  EXPECT_EQ(falling.speed_tween.to, 1.0);
  EXPECT_EQ(falling.speed_tween.duration, 0.4);
  EXPECT_EQ(falling.advance(0.9, 1.0), 1.0);
}

TEST(SnowMotion, FallDistanceGrowsByTheUsedSpeedAndRestartsAfterAGap) {
  // The first draw at 0.1 adds 0.1 at speed 1, so a second draw at 0.5 adds 0.4 more and reaches
  // 0.5. The two rows around the limit are written as 0.1 plus the gap: 0.79 continues, while 0.8
  // itself already restarts.
  const struct {
    const char* name;
    double second_draw;
    double fall_distance;
  } cases[] = {
      {"a short gap continues", 0.5, 0.5},
      {"just below the gap continues", 0.1 + 0.79, 0.1 + 0.79},
      {"a gap of 0.8 starts from the initial pattern", 0.1 + 0.8, 0.0},
      {"a long gap starts from the initial pattern", 30.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SnowMotion motion = SnowMotion::start(0.0);
    motion.advance(0.1, 1.0);
    const double used = motion.advance(c.second_draw, 1.0);
    EXPECT_EQ(used, 1.0);
    EXPECT_NEAR(motion.fall_distance, c.fall_distance, 1e-12);
    // The draw time is recorded after a restart too; otherwise the following frame would measure
    // its gap from the older draw and restart again.
    EXPECT_EQ(motion.last_draw, c.second_draw);
  }
  // After a gap the layer is at the target at once.
  SnowMotion motion = SnowMotion::start(0.0);
  // Unlike the first draw with a new target after a short gap, this one returns 300 immediately,
  // and the tween must rest there as well, or the next frame would ease from a stale speed.
  EXPECT_EQ(motion.advance(5.0, 300.0), 300.0);
  EXPECT_EQ(motion.speed_tween.value_at(5.0), 300.0);
}

TEST(SnowMotion, TheShaderDistanceWrapsAtTwentyThousand) {
  SnowMotion motion;
  // Three full wraps and 12.5 left over. Staying below 20000 keeps a float's steps at about 0.002
  // or finer; an unwrapped distance would lose precision the longer the snow fell.
  motion.fall_distance = 20000.0 * 3 + 12.5;
  EXPECT_FLOAT_EQ(motion.shader_seconds(), 12.5F);
}

TEST(SnowMotion, ASpeedCountsAsChangedBeyondTheRoundingOfItsMagnitude) {
  constexpr double eps = std::numeric_limits<double>::epsilon();
  const double inf = std::numeric_limits<double>::infinity();
  // The tolerance scales with the speeds. One epsilon at 1.0 is rounding, four are a change. The
  // neighbour of 1e6 differs by about 1.2e-10, far more than epsilon, yet it is a single rounding
  // step there. The infinite rows need care: infinity minus infinity is not a number, and a
  // tolerance scaled by infinity is itself infinite, though infinity against 1 must count as
  // changed.
  const struct {
    double speed;
    double to;
    bool changed;
  } cases[] = {{1.0, 1.0, false},
               {80.0, 1.0, true},
               {1.0 + eps, 1.0, false},
               {1.0 + 4 * eps, 1.0, true},
               {std::nextafter(1e6, 2e6), 1e6, false},
               {inf, 1.0, true},
               {inf, inf, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(snow_speed_changed(c.speed, c.to), c.changed) << c.speed << " vs " << c.to;
  }
}

TEST(SnowParamsVisible, NothingIsDrawnForAnEmptyLayer) {
  // The rectangle lists left, top, right, bottom. Each hidden row spoils one property of the
  // visible first row: layers, alpha, width, or the top lying above the bottom.
  const struct {
    const char* name;
    float layers;
    float alpha;
    compute::common::GlRect rect;
    bool visible;
  } cases[] = {
      {"a layer", 3, 1, {0, 1, 1, -1}, true},           {"no layers", 0, 1, {0, 1, 1, -1}, false},
      {"no alpha", 3, 0, {0, 1, 1, -1}, false},         {"no width", 3, 1, {1, 1, 1, -1}, false},
      {"top below bottom", 3, 1, {0, -1, 1, 1}, false},
  };
  for (const auto& c : cases) {
    SnowParams params;
    params.layers = c.layers;
    params.alpha = c.alpha;
    params.rect = c.rect;
    EXPECT_EQ(snow_visible(params), c.visible) << c.name;
  }
}

TEST(SnowInstances, TheRecordsCarryTheLayerAndTheLook) {
  // The values differ from one another where a mix-up would matter, so a record filled from the
  // wrong field fails.
  SnowParams params;
  params.rect = {-0.2F, 1.0F, 1.0F, -1.0F};
  params.z = 17.0F / 23.0F;
  params.alpha = 0.5F;
  params.pan = {12.0F, -4.0F};
  params.adjust_factor = 1.9F;
  params.size = 0.7F;
  params.spacing = 0.35F;
  params.layers = 3.0F;
  params.smoothness = 0.8F;
  params.blur_samples = 8.0F;
  SnowLook look;
  look.zoom = 4.0F;
  look.aspect = 16.0F / 9.0F;
  look.fx_resolution = {1440.0F, 810.0F};
  const FlakeInstance flake = flake_instance(params, 7.25F, look);
  EXPECT_EQ(flake.corners, (std::array<float, 4>{-0.2F, 1.0F, 1.0F, -1.0F}));
  EXPECT_EQ(flake.seconds, 7.25F);
  EXPECT_EQ(flake.speed, 0.0015F);
  EXPECT_EQ(flake.resolution, look.fx_resolution);
  // The horizontal pan is divided by the zoom, 1.9 * 12 / 4 = 5.7, while the vertical pan is
  // scaled by the adjust factor alone, giving -7.6.
  EXPECT_FLOAT_EQ(flake.adjust[0], 1.9F * 12.0F / 4.0F);
  EXPECT_FLOAT_EQ(flake.adjust[1], 1.9F * -4.0F);
  // The layer's alpha times its smoothness: 0.5 * 0.8.
  EXPECT_FLOAT_EQ(flake.alpha, 0.4F);
  EXPECT_EQ(flake.distance_exponent, 2U);
  const SnowPostInstance post = snow_post_instance(params, 350.0, look);
  // The rectangle moved from clip space to texture space by (v + 1) / 2: the left edge -0.2
  // becomes 0.4, the top 1 stays 1 and the bottom -1 becomes 0. The second pass thus samples the
  // part of the effect target that lies under the same rectangle.
  EXPECT_EQ(post.tex_corners, (std::array<float, 4>{0.4F, 1.0F, 1.0F, 0.0F}));
  EXPECT_EQ(post.z, params.z);
  EXPECT_EQ(post.speed, 350.0F);
  EXPECT_EQ(post.aspect, look.aspect);
  EXPECT_EQ(post.max_blur_samples, 8.0F);
}

// ---- Snow speed ------------------------------------------------------------------------------

TEST(SnowSpeed, TheDecisionTable) {
  constexpr double k_factor = 80.0;
  // Play in progress with no menu open and no run ended. Each row takes a new copy and changes
  // what it names, so rows cannot affect each other.
  const auto base = [] {
    SnowSpeedInputs in;
    in.stages = AggregateOutcome::Undecided;
    in.rate = 2;
    in.world_speed = 1;
    return in;
  };
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(SnowSpeedInputs&);
    // With the factor 80, world speeds 0 and 1 give 80, speed 2 gives 160 and speed 4 gives 400.
    // Results are held between 1 and 600, and 1 is the resting speed given whenever play has
    // stopped.
    double speed;
  } cases[] = {
      {"in play at speed 1", [](SnowSpeedInputs&) {}, 80.0},
      {"in play at speed 0", [](SnowSpeedInputs& in) { in.world_speed = 0; }, 80.0},
      {"speed 2 doubles", [](SnowSpeedInputs& in) { in.world_speed = 2; }, 160.0},
      {"speed 4 five times", [](SnowSpeedInputs& in) { in.world_speed = 4; }, 400.0},
      {"speed 5 is clamped to the maximum",
       [](SnowSpeedInputs& in) {
         in.world_speed = 5;
         in.rate = 5;
       },
       600.0},
      {"a menu open", [](SnowSpeedInputs& in) { in.menu_open = true; }, 1.0},
      {"no window", [](SnowSpeedInputs& in) { in.window_empty = true; }, 1.0},
      {"a stage fell", [](SnowSpeedInputs& in) { in.stages = AggregateOutcome::Fell; }, 1.0},
      {"a stage stopped", [](SnowSpeedInputs& in) { in.stages = AggregateOutcome::Stopped; }, 1.0},
      {"solved without dark stages",
       [](SnowSpeedInputs& in) { in.stages = AggregateOutcome::Success; }, 1.0},
      {"solved with a dark stage open",
       [](SnowSpeedInputs& in) {
         // Solved main stages calm the snow unless dark stages exist and are still undecided; once
         // those are solved or failed, the speed drops to 1 as well.
         in.stages = AggregateOutcome::Success;
         in.has_dark_stages = true;
         in.dark_stages = AggregateOutcome::Undecided;
       },
       80.0},
      {"solved with the dark stages solved",
       [](SnowSpeedInputs& in) {
         in.stages = AggregateOutcome::Success;
         in.has_dark_stages = true;
         in.dark_stages = AggregateOutcome::Success;
       },
       1.0},
      {"solved with a dark stage failed",
       [](SnowSpeedInputs& in) {
         in.stages = AggregateOutcome::Success;
         in.has_dark_stages = true;
         in.dark_stages = AggregateOutcome::Fell;
       },
       1.0},
      {"a run ended with the robot idle",
       [](SnowSpeedInputs& in) {
         // At ordinary world speeds both conditions are needed. The next two rows set one each and
         // keep the snow at 80.
         in.robot_idle = true;
         in.any_run_ended = true;
       },
       1.0},
      {"the robot idle before any run", [](SnowSpeedInputs& in) { in.robot_idle = true; }, 80.0},
      {"a run ended while the robot still moves",
       [](SnowSpeedInputs& in) { in.any_run_ended = true; }, 80.0},
      {"a run ended at the fastest world speed",
       [](SnowSpeedInputs& in) {
         // At world speed 5 an ended run is enough by itself, without the robot being idle.
         in.any_run_ended = true;
         in.world_speed = 5;
       },
       1.0},
      {"an unpaused editor ignores ended runs",
       [](SnowSpeedInputs& in) {
         // Rate 5 switches the ended-run rule off: the same idle robot and ended run that gave 1
         // at rate 2 leave the speed at 80 here.
         in.rate = 5;
         in.robot_idle = true;
         in.any_run_ended = true;
       },
       80.0},
  };
  for (const auto& c : cases) {
    SnowSpeedInputs in = base();
    c.change(in);
    EXPECT_EQ(snow_speed(in, k_factor), c.speed) << c.name;
  }
  // Both results come from the factor alone, since the inputs are those of normal play. A product
  // that is not a number needs its own handling, because ordinary clamping comparisons are all
  // false for it and would let it through.
  SnowSpeedInputs in = base();
  EXPECT_EQ(snow_speed(in, std::nan("")), 1.0) << "a product that is not a number";
  EXPECT_EQ(snow_speed(in, 0.0), 1.0) << "below the minimum";
}

TEST(FrontSnow, AlphaFallsFromHalfToFifteenHundredthsBetweenThreeAndSixHundred) {
  // Linear between the two speeds and flat outside them. 375 is a quarter of the way from 300 to
  // 600, so the alpha is 0.5 - 0.25 * 0.35 = 0.4125; at 450 it is halfway, 0.325.
  const struct {
    float speed;
    float alpha;
  } cases[] = {{1.0F, 0.5F},     {300.0F, 0.5F},  {375.0F, 0.4125F},
               {450.0F, 0.325F}, {600.0F, 0.15F}, {10000.0F, 0.15F}};
  for (const auto& c : cases) {
    EXPECT_NEAR(front_snow_alpha(c.speed, 0.5F, 300.0F, 0.15F, 600.0F), c.alpha, 1e-6F) << c.speed;
  }
}

TEST(AreaScenery, AreaBySnowfall) {
  // The two flags are the back snow and the front snow. Only area 0 follows the snowfall setting
  // in full; areas 1 to 3 have no snow whatever it says. The unknown area 7 falls back to the area
  // 0 backdrop with back snow, but gets no front snow even with the setting on.
  const struct {
    std::uint8_t area;
    Snowfall snowfall;
    AreaScenery scenery;
  } cases[] = {
      {0, Snowfall::On, {Backdrop::Scaffold, true, true}},
      {0, Snowfall::BackgroundOnly, {Backdrop::Scaffold, true, false}},
      {0, Snowfall::Off, {Backdrop::Scaffold, false, false}},
      {1, Snowfall::On, {Backdrop::Shallow, false, false}},
      {1, Snowfall::BackgroundOnly, {Backdrop::Shallow, false, false}},
      {1, Snowfall::Off, {Backdrop::Shallow, false, false}},
      {2, Snowfall::On, {Backdrop::Underground, false, false}},
      {2, Snowfall::Off, {Backdrop::Underground, false, false}},
      {3, Snowfall::On, {Backdrop::Deep, false, false}},
      {3, Snowfall::BackgroundOnly, {Backdrop::Deep, false, false}},
      {7, Snowfall::On, {Backdrop::Scaffold, true, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(area_scenery(c.area, c.snowfall), c.scenery)
        << int{c.area} << " " << static_cast<int>(c.snowfall);
  }
}

TEST(BackdropWindow, TheVisibleShareGrowsWithTheZoomAndFollowsTheCamera) {
  // Left, bottom, right, top: the level reaches 50 below its top.
  const compute::world::ViewBounds bounds{-10.0F, -50.0F, 10.0F, 0.0F};
  const struct {
    const char* name;
    compute::world::ViewBounds bounds;
    float zoom;
    std::array<float, 2> camera;
    // The top moves through the part of the picture left over by the visible height. At the
    // default zoom 0.8 is visible, so the bottom of the level gives 1 - 0.8 = 0.2; at the closest
    // zoom, halfway down gives 0.5 * 0.3 = 0.15.
    float top;
    float height;
    // Sideways movement keeps the pace of vertical movement: 0.3 of the picture per 50 units of
    // level, divided by the 2.0 passed as the last argument. Five units off centre give 0.015.
    float focus_x;
  } cases[] = {
      {"closest zoom at the top", bounds, 2.6999998F, {0.0F, 0.0F}, 0.0F, 0.7F, 0.0F},
      {"default zoom at the bottom", bounds, 9.112499F, {0.0F, -50.0F}, 0.2F, 0.8F, 0.0F},
      {"halfway down", bounds, 2.6999998F, {0.0F, -25.0F}, 0.15F, 0.7F, 0.0F},
      {"off centre", bounds, 2.6999998F, {5.0F, 0.0F}, 0.0F, 0.7F, 5.0F * 0.3F / 50.0F / 2.0F},
      {"short levels reach 30 below the top",
       {-10.0F, -5.0F, 10.0F, 0.0F},
       2.6999998F,
       {0.0F, -30.0F},
       0.3F,
       0.7F,
       0.0F},
      {"no lowest stage: 30 below the top",
       {-10.0F, std::nanf(""), 10.0F, 0.0F},
       2.6999998F,
       {0.0F, -15.0F},
       0.15F,
       0.7F,
       0.0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The vertical travel spans at least 30 units. With a lowest stage at -5 the camera must reach
    // -30 to show the picture's end, and a lowest stage that is not a number gives the same 30, so
    // -15 is halfway.
    const draw::ImageFit::Cover cover =
        backdrop_window(c.bounds, c.zoom, c.camera, 0.7F, 0.8F, 2.0F);
    EXPECT_NEAR(cover.top, c.top, 1e-5F);
    EXPECT_NEAR(cover.bottom - cover.top, c.height, 1e-5F);
    EXPECT_NEAR(cover.focus_x, c.focus_x, 1e-6F);
  }
  // Only the left edge moves: the share 0.3 of the width becomes -0.4 in clip space, and the other
  // edges stay at the window's border.
  EXPECT_EQ(world_rect(0.3F), (compute::common::GlRect{2.0F * 0.3F - 1.0F, 1.0F, 1.0F, -1.0F}));
}

TEST(StoppedDim, FadesInOverAThirdOfASecond) {
  // Rises linearly to the given 0.6 over 0.333 s, so half that time gives 0.3. A negative elapsed
  // time gives 0 instead of a negative alpha, and later times hold the full value.
  const struct {
    double elapsed;
    float alpha;
  } cases[] = {{-1.0, 0.0F}, {0.0, 0.0F}, {0.1665, 0.3F}, {0.333, 0.6F}, {5.0, 0.6F}};
  for (const auto& c : cases) {
    EXPECT_NEAR(stopped_dim_alpha(c.elapsed, 0.6F), c.alpha, 1e-6F) << c.elapsed;
  }
}

}  // namespace

// ---- The background view on a recording device -----------------------------------------------

namespace {

using gpu::test_support::RecordedCall;
using gpu::test_support::RecordingDevice;

// The background view and the front snow over a recording device, drawn for one snapshot.
class RecordedScenery : public ::testing::Test {
 protected:
  // Members are built in declaration order, not in the order written here. The device must stay
  // declared before the graphics context that uses it, and the context before the view and the
  // front snow built from it.
  RecordedScenery()
      : device_(std::make_shared<RecordingDevice>()),
        graphics_(device_, device_->window_targets(1920, 1080).color,
                  device_->window_targets(1920, 1080).depth, draw::GraphicsSettings{}),
        background_(graphics_),
        front_(graphics_),
        state_(compute::State::create(1920, 1080, compute::Fullscreen::no)) {}

  struct Drawn {
    std::size_t back_draws = 0;   // by the background pass
    std::size_t front_draws = 0;  // by the foreground pass
    std::size_t quads = 0;        // queued by the foreground pass
  };

  // Draws both passes long after the brushes were made, so any snow starts afresh.
  Drawn draw() {
    const FrameContext frame{
        state_, platform::seconds_since_start() + 100.0, "", "", {}, {}, {1920.0F, 1080.0F}, 256};
    Drawn drawn;
    // The device's record keeps growing over the whole test, so each pass is counted as the
    // difference from the total before it.
    const std::size_t before = draws();
    background_.draw(graphics_, frame);
    drawn.back_draws = draws() - before;
    background_.draw_foreground(graphics_, frame, front_);
    drawn.front_draws = draws() - before - drawn.back_draws;
    // Read before the flush, which empties the queue for the next call. Flushing after both draw
    // counts are taken also keeps the quads' own draw calls out of them.
    drawn.quads = graphics_.quad_brush.queued().size();
    graphics_.quad_brush.flush(*device_);
    return drawn;
  }

  std::size_t draws() const { return device_->of_kind(RecordedCall::Kind::Draw).size(); }

  std::shared_ptr<RecordingDevice> device_;
  draw::GfxContext graphics_;
  BackgroundView background_;
  FrontSnow front_;
  compute::State state_;
};

TEST_F(RecordedScenery, EachAreaAndSnowfallDrawsItsBackdropAndSnowLayers) {
  const struct {
    const char* name;
    std::uint8_t area;
    Snowfall snowfall;
    // One for the backdrop plus two for the single back layer gives 3; the front layer's two land
    // in the other count.
    std::size_t back_draws;  // the backdrop, then two per back snow layer
    std::size_t front_draws;
  } cases[] = {
      {"surface, snow on", 0, Snowfall::On, 3, 2},
      {"surface, background only", 0, Snowfall::BackgroundOnly, 3, 0},
      {"surface, snow off", 0, Snowfall::Off, 1, 0},
      {"shallow, snow on", 1, Snowfall::On, 1, 0},
      {"underground, snow on", 2, Snowfall::On, 1, 0},
      {"deep, snow on", 3, Snowfall::On, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The state is shared by all rows, so each row sets both fields it depends on.
    state_.world->current().area = c.area;
    state_.menus.settings.snowfall = c.snowfall;
    const Drawn drawn = draw();
    EXPECT_EQ(drawn.back_draws, c.back_draws);
    EXPECT_EQ(drawn.front_draws, c.front_draws);
    // The stopped prompt is still hidden here, so no dimming quad may be queued.
    EXPECT_EQ(drawn.quads, 0U);
  }
}

TEST_F(RecordedScenery, TheStoppedDimmingDoesNotDependOnSnowfallAndTheTitleHidesEverything) {
  state_.world->current().area = 0;
  // Showing the prompt is what queues the one full dimming quad; the same count is expected with
  // snow on and off.
  state_.world->stopped_reset_button.hidden = false;
  for (const Snowfall snowfall : {Snowfall::On, Snowfall::Off}) {
    state_.menus.settings.snowfall = snowfall;
    EXPECT_EQ(draw().quads, 1U) << static_cast<int>(snowfall);
  }
  // Back to the loop's first setup with the prompt still showing, so the title is the only
  // difference and the zeros below must come from it.
  state_.menus.settings.snowfall = Snowfall::On;
  state_.title->showing = true;
  const Drawn drawn = draw();
  EXPECT_EQ(drawn.back_draws, 0U);
  EXPECT_EQ(drawn.front_draws, 0U);
  EXPECT_EQ(drawn.quads, 0U);
}

TEST_F(RecordedScenery, ThreeSnowBrushesShareOneFlakePicture) {
  // Built on the same graphics context as the two brushes in the fixture. If each brush made its
  // own picture, the handles compared below would differ.
  SnowBrush third(graphics_);
  EXPECT_EQ(third.flake(), background_.snow().flake());
  EXPECT_EQ(third.flake(), front_.brush().flake());
}

}  // namespace
}  // namespace tessarine::views::world
