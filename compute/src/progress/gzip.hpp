// The compression of slot files: one gzip member with a fixed header (no name, no time, system
// "unknown"), deflated at level 6, so the same profile always gives the same bytes; reading
// takes any valid gzip member. Any thread: pure functions over the caller's sink and source.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "progress/save_error.hpp"

namespace tessarine::compute::progress {

// Compressed bytes pass through buffers of this size on their way to and from the file.
inline constexpr std::size_t k_gzip_buffer_bytes = 32 * 1024;

// A decompressed save larger than this is refused: real profiles take a few MiB, and the bound
// keeps a damaged or hostile file from filling memory.
inline constexpr std::size_t k_max_decompressed_bytes = 256 * 1024 * 1024;

// Takes the next chunk of output; an error ends the compression with that error.
using ByteSink = std::function<std::expected<void, SaveError>(std::string_view)>;
// Fills the buffer with the next input bytes and returns how many; 0 at the end.
using ByteSource = std::function<std::expected<std::size_t, SaveError>(std::span<char>)>;

// Compresses `data` as one gzip member into `sink`, in chunks of at most k_gzip_buffer_bytes,
// trailer included.
[[nodiscard]] std::expected<void, SaveError> gzip_compress(std::string_view data,
                                                           const ByteSink& sink);
// The same into a new text.
[[nodiscard]] std::string gzip_compress(std::string_view data);

// Looks at each piece of the inflated stream as it comes; an error ends the decompression with
// it, so that a stream that cannot be what the caller reads fails before all of it is inflated.
using InflatedCheck = std::function<std::expected<void, SaveError>(std::string_view)>;

// Decompresses the first gzip member read from `source`; bytes after it are ignored. Each piece
// of output passes `check` first, when there is one.
[[nodiscard]] std::expected<std::string, SaveError> gzip_decompress(
    const ByteSource& source, const InflatedCheck& check = {});
// The same from bytes in memory.
[[nodiscard]] std::expected<std::string, SaveError> gzip_decompress(std::string_view bytes);

// Whether `text` is well-formed UTF-8.
[[nodiscard]] bool is_utf8(std::string_view text);

}  // namespace tessarine::compute::progress
