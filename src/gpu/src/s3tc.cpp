// S3TC block decoding: two 5:6:5 end colours and 2-bit indices per texel, and for DXT5 two end
// alphas and 3-bit indices in front of them. Any thread.
#include "gpu/s3tc.hpp"

#include <array>
#include <cstring>

#include "platform/fatal.hpp"

namespace tessarine::gpu {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

std::uint32_t byte_at(std::span<const std::byte> bytes, std::size_t index) {
  return std::to_integer<std::uint32_t>(bytes[index]);
}

// A 5:6:5 colour widened to 8 bits a channel by repeating its top bits.
Rgba widen(std::uint32_t packed) {
  const std::uint32_t r = (packed >> 11) & 0x1F;
  const std::uint32_t g = (packed >> 5) & 0x3F;
  const std::uint32_t b = packed & 0x1F;
  return {static_cast<std::uint8_t>(r << 3 | r >> 2), static_cast<std::uint8_t>(g << 2 | g >> 4),
          static_cast<std::uint8_t>(b << 3 | b >> 2), 255};
}

// (a x wa + b x wb) / (wa + wb) a colour channel, rounded down.
Rgba blend(const Rgba& a, std::uint32_t wa, const Rgba& b, std::uint32_t wb) {
  Rgba out{};
  for (std::size_t c = 0; c < 3; ++c) {
    out[c] = static_cast<std::uint8_t>((a[c] * wa + b[c] * wb) / (wa + wb));
  }
  out[3] = 255;
  return out;
}

// The four colours of the colour block at `block`: with four_always, or when the first packed
// colour is above the second, two colours between the ends; otherwise one halfway and
// transparent black.
std::array<Rgba, 4> block_colours(std::span<const std::byte> block, bool four_always) {
  const std::uint32_t c0 = byte_at(block, 0) | byte_at(block, 1) << 8;
  const std::uint32_t c1 = byte_at(block, 2) | byte_at(block, 3) << 8;
  const Rgba e0 = widen(c0);
  const Rgba e1 = widen(c1);
  if (four_always || c0 > c1) return {e0, e1, blend(e0, 2, e1, 1), blend(e0, 1, e1, 2)};
  return {e0, e1, blend(e0, 1, e1, 1), Rgba{0, 0, 0, 0}};
}

// The eight alphas of a DXT5 alpha block: six between the ends when the first is above the
// second, otherwise four between them, 0 and 255.
std::array<std::uint8_t, 8> block_alphas(std::span<const std::byte> block) {
  const std::uint32_t a0 = byte_at(block, 0);
  const std::uint32_t a1 = byte_at(block, 1);
  std::array<std::uint8_t, 8> alphas{static_cast<std::uint8_t>(a0), static_cast<std::uint8_t>(a1)};
  if (a0 > a1) {
    for (std::uint32_t i = 1; i <= 6; ++i) {
      alphas[i + 1] = static_cast<std::uint8_t>(((7 - i) * a0 + i * a1) / 7);
    }
  } else {
    for (std::uint32_t i = 1; i <= 4; ++i) {
      alphas[i + 1] = static_cast<std::uint8_t>(((5 - i) * a0 + i * a1) / 5);
    }
    alphas[6] = 0;
    alphas[7] = 255;
  }
  return alphas;
}

}  // namespace

void decode_s3tc_into(Format format, std::uint32_t width, std::uint32_t height,
                      std::span<const std::byte> blocks, std::span<std::byte> texels) {
  if (!is_compressed(format) || blocks.size() != level_bytes(format, width, height) ||
      texels.size() != std::size_t{width} * height * 4) {
    platform::fatal("S3TC decoding given a level that does not fit its format and size");
  }
  const bool dxt5 = format == Format::Bc3RgbaSrgb;
  const std::size_t block_bytes = dxt5 ? 16 : 8;
  const std::uint32_t blocks_across = (width + 3) / 4;
  const std::uint32_t blocks_down = (height + 3) / 4;
  for (std::uint32_t by = 0; by < blocks_down; ++by) {
    for (std::uint32_t bx = 0; bx < blocks_across; ++bx) {
      const std::span<const std::byte> block =
          blocks.subspan((std::size_t{by} * blocks_across + bx) * block_bytes, block_bytes);
      const std::span<const std::byte> colour_block = dxt5 ? block.subspan(8) : block;
      const std::array<Rgba, 4> colours = block_colours(colour_block, dxt5);
      const std::uint32_t colour_indices =
          byte_at(colour_block, 4) | byte_at(colour_block, 5) << 8 |
          byte_at(colour_block, 6) << 16 | byte_at(colour_block, 7) << 24;
      std::array<std::uint8_t, 8> alphas{};
      std::uint64_t alpha_indices = 0;
      if (dxt5) {
        alphas = block_alphas(block);
        for (std::size_t i = 0; i < 6; ++i) {
          alpha_indices |= std::uint64_t{byte_at(block, 2 + i)} << (8 * i);
        }
      }
      for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
          const std::uint32_t tx = bx * 4 + x;
          const std::uint32_t ty = by * 4 + y;
          if (tx >= width || ty >= height) continue;
          const std::uint32_t texel = y * 4 + x;
          Rgba rgba = colours[(colour_indices >> (2 * texel)) & 3];
          if (dxt5) rgba[3] = alphas[(alpha_indices >> (3 * texel)) & 7];
          std::memcpy(texels.data() + (std::size_t{ty} * width + tx) * 4, rgba.data(), 4);
        }
      }
    }
  }
}

std::vector<std::byte> decode_s3tc(Format format, std::uint32_t width, std::uint32_t height,
                                   std::span<const std::byte> blocks) {
  std::vector<std::byte> texels(std::size_t{width} * height * 4);
  decode_s3tc_into(format, width, height, blocks, texels);
  return texels;
}

}  // namespace tessarine::gpu
