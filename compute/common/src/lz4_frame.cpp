// LZ4 frame decompression over liblz4's frame decoder: whole frames, and the streaming reader.
// Any thread.
#include "tessarine_compute_common/lz4_frame.hpp"

#include <lz4frame.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace tessarine::compute::common {
namespace {

// The decoder writes through a buffer of at least this many bytes per step.
constexpr std::size_t k_min_output_buffer = 32 * 1024;

Lz4Error lz4_error(std::string_view what) {
  return Lz4Error{"LZ4 error: " + std::string(what)};
}

// Releases a frame decompression context, also after a failure.
struct DecompressionContext {
  // Null until creation succeeds, which is why the destructor tests it.
  LZ4F_dctx* context = nullptr;

  DecompressionContext() = default;
  // A copy would free the same context twice.
  DecompressionContext(const DecompressionContext&) = delete;
  DecompressionContext& operator=(const DecompressionContext&) = delete;
  ~DecompressionContext() {
    if (context != nullptr) LZ4F_freeDecompressionContext(context);
  }
};

}  // namespace

// Decompresses a frame held entirely in memory. expected_size only sets the first buffer size: a
// low guess costs reallocations and a high one memory, but neither changes the result.
std::expected<std::vector<std::byte>, Lz4Error> decode_lz4_frame(std::span<const std::byte> frame,
                                                                 std::size_t expected_size) {
  // The minimum also keeps the buffer from starting empty, in which case doubling would never make
  // room.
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
    // Both sizes go in as the room or input available and come back as the bytes written or taken,
    // so they are set afresh for each call.
    hint = LZ4F_decompress(context.context, buffer.data() + written, &out_size, frame.data() + read,
                           &in_size, nullptr);
    if (LZ4F_isError(hint)) return std::unexpected(lz4_error(LZ4F_getErrorName(hint)));
    written += out_size;
    read += in_size;
    // With output room left and nothing moved, the same call would repeat forever.
    if (in_size == 0 && out_size == 0 && written < buffer.size()) {
      return std::unexpected(lz4_error("the decoder made no progress"));
    }
  }
  // Output may still be held back after the last input byte was taken.
  while (hint != 0) {
    if (written == buffer.size()) buffer.resize(buffer.size() * 2);
    std::size_t out_size = buffer.size() - written;
    std::size_t in_size = 0;
    // No input is offered here, so the call can only hand out what the decoder still holds.
    hint = LZ4F_decompress(context.context, buffer.data() + written, &out_size, nullptr, &in_size,
                           nullptr);
    if (LZ4F_isError(hint)) return std::unexpected(lz4_error(LZ4F_getErrorName(hint)));
    // The decoder wants more input but none is left. An empty input also ends here, since hint
    // kept its starting value of 1.
    if (out_size == 0) return std::unexpected(lz4_error("the frame is cut short"));
    written += out_size;
  }
  // The buffer was sized by guess and doubling; only the first written bytes are content.
  buffer.resize(written);
  buffer.shrink_to_fit();
  return buffer;
}

// unique_ptr calls this for non-null pointers only, so no test is needed.
void Lz4FrameReader::ContextRelease::operator()(LZ4F_dctx_s* context) const noexcept {
  LZ4F_freeDecompressionContext(context);
}

// Takes over the context but only refers to the frame, whose bytes must outlive the reader.
Lz4FrameReader::Lz4FrameReader(std::unique_ptr<LZ4F_dctx_s, ContextRelease> context,
                               std::span<const std::byte> frame)
    : context_(std::move(context)),
      frame_(frame),
      window_(std::make_unique<std::byte[]>(k_lz4_window_bytes)) {}

Lz4FrameReader::Lz4FrameReader(Lz4FrameReader&&) noexcept = default;
Lz4FrameReader& Lz4FrameReader::operator=(Lz4FrameReader&&) noexcept = default;
Lz4FrameReader::~Lz4FrameReader() = default;

std::expected<Lz4FrameReader, Lz4Error> lz4_frame_reader(std::span<const std::byte> frame) {
  LZ4F_dctx* context = nullptr;
  const LZ4F_errorCode_t created = LZ4F_createDecompressionContext(&context, LZ4F_VERSION);
  if (LZ4F_isError(created)) return std::unexpected(lz4_error(LZ4F_getErrorName(created)));
  // The context is owned from here on, so it is freed with the reader.
  return Lz4FrameReader(std::unique_ptr<LZ4F_dctx_s, Lz4FrameReader::ContextRelease>(context),
                        frame);
}

// Puts the next decompressed bytes straight into out and returns how many, with 0 meaning the
// frame has ended. The window is bypassed, so it must be empty when this is called. out must not
// be empty, or 0 would no longer mean the end.
std::expected<std::size_t, Lz4Error> Lz4FrameReader::decompress(std::span<std::byte> out) {
  // The decoder is not to be trusted after a failure: every later read fails alike.
  if (failure_) return std::unexpected(*failure_);
  while (!finished_) {
    std::size_t out_size = out.size();
    // This may be 0 while the decoder still holds output, so the call is made even then, with a
    // null source.
    std::size_t in_size = frame_.size() - consumed_;
    const std::size_t hint =
        LZ4F_decompress(context_.get(), out.data(), &out_size,
                        in_size == 0 ? nullptr : frame_.data() + consumed_, &in_size, nullptr);
    if (LZ4F_isError(hint)) {
      failure_ = lz4_error(LZ4F_getErrorName(hint));
      return std::unexpected(*failure_);
    }
    consumed_ += in_size;
    // Marked before the output is returned: the last bytes still reach the caller, and the next
    // call returns 0.
    if (hint == 0) finished_ = true;
    // The decoder can take input without giving output, as with the frame header; the loop then
    // goes round again.
    if (out_size > 0) return out_size;
    // Nothing came out: more input is needed, and there must be some left.
    if (!finished_ && in_size == 0) {
      failure_ = lz4_error(consumed_ == frame_.size() ? "the frame is cut short"
                                                      : "the decoder made no progress");
      return std::unexpected(*failure_);
    }
  }
  return 0;
}

// Makes sure the window holds at least one unread byte, decompressing only when it is used up.
// False means the end of the frame, and asking again gives false again.
std::expected<bool, Lz4Error> Lz4FrameReader::refill() {
  if (window_start_ < window_end_) return true;
  auto got = decompress(std::span(window_.get(), k_lz4_window_bytes));
  if (!got) return std::unexpected(got.error());
  window_start_ = 0;
  window_end_ = *got;
  return *got > 0;
}

// Fills out as far as the content reaches. A short count means the frame ended and is not an error
// here; read_exact makes it one.
std::expected<std::size_t, Lz4Error> Lz4FrameReader::read(std::span<std::byte> out) {
  std::size_t given = 0;
  while (given < out.size()) {
    // Only with an empty window may bytes go directly to out; otherwise those still waiting in the
    // window would be overtaken.
    if (window_start_ == window_end_ && out.size() - given >= k_lz4_window_bytes) {
      // A large read skips the window.
      auto got = decompress(out.subspan(given));
      if (!got) return std::unexpected(got.error());
      if (*got == 0) break;
      given += *got;
      continue;
    }
    auto more = refill();
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    const std::size_t take = std::min(out.size() - given, window_end_ - window_start_);
    std::memcpy(out.data() + given, window_.get() + window_start_, take);
    window_start_ += take;
    given += take;
  }
  return given;
}

// On failure, out may be partly filled and the reader has moved past those bytes.
std::expected<void, Lz4Error> Lz4FrameReader::read_exact(std::span<std::byte> out) {
  auto got = read(out);
  if (!got) return std::unexpected(got.error());
  if (*got < out.size()) return std::unexpected(lz4_error("the content ends early"));
  return {};
}

// Compressed content has no offsets to jump to, so skipping decompresses window after window and
// discards it. Running out before count is an error.
std::expected<void, Lz4Error> Lz4FrameReader::skip(std::uint64_t count) {
  while (count > 0) {
    auto more = refill();
    if (!more) return std::unexpected(more.error());
    if (!*more) return std::unexpected(lz4_error("the content ends early"));
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, window_end_ - window_start_));
    window_start_ += take;
    count -= take;
  }
  return {};
}

// May decompress the next window to find out, but consumes nothing: those bytes stay there for the
// next read.
std::expected<bool, Lz4Error> Lz4FrameReader::at_end() {
  auto more = refill();
  if (!more) return std::unexpected(more.error());
  return !*more;
}

}  // namespace tessarine::compute::common
