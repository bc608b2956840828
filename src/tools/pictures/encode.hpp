// Turning a picture's mip chain into the file the game embeds: every level compressed to DXT1 or
// DXT5 blocks, written as a KTX 1.1 file (little-endian, no key/value data, the whole chain),
// and the file stored as one LZ4 frame of independent 256 KiB blocks with a content checksum.
// Build host; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "canvas.hpp"
#include "picture_catalog.hpp"

namespace tessarine::pictures {

// The blocks of one level in `format`; blocks past the picture's edge repeat its last pixels.
[[nodiscard]] std::vector<std::byte> compress_level(const Image& level, PictureFormat format);

// The KTX 1.1 file of `levels` (each already compressed) for a picture of `width` x `height`.
[[nodiscard]] std::vector<std::byte> ktx_file(std::uint32_t width, std::uint32_t height,
                                              PictureFormat format,
                                              std::span<const std::vector<std::byte>> levels);

// `content` as one LZ4 frame.
[[nodiscard]] std::vector<std::byte> lz4_frame(std::span<const std::byte> content);

// Checks what the game relies on of a picture's file: its size, block format and level count as
// the table says, and every level's byte count. An empty text when all hold, else what does not.
[[nodiscard]] std::string check_ktx(const PictureInfo& picture, std::span<const std::byte> file);

}  // namespace tessarine::pictures
