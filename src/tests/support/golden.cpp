// Golden image comparison. Test thread.
#include "golden.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace tessarine::gpu::test_support {
namespace {

bool write(const std::filesystem::path& path, const RgbaImage& image) {
  std::filesystem::create_directories(path.parent_path());
  return stbi_write_png(path.c_str(), static_cast<int>(image.width), static_cast<int>(image.height),
                        4, image.rgba.data(), static_cast<int>(image.width * 4)) != 0;
}

}  // namespace

::testing::AssertionResult matches_golden(const RgbaImage& actual,
                                          const std::filesystem::path& golden, int tolerance,
                                          std::size_t outliers) {
  const char* update = std::getenv("TESSARINE_UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") {
    if (!write(golden, actual)) {
      return ::testing::AssertionFailure() << "cannot write the golden " << golden;
    }
    return ::testing::AssertionSuccess() << "golden rewritten";
  }
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* stored = stbi_load(golden.c_str(), &width, &height, &channels, 4);
  if (stored == nullptr) {
    return ::testing::AssertionFailure()
           << "no golden at " << golden << " (TESSARINE_UPDATE_GOLDEN=1 writes it)";
  }
  RgbaImage expected{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                     std::vector<std::uint8_t>(stored, stored + std::size_t(width) * height * 4)};
  stbi_image_free(stored);
  if (expected.width != actual.width || expected.height != actual.height) {
    return ::testing::AssertionFailure()
           << "the golden is " << expected.width << " x " << expected.height << ", the picture "
           << actual.width << " x " << actual.height;
  }
  RgbaImage difference{actual.width, actual.height,
                       std::vector<std::uint8_t>(actual.rgba.size(), 0)};
  std::size_t beyond = 0;
  int worst = 0;
  for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
    int pixel_worst = 0;
    for (std::size_t c = 0; c < 4; ++c) {
      pixel_worst =
          std::max(pixel_worst, std::abs(int{actual.rgba[i + c]} - int{expected.rgba[i + c]}));
    }
    worst = std::max(worst, pixel_worst);
    if (pixel_worst > tolerance) ++beyond;
    const auto shown = static_cast<std::uint8_t>(std::min(255, pixel_worst * 8));
    difference.rgba[i] = shown;
    difference.rgba[i + 1] = pixel_worst > tolerance ? 0 : shown;
    difference.rgba[i + 2] = pixel_worst > tolerance ? 0 : shown;
    difference.rgba[i + 3] = 255;
  }
  if (beyond <= outliers) return ::testing::AssertionSuccess();
  const std::filesystem::path out =
      std::filesystem::current_path() / "golden-failures" / golden.filename();
  const std::filesystem::path actual_path =
      std::filesystem::path(out).replace_extension(".actual.png");
  const std::filesystem::path diff_path = std::filesystem::path(out).replace_extension(".diff.png");
  write(actual_path, actual);
  write(diff_path, difference);
  return ::testing::AssertionFailure()
         << beyond << " pixels differ by more than " << tolerance << " (at worst " << worst
         << "); actual " << actual_path << ", differences " << diff_path;
}

}  // namespace tessarine::gpu::test_support
