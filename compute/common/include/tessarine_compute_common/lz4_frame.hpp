// Decompression of LZ4 frames, the form in which the program stores its embedded fonts,
// pictures and the window icon: whole frames at once, or as a stream read piece by piece
// through a small window. Any thread (a reader belongs to one thread at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct LZ4F_dctx_s;

namespace tessarine::compute::common {

// A frame that could not be decompressed; the text reads "LZ4 error: " and the cause.
struct Lz4Error {
  std::string message;
};

// The decompressed bytes of the one LZ4 frame `frame` holds. `expected_size` is where the
// output buffer starts (it grows as needed); a damaged or cut-short frame is an error.
[[nodiscard]] std::expected<std::vector<std::byte>, Lz4Error> decode_lz4_frame(
    std::span<const std::byte> frame, std::size_t expected_size = 0);

// The bytes the stream decompresses into at a time, unless a read asks for at least as many.
inline constexpr std::size_t k_lz4_window_bytes = 32 * 1024;

// A byte stream over the decompressed content of one LZ4 frame, decompressed on demand. The
// frame's bytes must outlive the reader. Small reads are served from a 32 KiB window; a read of
// at least a window's size is decompressed straight into the caller's buffer. A damaged frame
// shows as a read error; a frame cut short is an error as soon as a read needs the missing part,
// never a short read.
class Lz4FrameReader {
 public:
  Lz4FrameReader(Lz4FrameReader&&) noexcept;
  Lz4FrameReader& operator=(Lz4FrameReader&&) noexcept;
  Lz4FrameReader(const Lz4FrameReader&) = delete;
  Lz4FrameReader& operator=(const Lz4FrameReader&) = delete;
  ~Lz4FrameReader();

  // Fills `out` from the stream, or as much of it as the content holds before its end; the
  // count of bytes given (fewer than asked only at the end of the content).
  [[nodiscard]] std::expected<std::size_t, Lz4Error> read(std::span<std::byte> out);

  // Fills all of `out`; content that ends first is an error.
  [[nodiscard]] std::expected<void, Lz4Error> read_exact(std::span<std::byte> out);

  // Reads past `count` bytes without keeping them; content that ends first is an error.
  [[nodiscard]] std::expected<void, Lz4Error> skip(std::uint64_t count);

  // Whether the content has ended: no byte is left to read.
  [[nodiscard]] std::expected<bool, Lz4Error> at_end();

 private:
  friend std::expected<Lz4FrameReader, Lz4Error> lz4_frame_reader(std::span<const std::byte>);
  struct ContextRelease {
    void operator()(LZ4F_dctx_s* context) const noexcept;
  };

  Lz4FrameReader(std::unique_ptr<LZ4F_dctx_s, ContextRelease> context,
                 std::span<const std::byte> frame);

  // Decompresses the next piece of content into `out`; the bytes written (0 only at the end).
  std::expected<std::size_t, Lz4Error> decompress(std::span<std::byte> out);
  // Refills the window when it has been read out; false at the end of the content.
  std::expected<bool, Lz4Error> refill();

  std::unique_ptr<LZ4F_dctx_s, ContextRelease> context_;
  std::span<const std::byte> frame_;
  std::size_t consumed_ = 0;         // bytes of `frame_` the decoder has taken
  bool finished_ = false;            // the decoder has reached the end of the frame
  std::optional<Lz4Error> failure_;  // the first decoding failure, repeated by every later read
  std::unique_ptr<std::byte[]> window_;
  std::size_t window_start_ = 0;  // the next unread byte of the window
  std::size_t window_end_ = 0;    // the end of what the window holds
};

// A stream over the content of the LZ4 frame `frame` (which must outlive it); an error only when
// the decompression context cannot be created. Damage in the frame shows up as read errors.
[[nodiscard]] std::expected<Lz4FrameReader, Lz4Error> lz4_frame_reader(
    std::span<const std::byte> frame);

}  // namespace tessarine::compute::common
