// Decoding of S3TC block-compressed levels into 8-bit RGBA texels, for drivers that would
// otherwise decode every texel each time a shader samples it. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gpu/types.hpp"

namespace tessarine::gpu {

// The RGBA bytes of a `width` x `height` level of `format` (Bc1RgbaSrgb or Bc3RgbaSrgb) given
// as its 4 x 4 blocks, rows in the blocks' order; `blocks` holds level_bytes(format, width,
// height) bytes. Colours stay as stored (sRGB-encoded), alpha is linear. Bc1 blocks whose first
// colour is not above the second have three colours and transparent black; Bc3 colour blocks
// always have four.
[[nodiscard]] std::vector<std::byte> decode_s3tc(Format format, std::uint32_t width,
                                                 std::uint32_t height,
                                                 std::span<const std::byte> blocks);

}  // namespace tessarine::gpu
