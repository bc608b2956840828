// The window icon built into the program: an LZ4 frame of 428 x 428 RGBA pixels, drawn at build
// time. Main thread (any thread can decode it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessarine::window {

// The icon's width and height in pixels.
inline constexpr std::uint32_t k_icon_side = 428;

// The RGBA pixels, row by row, of an icon frame; none when the frame is damaged or does not hold
// exactly k_icon_side x k_icon_side pixels.
[[nodiscard]] std::optional<std::vector<std::byte>> decode_icon(std::span<const std::byte> frame);

// The built-in icon's pixels; none when they cannot be decoded.
[[nodiscard]] std::optional<std::vector<std::byte>> window_icon_pixels();

}  // namespace tessarine::window
