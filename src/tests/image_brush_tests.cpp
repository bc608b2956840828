// The image brush without a GPU: which part of a picture each fit shows, which draws are culled,
// the constant block and vertices a draw uploads, and that a culled draw does no GPU work.
// Test thread.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "draw/image_brush.hpp"
#include "draw/image_fit.hpp"
#include "recording_device.hpp"

namespace tessarine::draw {
namespace {

using Rect = std::array<float, 4>;

::testing::AssertionResult near_rect(const Rect& actual, const Rect& expected) {
  // The tolerance is absolute, which suits texture coordinates near 0 to 1, where divisions leave
  // small rounding errors. The first side that is off ends the check, but the message prints all
  // four so the whole rectangle can be judged.
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::abs(actual[i] - expected[i]) > 1e-5F) {
      return ::testing::AssertionFailure() << "got (" << actual[0] << ", " << actual[1] << ", "
                                           << actual[2] << ", " << actual[3] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// Cover takes the largest part of the chosen rows that has the target's shape. Rows 0.2 to 0.7 of
// a 1000 x 1000 picture are 500 pixels high, so a square target takes 500 of the 1000 columns,
// centred: 0.25 to 0.75. When the rows are too narrow, the height is cut instead: a 400 x 100
// target over 100 columns needs 25 rows, centred on 0.75, giving 0.625 to 0.875.
TEST(ImageFit, TexRectShowsThePartEachFitChooses) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    ImageFit fit;
    float target_width, target_height;
    std::uint32_t image_width, image_height;
    // Left, top, right, bottom, with 0 at the picture's top. A flip swaps two opposite sides, so
    // left may be greater than right. A focus too near an edge slides the part back inside without
    // narrowing it: 0.5 to 1 is still half the width. A centre that is no number ends at the left
    // edge, so the result stays finite.
    Rect expected;
  } cases[] = {
      {"full", {ImageFit::Full{}}, 300, 100, 64, 64, {0, 0, 1, 1}},
      {"full flipped both ways: half a turn",
       {ImageFit::Full{true, true}},
       300,
       100,
       64,
       64,
       {1, 1, 0, 0}},
      {"full flipped across x", {ImageFit::Full{true, false}}, 10, 10, 64, 64, {1, 0, 0, 1}},
      {"cover of a wide picture in a square",
       {ImageFit::Cover{0, 1, 0}},
       500,
       500,
       1000,
       500,
       {0.25F, 0, 0.75F, 1}},
      {"cover focus clamped to the right edge",
       {ImageFit::Cover{0, 1, 0.4F}},
       500,
       500,
       1000,
       500,
       {0.5F, 0, 1, 1}},
      {"cover focus clamped to the left edge",
       {ImageFit::Cover{0, 1, -0.9F}},
       500,
       500,
       1000,
       500,
       {0, 0, 0.5F, 1}},
      {"cover of a band of rows",
       {ImageFit::Cover{0.2F, 0.7F, 0}},
       200,
       200,
       1000,
       1000,
       {0.25F, 0.2F, 0.75F, 0.7F}},
      {"cover with a centre that is no number",
       {ImageFit::Cover{0, 1, nan}},
       500,
       500,
       1000,
       500,
       {0, 0, 0.5F, 1}},
      {"cover of rows narrower than the target",
       {ImageFit::Cover{0.5F, 1.0F, 0}},
       400,
       100,
       100,
       100,
       {0, 0.625F, 1, 0.875F}},
      {"cover clamped to the whole picture's height",
       {ImageFit::Cover{0.8F, 1.2F, 0}},
       500,
       100,
       100,
       100,
       {0, 0.8F, 1, 1.0F}},
      {"band at the bottom",
       {ImageFit::Band{0.5F, 0}},
       100,
       100,
       100,
       100,
       {0.25F, 0.5F, 0.75F, 1}},
      {"band above a margin",
       {ImageFit::Band{0.25F, 0.25F}},
       100,
       100,
       100,
       400,
       {0, 0.5F, 1, 0.75F}},
      {"left half of a 2:1 picture", {ImageFit::Left{}}, 100, 100, 200, 100, {0, 0, 0.5F, 1}},
      {"right half of a 2:1 picture", {ImageFit::Right{}}, 100, 100, 200, 100, {0.5F, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Band gives a height and the margin under it, as fractions of the picture. Height 0.25 over
    // margin 0.25 in a 100 x 400 picture is rows 200 to 300, so 0.5 to 0.75, and those 100 rows
    // fill a square target with the full width.
    EXPECT_TRUE(
        near_rect(c.fit.tex_rect(c.target_width, c.target_height, c.image_width, c.image_height),
                  c.expected));
  }
}

// The screen runs from -1 to 1 with y upwards, so a rectangle's top is the greater number. The
// comparison with the border is strict: a left edge at exactly 1 is still drawn, one at 1.01 is
// not.
TEST(ImageBrush, DrawsThatShowNothingAreCulled) {
  const struct {
    const char* name;
    compute::common::GlRect rect;
    float alpha;
    // An absent noise alpha stands for the alpha. A draw is culled for transparency only when
    // neither value is above 0, so alpha 0 with noise alpha 0.5 must still be drawn.
    std::optional<float> noise_alpha;
    bool culled;
  } cases[] = {
      {"wholly right of the screen", {1.01F, 1, 2, -1}, 1, {}, true},
      {"left edge exactly on the right border", {1, 1, 2, -1}, 1, {}, false},
      {"wholly left", {-2, 1, -1.01F, -1}, 1, {}, true},
      {"wholly below", {-1, -1.01F, 1, -2}, 1, {}, true},
      {"wholly above", {-1, 2, 1, 1.01F}, 1, {}, true},
      {"alpha 0 and no noise alpha", {-1, 1, 1, -1}, 0, {}, true},
      {"alpha 0 with a visible noise alpha", {-1, 1, 1, -1}, 0, 0.5F, false},
      {"alpha 0.5, noise alpha 0", {-1, 1, 1, -1}, 0.5F, 0, false},
      {"negative alpha and noise alpha", {-1, 1, 1, -1}, -1, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The other parameters keep their defaults, so a row's outcome depends on its rectangle and
    // two alphas alone.
    ImageDrawParams params;
    params.rect = c.rect;
    params.alpha = c.alpha;
    params.noise_alpha = c.noise_alpha;
    EXPECT_EQ(image_culled(params), c.culled);
  }
}

TEST(ImageBrush, PropsResolveTheirDefaults) {
  ImageDrawParams plain;
  plain.alpha = 0.7F;
  plain.noise = 0.25F;
  plain.noise_grid = {4, 5};
  plain.multiply_color = {0.5F, 0.6F, 0.7F, 0.8F};
  // The second argument comes through as the noise seed.
  const ImageProps a = image_props(plain, 3.5F);
  EXPECT_EQ(a.noise_alpha, 0.7F);  // the alpha when absent
  EXPECT_EQ(a.noise_brightness, 1.0F);
  EXPECT_EQ(a.noise_seed, 3.5F);
  // The block holds plain floats, so whether a new colour was given travels as 0 or 1 beside the
  // colour, which is all zeros when absent.
  EXPECT_EQ(a.change_color, 0.0F);
  EXPECT_EQ(a.new_color, (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_EQ(a.noise_grid, (std::array<float, 2>{4, 5}));
  EXPECT_EQ(a.multiply_color, plain.multiply_color);

  ImageDrawParams recoloured = plain;
  recoloured.new_color = std::array<float, 4>{1, 0, 0, 0.5F};
  recoloured.noise_alpha = 0.2F;
  recoloured.noise_brightness = 3.0F;
  const ImageProps b = image_props(recoloured, 1.0F);
  EXPECT_EQ(b.change_color, 1.0F);
  EXPECT_EQ(b.new_color, (std::array<float, 4>{1, 0, 0, 0.5F}));
  // A noise alpha that is given wins over the alpha, still 0.7 here.
  EXPECT_EQ(b.noise_alpha, 0.2F);
  EXPECT_EQ(b.noise_brightness, 3.0F);
}

TEST(ImageBrush, VerticesRunLeftBottomLeftTopRightTopRightBottom) {
  const auto v = image_vertices({-0.5F, 0.5F, 0.25F, -0.75F}, 0.3F, {0.1F, 0.2F, 0.9F, 0.8F});
  // Each row is x, y, depth, u, v. The first corner pairs the rectangle's bottom, -0.75, with the
  // texture's bottom, 0.8; mixing up the two directions would turn the picture upside down.
  const std::array<std::array<float, 5>, 4> expected{{{-0.5F, -0.75F, 0.3F, 0.1F, 0.8F},
                                                      {-0.5F, 0.5F, 0.3F, 0.1F, 0.2F},
                                                      {0.25F, 0.5F, 0.3F, 0.9F, 0.2F},
                                                      {0.25F, -0.75F, 0.3F, 0.9F, 0.8F}}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i].position,
              (std::array<float, 3>{expected[i][0], expected[i][1], expected[i][2]}));
    EXPECT_EQ(v[i].uv, (std::array<float, 2>{expected[i][3], expected[i][4]}));
  }
}

TEST(ImageBrush, ACulledDrawDoesNoGpuWorkAndADrawUploadsOnce) {
  // Shared with the graphics context, so the test can read the calls recorded on the same device.
  auto device = std::make_shared<gpu::test_support::RecordingDevice>();
  const auto targets = device->window_targets(200, 100);
  GfxContext graphics(device, targets.color, targets.depth, GraphicsSettings{});
  gpu::TextureDesc desc;
  desc.width = 8;
  desc.height = 8;
  desc.format = gpu::Format::Bc3RgbaSrgb;
  auto texture = gpu::or_fatal(device->create_texture(desc, {}));
  auto view = gpu::or_fatal(device->create_shader_view(texture, {0, 0}));
  ImageBrush brush(graphics, BrushImage{view, 8, 8, {}}, 1.0F, gpu::Filter::Bilinear,
                   gpu::Wrap::Clamp);
  using Kind = gpu::test_support::RecordedCall::Kind;
  const auto count = [&](Kind kind) { return device->of_kind(kind).size(); };
  // Counted after the brush is made, so uploads from the setup do not enter the comparisons below.
  const std::size_t updates = count(Kind::UpdateBuffer);

  ImageDrawParams culled;
  culled.rect = {1.5F, 1, 2, -1};
  brush.draw(graphics, culled);
  EXPECT_EQ(count(Kind::UpdateBuffer), updates);
  EXPECT_EQ(count(Kind::Draw), 0U);

  brush.draw(graphics, ImageDrawParams{});
  EXPECT_EQ(count(Kind::UpdateBuffer), updates + 2);  // the props and the vertices
  ASSERT_EQ(count(Kind::Draw), 1U);
  // Four corners drawn as two triangles take six indices.
  EXPECT_EQ(device->of_kind(Kind::Draw)[0]->slice.count, 6U);

  // Noise (a positive amount, or not a number) draws with a second program, made on its first
  // use only; draws without noise keep the first.
  const std::size_t pipelines = count(Kind::CreatePipeline);
  ImageDrawParams noisy;
  noisy.noise = 0.5F;
  brush.draw(graphics, noisy);
  noisy.noise = std::numeric_limits<float>::quiet_NaN();
  brush.draw(graphics, noisy);
  brush.draw(graphics, ImageDrawParams{});
  // Three more draws, two of them noisy, add a single pipeline.
  EXPECT_EQ(count(Kind::CreatePipeline), pipelines + 1);
  // In order: plain, noise 0.5, noise not a number, plain. Equal serials mean the same program, so
  // the last draw must match the first.
  const auto draws = device->of_kind(Kind::Draw);
  ASSERT_EQ(draws.size(), 4U);
  EXPECT_NE(draws[1]->serial, draws[0]->serial);
  EXPECT_EQ(draws[2]->serial, draws[1]->serial);
  EXPECT_EQ(draws[3]->serial, draws[0]->serial);
}

}  // namespace
}  // namespace tessarine::draw
