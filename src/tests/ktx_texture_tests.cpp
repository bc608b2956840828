// Uploading pictures on a recording device with an injected maximum texture size: the lod base
// and the warning it logs, the size reported (always the full one), the levels uploaded with and
// without the mip chain, and the stops for unreadable headers and missing levels. Test thread.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "draw/ktx_texture.hpp"
#include "ktx_fixture.hpp"
#include "platform/fatal.hpp"
#include "recording_device.hpp"
#include "test_support.hpp"

namespace tessarine::draw {
namespace {

using gpu::test_support::k_gl_dxt1;
using gpu::test_support::k_gl_dxt5;
using gpu::test_support::ktx_file;
using gpu::test_support::lz4_framed;
using gpu::test_support::RecordingDevice;
using gpu::test_support::Rgb565;
using gpu::test_support::solid_chain;
using platform::test_support::LogCapture;

std::uint32_t chain_length(std::uint32_t width, std::uint32_t height) {
  return static_cast<std::uint32_t>(std::bit_width(std::min(width, height)));
}

TEST(LodBase, IsTheFirstLevelThatFitsButNeverPastTheChain) {
  const struct {
    std::uint32_t width, height, levels, max;
    std::uint32_t base;
  } cases[] = {
      {3845, 3843, 12, 2048, 1},   // uploaded as 1922 x 1921
      {4920, 2442, 12, 4096, 1},   // 2460 x 1221
      {4920, 2442, 12, 8192, 0},   // fits
      {4920, 2442, 1, 2048, 0},    // one level is never reduced
      {4096, 4096, 13, 4096, 0},   // exactly the limit fits
      {4097, 16, 5, 4096, 1},      // only the longer side decides
      {70000, 70000, 3, 1024, 3},  // never past the levels there are
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " under " << c.max);
    EXPECT_EQ(lod_base(c.width, c.height, c.levels, c.max), c.base);
  }
}

// One upload of a solid picture on a device with a limit.
struct Upload {
  const char* name;
  std::uint32_t width, height, format, max;
  Mipmaps mipmaps;
  std::uint16_t texture_width, texture_height;
  std::uint8_t texture_levels;
  std::optional<std::string> warning;
};

TEST(LoadKtxTexture, UploadsFromTheLodBaseAndReportsTheFullSize) {
  const Upload uploads[] = {
      {"deep backdrop under 2048", 3845, 3843, k_gl_dxt1, 2048, Mipmaps::BaseOnly, 1922, 1921, 1,
       "warning Using lod-base 1 to fit under max_texture_size 2048"},
      {"walk sheet under 4096", 4920, 2442, k_gl_dxt5, 4096, Mipmaps::Chain, 2460, 1221, 11,
       "warning Using lod-base 1 to fit under max_texture_size 4096"},
      {"walk sheet under 8192", 4920, 2442, k_gl_dxt5, 8192, Mipmaps::Chain, 4920, 2442, 12,
       std::nullopt},
      {"one level only", 4920, 2442, k_gl_dxt5, 8192, Mipmaps::BaseOnly, 4920, 2442, 1,
       std::nullopt},
      {"chain of L levels from base 2", 300, 200, k_gl_dxt5, 100, Mipmaps::Chain, 75, 50, 6,
       "warning Using lod-base 2 to fit under max_texture_size 100"},
  };
  for (const Upload& u : uploads) {
    SCOPED_TRACE(u.name);
    const std::uint32_t levels = chain_length(u.width, u.height);
    const auto frame =
        lz4_framed(ktx_file(u.width, u.height, u.format,
                            solid_chain(u.width, u.height, u.format, levels, Rgb565{3, 9, 27})));
    RecordingDevice device;
    device.set_max_texture_size(u.max);
    const LogCapture log(k_image_log_target);
    const KtxTexture texture = load_ktx_texture(
        device, compute::common::decode_embedded_image(frame), u.mipmaps,
        u.format == k_gl_dxt1 ? gpu::Format::Bc1RgbaSrgb : gpu::Format::Bc3RgbaSrgb);
    EXPECT_EQ(texture.width, u.width);
    EXPECT_EQ(texture.height, u.height);
    const gpu::TextureDesc& desc = texture.texture->desc();
    EXPECT_EQ(desc.width, u.texture_width);
    EXPECT_EQ(desc.height, u.texture_height);
    EXPECT_EQ(desc.levels, u.texture_levels);
    EXPECT_EQ(texture.view->levels().last + 1, u.texture_levels);
    if (u.warning) {
      EXPECT_EQ(log.lines(), std::vector<std::string>{*u.warning});
    } else {
      EXPECT_TRUE(log.lines().empty()) << log.text();
    }
  }
}

TEST(LoadKtxTexture, AChainWhoseBasePassesItsEndUploadsItsLastLevel) {
  // Every level is wider than the limit: the last one is uploaded rather than nothing.
  const auto frame =
      lz4_framed(ktx_file(256, 4, k_gl_dxt5, solid_chain(256, 4, k_gl_dxt5, 3, Rgb565{1, 2, 3})));
  RecordingDevice device;
  device.set_max_texture_size(16);
  const KtxTexture texture = load_ktx_texture(device, compute::common::decode_embedded_image(frame),
                                              Mipmaps::Chain, gpu::Format::Bc3RgbaSrgb);
  EXPECT_EQ(texture.texture->desc().width, 64);
  EXPECT_EQ(texture.texture->desc().height, 1);
  EXPECT_EQ(texture.texture->desc().levels, 1);
}

std::string fatal_text(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::FatalError& error) {
    return error.failure().message;
  }
  return "no failure";
}

TEST(LoadKtxTexture, BrokenPicturesStopWithTheirText) {
  const auto whole = ktx_file(64, 64, k_gl_dxt5, solid_chain(64, 64, k_gl_dxt5, 7, {}));
  const std::vector<std::byte> header_cut(whole.begin(), whole.begin() + 50);
  // The header promises 7 levels; the file ends after the first two.
  const std::vector<std::byte> two_levels(whole.begin(), whole.begin() + 64 + 4 + 256 + 4 + 64);
  RecordingDevice device;
  device.set_max_texture_size(16);  // lod base 2 for the 64 x 64 picture
  const struct {
    const char* name;
    std::vector<std::byte> frame;
    Mipmaps mipmaps;
    const char* text;
  } cases[] = {
      {"header cut short", lz4_framed(header_cut), Mipmaps::BaseOnly, "ktx read: "},
      {"fewer levels than the base", lz4_framed(two_levels), Mipmaps::BaseOnly, "read mipmap: "},
      {"no level from the base on", lz4_framed(two_levels), Mipmaps::Chain, "read mipmap: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = fatal_text([&] {
      (void)load_ktx_texture(device, compute::common::decode_embedded_image(c.frame), c.mipmaps,
                             gpu::Format::Bc3RgbaSrgb);
    });
    EXPECT_TRUE(text.starts_with(c.text)) << text;
  }
}

}  // namespace
}  // namespace tessarine::draw
