// Decoding the built-in window icon. Main thread.
#include "window/icon.hpp"

#include "embedded/window_icon.hpp"
#include "tessarine_compute_common/lz4_frame.hpp"

namespace tessarine::window {
namespace {

// The product is 428 * 428 * 4 = 732,736 bytes, four for each pixel; widening the first factor
// makes the whole product a std::size_t.
constexpr std::size_t k_icon_bytes = std::size_t{k_icon_side} * k_icon_side * 4;

}  // namespace

std::optional<std::vector<std::byte>> decode_icon(std::span<const std::byte> frame) {
  auto pixels = compute::common::decode_lz4_frame(frame, k_icon_bytes);
  // The size limit given to the decoder does not rule out a frame that decodes to fewer bytes, so
  // the exact size is checked too.
  if (!pixels || pixels->size() != k_icon_bytes) return std::nullopt;
  return std::move(*pixels);
}

std::optional<std::vector<std::byte>> window_icon_pixels() {
  return decode_icon(assets::window_icon_bytes());
}

}  // namespace tessarine::window
