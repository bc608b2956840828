// Whole-frame LZ4 decompression over liblz4's frame decoder. Any thread.
#include "tessarine_compute_common/lz4_frame.hpp"

#include <lz4frame.h>

#include <algorithm>
#include <string_view>

namespace tessarine::compute::common {
namespace {

// The decoder writes through a buffer of at least this many bytes per step.
constexpr std::size_t k_min_output_buffer = 32 * 1024;

Lz4Error lz4_error(std::string_view what) {
  return Lz4Error{"LZ4 error: " + std::string(what)};
}

// Releases a frame decompression context, also after a failure.
struct DecompressionContext {
  LZ4F_dctx* context = nullptr;

  DecompressionContext() = default;
  DecompressionContext(const DecompressionContext&) = delete;
  DecompressionContext& operator=(const DecompressionContext&) = delete;
  ~DecompressionContext() {
    if (context != nullptr) LZ4F_freeDecompressionContext(context);
  }
};

}  // namespace

std::expected<std::vector<std::byte>, Lz4Error> decode_lz4_frame(std::span<const std::byte> frame,
                                                                 std::size_t expected_size) {
  std::vector<std::byte> buffer(std::max(expected_size, k_min_output_buffer));
  std::size_t written = 0;
  DecompressionContext context;
  const LZ4F_errorCode_t created = LZ4F_createDecompressionContext(&context.context, LZ4F_VERSION);
  if (LZ4F_isError(created)) return std::unexpected(lz4_error(LZ4F_getErrorName(created)));

  std::size_t read = 0;
  std::size_t hint = 1;  // nonzero: the frame is not complete yet
  while (read < frame.size()) {
    if (written == buffer.size()) buffer.resize(buffer.size() * 2);
    std::size_t out_size = buffer.size() - written;
    std::size_t in_size = frame.size() - read;
    hint = LZ4F_decompress(context.context, buffer.data() + written, &out_size, frame.data() + read,
                           &in_size, nullptr);
    if (LZ4F_isError(hint)) return std::unexpected(lz4_error(LZ4F_getErrorName(hint)));
    written += out_size;
    read += in_size;
    if (in_size == 0 && out_size == 0 && written < buffer.size()) {
      return std::unexpected(lz4_error("the decoder made no progress"));
    }
  }
  // Output may still be held back after the last input byte was taken.
  while (hint != 0) {
    if (written == buffer.size()) buffer.resize(buffer.size() * 2);
    std::size_t out_size = buffer.size() - written;
    std::size_t in_size = 0;
    hint = LZ4F_decompress(context.context, buffer.data() + written, &out_size, nullptr, &in_size,
                           nullptr);
    if (LZ4F_isError(hint)) return std::unexpected(lz4_error(LZ4F_getErrorName(hint)));
    if (out_size == 0) return std::unexpected(lz4_error("the frame is cut short"));
    written += out_size;
  }
  buffer.resize(written);
  buffer.shrink_to_fit();
  return buffer;
}

}  // namespace tessarine::compute::common
