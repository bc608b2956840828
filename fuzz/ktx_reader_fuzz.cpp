// Fuzz target for the embedded-picture reader: opens arbitrary bytes as an LZ4-framed KTX file
// and reads every level it gives, alternating reads and skips. Whatever the bytes, opening and
// reading end in a header or an error, never read past the frame's end, and give no level larger
// than its picture allows; a picture that opens has sides within the texture limit.
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "tessarine_compute_common/embedded_image.hpp"

namespace {

using namespace tessarine::compute::common;

void check(bool holds, std::string_view what) {
  if (!holds) {
    fmt::print(stderr, "picture reader invariant broken: {}\n", what);
    __builtin_trap();
  }
}

std::uint64_t level_limit(const KtxHeader& header, std::uint32_t level) {
  const std::uint64_t w = std::max<std::uint64_t>(header.pixel_width >> std::min(level, 31U), 1);
  const std::uint64_t h = std::max<std::uint64_t>(header.pixel_height >> std::min(level, 31U), 1);
  return ((w + 3) / 4) * ((h + 3) / 4) * 16;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = std::as_bytes(std::span(data, size));
  auto image = open_embedded_image(bytes);
  if (!image) {
    check(!image.error().message.empty(), "an error without a message");
    return 0;
  }
  const KtxHeader& header = image->header();
  check(header.pixel_width > 0 && header.pixel_width <= k_max_picture_side, "width in range");
  check(header.pixel_height > 0 && header.pixel_height <= k_max_picture_side, "height in range");
  for (std::uint32_t level = 0;; ++level) {
    check(level <= image->level_count(), "more levels than the header announces");
    if (level % 2 == 1) {
      auto skipped = image->skip_level();
      if (!skipped || !*skipped) break;
      continue;
    }
    auto read = image->read_level();
    if (!read) {
      check(read.error().kind == ImageErrorKind::Level, "a level error of another kind");
      break;
    }
    if (!*read) break;
    check((*read)->size() <= level_limit(header, level), "a level larger than its picture");
  }
  return 0;
}
