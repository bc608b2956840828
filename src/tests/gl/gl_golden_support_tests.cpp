// The golden support itself, without drawing: the PNG writer's files read back as written (RGB when
// opaque, RGBA otherwise), shrinking averages whole blocks, and regions that cannot be taken from a
// picture are refused before anything is compared or written. Test thread.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "golden.hpp"

namespace tessarine::gpu::test_support {
namespace {

// A picture whose every channel differs from its neighbours', so that every row filter matters.
RgbaImage pattern(std::uint32_t width, std::uint32_t height, bool opaque) {
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::size_t i = 0; i < image.rgba.size(); ++i) {
    image.rgba[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
    if (opaque && i % 4 == 3) image.rgba[i] = 255;
  }
  return image;
}

TEST(GoldenSupport, WrittenPngsReadBackAsWritten) {
  const struct {
    const char* name;
    RgbaImage image;
    std::uint8_t colour_type;  // 2 RGB, 6 RGBA
  } cases[] = {{"opaque", pattern(37, 11, true), 2},
               {"translucent", pattern(13, 17, false), 6},
               {"one_pixel", pattern(1, 1, false), 6}};
  // A folder of this process's own in the temporary folder, removed afterwards: the folder the
  // test runs from is left as it was, and other worktrees' runs write elsewhere.
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                    ("tessarine-golden-support-" + std::to_string(::getpid()));
  struct Removed {
    const std::filesystem::path& dir;
    ~Removed() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } removed{dir};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = dir / (std::string(c.name) + ".png");
    ASSERT_TRUE(write_png(path, c.image));
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GT(bytes.size(), 25U);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[25]), c.colour_type);
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* read = stbi_load(path.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(read, nullptr) << stbi_failure_reason();
    const std::vector<std::uint8_t> pixels(read, read + std::size_t(width) * height * 4);
    stbi_image_free(read);
    EXPECT_EQ(static_cast<std::uint32_t>(width), c.image.width);
    EXPECT_EQ(static_cast<std::uint32_t>(height), c.image.height);
    EXPECT_EQ(pixels, c.image.rgba);
  }
}

TEST(GoldenSupport, ShrinkingAveragesEachBlockOfTheRectangle) {
  // Four columns, two rows; the rectangle's right half shrinks to one pixel.
  const RgbaImage image{4, 2, {0,  0,  0,  255, 10, 10, 10, 255, 1, 2, 3, 255, 5, 6, 7, 255,
                               20, 20, 20, 255, 30, 30, 30, 255, 2, 3, 4, 255, 6, 7, 9, 255}};
  const RgbaImage right = shrink(image, {2, 0, 2, 2}, 2);
  ASSERT_EQ(right.width, 1U);
  ASSERT_EQ(right.height, 1U);
  // Red (1 + 5 + 2 + 6) / 4 = 3.5 and green 4.5 round up, blue (3 + 7 + 4 + 9) / 4 = 5.75 to 6.
  EXPECT_EQ(right.rgba, (std::vector<std::uint8_t>{4, 5, 6, 255}));
  const RgbaImage whole = shrink(image, {}, 1);
  EXPECT_EQ(whole.rgba, image.rgba);
}

TEST(GoldenSupport, RegionsThatCannotBeTakenAreRefused) {
  const RgbaImage image = pattern(8, 8, true);
  const Tolerance exact{.channel = 0, .outliers = 0};
  const struct {
    const char* name;
    std::vector<GoldenRegion> regions;
    const char* says;
  } cases[] = {
      {"a dotted name", {{"a.b", {}, 1, exact}}, "without dots"},
      {"sides off the scale", {{"odd", {0, 0, 6, 6}, 4, exact}}, "multiples of its scale"},
      {"beyond the picture", {{"wide", {4, 0, 8, 8}, 1, exact}}, "reaches beyond"},
      {"twice the name", {whole_frame(exact, 1), whole_frame(exact, 2)}, "two regions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ::testing::AssertionResult result = matches_golden(image, "support_refused", c.regions);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find(c.says), std::string::npos) << result.message();
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(TESSARINE_GOLDEN_DIR) /
                                       "support_refused.frame.png"));
}

}  // namespace
}  // namespace tessarine::gpu::test_support
