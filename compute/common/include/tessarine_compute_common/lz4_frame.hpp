// Decompression of whole LZ4 frames, the form in which the program stores its embedded fonts,
// pictures and the window icon. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace tessarine::compute::common {

// A frame that could not be decompressed; the text reads "LZ4 error: " and the cause.
struct Lz4Error {
  std::string message;
};

// The decompressed bytes of the one LZ4 frame `frame` holds. `expected_size` is where the
// output buffer starts (it grows as needed); a damaged or cut-short frame is an error.
[[nodiscard]] std::expected<std::vector<std::byte>, Lz4Error> decode_lz4_frame(
    std::span<const std::byte> frame, std::size_t expected_size = 0);

}  // namespace tessarine::compute::common
