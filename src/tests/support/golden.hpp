// Comparing what a test drew with stored pictures. A test names the regions of its frame that
// matter, each with its own golden PNG and tolerance: the whole frame shrunk by averaging (where
// things are, at little weight) and full-resolution crops where text and sprites are (what they
// look like, pixel by pixel). On a mismatch the failing region's actual picture, its golden and a
// picture of the differences are written at full size beside the build's test output; with
// TESSARINE_UPDATE_GOLDEN=1 set, the goldens are rewritten from the actual picture instead.
// Test thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessarine::gpu::test_support {

// An RGBA picture, rows from the top.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// A rectangle of a picture: `width` columns from column `x`, `height` rows from row `y` (rows
// from the top). An empty rectangle stands for the whole picture.
struct PixelRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// How far a region may stray from its golden: every channel of a compared pixel within `channel`
// (of 255) of the golden's, except for at most `outliers` compared pixels.
struct Tolerance {
  int channel = 3;
  std::size_t outliers = 0;
};

// One named part of a frame with a golden of its own, "<golden>.<name>.png". With `scale` above 1
// the part is shrunk before comparing, each scale x scale block to its average: a misplaced
// panel or a changed colour still shows, while a word can hide in the average, so text and
// sprites get regions at scale 1 as well. The rectangle's sides are multiples of `scale`.
struct GoldenRegion {
  std::string name;
  PixelRect rect;
  std::uint32_t scale = 1;
  Tolerance tolerance;
};

// How much a whole frame is shrunk for its layout region: 1920 x 1080 to 480 x 270.
constexpr std::uint32_t k_frame_scale = 4;

// The region "frame": the whole picture shrunk by `scale`.
[[nodiscard]] GoldenRegion whole_frame(Tolerance tolerance, std::uint32_t scale = k_frame_scale);

// Whether every region of `actual` matches its golden of the golden folder, named after
// `golden` and the region. Failures say which regions differ, where, and where their pictures
// went.
::testing::AssertionResult matches_golden(const RgbaImage& actual, std::string_view golden,
                                          const std::vector<GoldenRegion>& regions);

// `rect` of `image` (the whole image when empty), each scale x scale block averaged to one pixel.
[[nodiscard]] RgbaImage shrink(const RgbaImage& image, PixelRect rect, std::uint32_t scale);

// Writes `image` as a PNG file, without the alpha channel when it is opaque throughout, filtered
// and compressed as tightly as zlib can. False when the file cannot be written.
bool write_png(const std::filesystem::path& path, const RgbaImage& image);

}  // namespace tessarine::gpu::test_support
