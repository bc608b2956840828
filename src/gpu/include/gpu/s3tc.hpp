// Decoding of S3TC block-compressed levels into 8-bit RGBA texels, for drivers that would
// otherwise decode every texel each time a shader samples it. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gpu/types.hpp"

namespace tessarine::gpu {

// Writes the RGBA bytes of a `width` x `height` level of `format` (Bc1RgbaSrgb or Bc3RgbaSrgb)
// given as its 4 x 4 blocks into `texels` (width x height x 4 bytes, rows from the first, every
// byte written, so the buffer need not be cleared first); `blocks` holds level_bytes(format,
// width, height) bytes. Colours stay as stored (sRGB-encoded), alpha is linear. Bc1 blocks whose
// first colour is not above the second have three colours and transparent black; Bc3 colour
// blocks always have four.
void decode_s3tc_into(Format format, std::uint32_t width, std::uint32_t height,
                      std::span<const std::byte> blocks, std::span<std::byte> texels);

// The same level decoded into a new buffer.
[[nodiscard]] std::vector<std::byte> decode_s3tc(Format format, std::uint32_t width,
                                                 std::uint32_t height,
                                                 std::span<const std::byte> blocks);

}  // namespace tessarine::gpu
