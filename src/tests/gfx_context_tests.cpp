// The graphics context on a recording device: effect sizes for the budgets and windows that
// matter, when the second effect target exists, the frame's clears in order, re-creating the
// targets; and the budget comparison and world projection the frame handler uses. Test thread.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "draw/gfx_context.hpp"
#include "recording_device.hpp"
#include "window/render_loop.hpp"
#include "window/run.hpp"

namespace tessarine::draw {
namespace {

using compute::progress::FxResolution;
using gpu::test_support::RecordedCall;
using gpu::test_support::RecordingDevice;

// The expected sizes follow from one factor for both sides, sqrt(budget / window area), never
// above 1, so the aspect ratio holds until rounding. Low on 2560 x 1440: 518,400 / 3,686,400 is
// 0.140625, whose root 0.375 gives 960 x 540. Rounding to the nearest may pass the budget
// slightly: 1358 x 764 is 1,037,512 pixels for a budget of 1,036,800. The limits of 1 and 65535
// apply to each side by itself, so a 100,000 x 10 window keeps its height of 10.
TEST(EffectSize, ScalesTheWindowDownToTheBudget) {
  const double k_max = k_fx_budgets[3];
  const struct {
    double budget;
    std::uint32_t width;
    std::uint32_t height;
    EffectSize size;
  } cases[] = {
      {k_max, 3840, 2160, {3840, 2160}},            // Max: always the window
      {k_fx_budgets[0], 1920, 1080, {960, 540}},    // Low on full HD: half each way
      {k_fx_budgets[0], 2560, 1440, {960, 540}},    // Low on 1440p: exactly the budget
      {k_fx_budgets[1], 1280, 720, {1280, 720}},    // Medium covers 1280 x 720 whole
      {k_fx_budgets[2], 1920, 1080, {1920, 1080}},  // High is full HD
      {k_fx_budgets[1], 1920, 1080, {1358, 764}},   // sqrt(0.5): rounded to the nearest
      {k_fx_budgets[0], 0, 0, {1, 1}},              // no area: still a target that can be made
      {k_fx_budgets[0], 1920, 0, {1920, 1}},
      {4.0, 100'000, 1, {632, 1}},        // never a side of 0
      {k_max, 100'000, 10, {65535, 10}},  // held at the largest side
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.budget << " " << c.width << "x" << c.height);
    EXPECT_EQ(effect_size(c.budget, c.width, c.height), c.size);
  }
}

// Near zero the tolerance is one epsilon; at 1e12 it has to grow with the values, since
// neighbouring doubles there lie about 0.00012 apart and 1e-3 is already some eight steps. The
// infinite pairs rule out a bare difference test: infinity minus infinity is NaN, and a tolerance
// scaled by infinity would accept 1e308.
TEST(EffectBudget, NearlyEqualBudgetsAreTheSame) {
  const double epsilon = std::numeric_limits<double>::epsilon();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    double a;
    double b;
    bool same;
  } cases[] = {
      {518'400.0, 518'400.0, true},
      {518'400.0, 1'036'800.0, false},
      {0.0, epsilon, true},
      {0.0, 2 * epsilon, false},
      {1e12, std::nextafter(1e12, infinity), true},  // one step apart
      {1e12, 1e12 + 1e-3, false},
      {infinity, infinity, true},
      {infinity, 1e308, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " " << c.b);
    EXPECT_EQ(same_budget(c.a, c.b), c.same);
    // Swapped arguments must give the same answer, so the tolerance can't hang on the first one
    // alone.
    EXPECT_EQ(same_budget(c.b, c.a), c.same);
  }
  EXPECT_EQ(window::fx_budget(FxResolution::Low), 518'400.0);
  EXPECT_EQ(window::fx_budget(FxResolution::Max), k_fx_budgets[3]);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own device and call
// list; contexts made within one test share both.
class GfxContextTest : public ::testing::Test {
 protected:
  GfxContext make(std::uint16_t width, std::uint16_t height, FxResolution resolution) {
    compute::progress::Profiles settings;
    settings.settings.effects = resolution;
    // The setting counts in thousandths: 1250 becomes the factor 1.25 in the context.
    settings.settings.ui_scale = 1250;
    const auto views = device_->window_targets(width, height);
    return GfxContext(device_, views.color, views.depth, window::graphics_settings(settings));
  }

  std::shared_ptr<RecordingDevice> device_ = std::make_shared<RecordingDevice>();
};

TEST_F(GfxContextTest, ASecondEffectTargetExistsOnlyBelowTheWindowsSize) {
  GfxContext low = make(1920, 1080, FxResolution::Low);
  EXPECT_EQ(low.fx_target.size(), (EffectSize{960, 540}));
  // Fatal on failure, because the next line dereferences the target.
  ASSERT_TRUE(low.fx_target2);
  EXPECT_EQ(low.fx_target2->size(), (EffectSize{960, 540}));
  EXPECT_EQ(low.image_target.size(), (EffectSize{1920, 1080}));
  EXPECT_FLOAT_EQ(low.ui_scale, 1.25F);

  GfxContext max = make(1920, 1080, FxResolution::Max);
  EXPECT_EQ(max.fx_target.size(), (EffectSize{1920, 1080}));
  EXPECT_FALSE(max.fx_target2);

  // Switching between High and Medium on full HD adds and removes the second target.
  max.resize_fx_targets(window::fx_budget(FxResolution::Medium));
  EXPECT_TRUE(max.fx_target2);
  // High equals the area of full HD, so the factor is exactly 1 and one target of the window's
  // size is enough.
  max.resize_fx_targets(window::fx_budget(FxResolution::High));
  EXPECT_FALSE(max.fx_target2);
  EXPECT_EQ(max.fx_target.size(), (EffectSize{1920, 1080}));
}

TEST_F(GfxContextTest, ClearsEveryTargetThenDepthAndStencil) {
  GfxContext graphics = make(1920, 1080, FxResolution::Low);
  // Drops whatever was recorded while the context was built, leaving only the calls of clear() to
  // compare.
  device_->calls.clear();
  graphics.clear();
  std::vector<std::pair<RecordedCall::Kind, std::uint64_t>> expected{
      {RecordedCall::Kind::ClearColor, graphics.color_target->serial()},
      {RecordedCall::Kind::ClearColor, graphics.image_target.target_view->serial()},
      {RecordedCall::Kind::ClearColor, graphics.fx_target.target_view->serial()},
      {RecordedCall::Kind::ClearColor, graphics.fx_target2->target_view->serial()},
      {RecordedCall::Kind::ClearDepth, graphics.depth_target->serial()},
      {RecordedCall::Kind::ClearStencil, graphics.depth_target->serial()},
  };
  // Only kind and serial are compared, not the clear values. Comparing whole vectors also catches
  // a missing, extra or reordered call.
  std::vector<std::pair<RecordedCall::Kind, std::uint64_t>> recorded;
  for (const RecordedCall& call : device_->calls) recorded.emplace_back(call.kind, call.serial);
  EXPECT_EQ(recorded, expected);
}

TEST_F(GfxContextTest, NewWindowViewsGetTargetsOfTheirSize) {
  // 800 x 600 is 480,000 pixels, under Medium's 1,036,800, so the effects start at the window's
  // size.
  GfxContext graphics = make(800, 600, FxResolution::Medium);
  EXPECT_FALSE(graphics.fx_target2);
  const auto views = device_->window_targets(2560, 1440);
  // Both views are replaced before set_main_views, which is passed only the budget and so must
  // take the new size from the context.
  graphics.color_target = views.color;
  graphics.depth_target = views.depth;
  graphics.set_main_views(window::fx_budget(FxResolution::Medium));
  EXPECT_EQ(graphics.image_target.size(), (EffectSize{2560, 1440}));
  EXPECT_EQ(graphics.fx_target.size(), (EffectSize{1358, 764}));
  EXPECT_TRUE(graphics.fx_target2);
  EXPECT_EQ(graphics.quad_brush.target_size(), (std::array<float, 2>{2560.0F, 1440.0F}));
}

TEST(WorldProjection, MapsTheCameraRectangleOntoTheWindow) {
  // Centre (2, -3), half height 4, a 2:1 window: x from -6 to 10, y from -7 to 1.
  const auto m = views::world_projection(2.0F, -3.0F, 4.0F, 800.0F, 400.0F);
  // Multiplies a column-major matrix by (x, y, z, 1), with the translation in m[12] to m[14]. The
  // fourth row is left out, as no perspective divide is expected.
  const auto apply = [&](float x, float y, float z) {
    return std::array<float, 3>{m[0] * x + m[4] * y + m[8] * z + m[12],
                                m[1] * x + m[5] * y + m[9] * z + m[13],
                                m[2] * x + m[6] * y + m[10] * z + m[14]};
  };
  // The half width is 4 * 800 / 400 = 8, so x = 10 maps to (10 - 2) / 8 = 1. The lower world y
  // lands at -1, without a flip, and z passes through unchanged.
  const struct {
    std::array<float, 3> world;
    std::array<float, 3> device;
  } cases[] = {
      {{2, -3, 0}, {0, 0, 0}},
      {{-6, -7, 0.5F}, {-1, -1, 0.5F}},
      {{10, 1, -0.25F}, {1, 1, -0.25F}},
  };
  for (const auto& c : cases) {
    const auto device = apply(c.world[0], c.world[1], c.world[2]);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(device[i], c.device[i], 1e-6F);
  }
}

// Both conditions must hold. The llvmpipe name carries a version and vector width, so it has to be
// found within the string, while a bare "llvm" must not count as a match.
TEST(HardwareAcceleration, NeedsAnAcceleratedFormatAndARendererOtherThanLlvmpipe) {
  EXPECT_TRUE(window::hardware_accelerated(true, "AMD Radeon RX 6600"));
  EXPECT_FALSE(window::hardware_accelerated(true, "llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_FALSE(window::hardware_accelerated(false, "AMD Radeon RX 6600"));
  EXPECT_TRUE(window::hardware_accelerated(true, "llvm"));
}

}  // namespace
}  // namespace tessarine::draw
