// gzip members on zlib's raw deflate, with the header and trailer written here so their bytes
// are exactly ours. Any thread.
#include "progress/gzip.hpp"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>

#include "platform/fatal.hpp"

namespace tessarine::compute::progress {

namespace {

// ID1 ID2, CM deflate, FLG none, MTIME 0 (4 bytes), XFL 0, OS 255 (unknown).
constexpr std::array<unsigned char, 10> k_gzip_header = {0x1F, 0x8B, 0x08, 0x00, 0x00,
                                                         0x00, 0x00, 0x00, 0x00, 0xFF};
constexpr int k_level = 6;
constexpr int k_raw_window_bits = -15;       // negative: deflate with no zlib wrapper
// 15 is the largest window deflate allows (32 KiB), so a member written with a smaller one can be
// read as well.
constexpr int k_gzip_window_bits = 15 + 16;  // +16: expect a gzip wrapper and check its trailer
constexpr int k_memory_level = 8;            // zlib's default

// zlib takes its lengths as 32-bit values; chunks are fed in slices of at most this.
constexpr std::size_t k_max_zlib_slice = 1u << 30;

// zlib leaves `msg` null when it has no text for a failure; the error is then `what` alone.
SaveError gzip_error(const char* what, const z_stream& stream) {
  return SaveError::other(SaveErrorKind::Gzip,
                          std::string(what) + (stream.msg ? std::string(": ") + stream.msg : ""));
}

// The gzip trailer stores its numbers lowest byte first whatever the machine's order: 0x12345678
// is appended as 78 56 34 12.
void append_u32_le(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// The z_stream itself lives on the caller's stack; this deleter frees only the state zlib
// allocated behind it.
struct DeflateEnd {
  void operator()(z_stream* stream) const { deflateEnd(stream); }
};
struct InflateEnd {
  void operator()(z_stream* stream) const { inflateEnd(stream); }
};

}  // namespace

std::expected<void, SaveError> gzip_compress(std::string_view data, const ByteSink& sink) {
  z_stream stream{};
  if (deflateInit2(&stream, k_level, Z_DEFLATED, k_raw_window_bits, k_memory_level,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::unexpected(gzip_error("deflate could not start", stream));
  }
  // Made only after a successful start, so that deflateEnd runs on each later return and not on a
  // stream that was never set up.
  const std::unique_ptr<z_stream, DeflateEnd> guard(&stream);

  std::string buffer(reinterpret_cast<const char*>(k_gzip_header.data()), k_gzip_header.size());
  buffer.reserve(k_gzip_buffer_bytes);
  std::array<unsigned char, k_gzip_buffer_bytes> out{};
  uLong crc = crc32(0, nullptr, 0);
  std::string_view rest = data;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    // The next slice is handed over only once zlib has used up the last one, and the checksum
    // takes each slice exactly once. 2.5 GiB of data goes in as slices of 1, 1 and 0.5 GiB; empty
    // data skips this and goes straight to Z_FINISH.
    if (stream.avail_in == 0 && !rest.empty()) {
      const std::size_t slice = std::min(rest.size(), k_max_zlib_slice);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest.data()));
      stream.avail_in = static_cast<uInt>(slice);
      crc = crc32(crc, stream.next_in, stream.avail_in);
      rest.remove_prefix(slice);
    }
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // `rest` is empty as soon as the last slice is handed over, so that slice goes in with
    // Z_FINISH, and so does each later call until Z_STREAM_END, as zlib requires once finishing
    // has begun.
    status = deflate(&stream, rest.empty() ? Z_FINISH : Z_NO_FLUSH);
    // Z_BUF_ERROR only says that this call could make no progress; the next round brings new input
    // or an empty output array.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      return std::unexpected(gzip_error("deflate failed", stream));
    }
    const std::size_t produced = out.size() - stream.avail_out;
    // Output goes to the sink in whole buffers, the header riding in front of the first.
    std::size_t taken = 0;
    // With the 10 header bytes waiting, a full 32768 bytes of output split into 32758 that
    // complete the first chunk and 10 that start the next. A full buffer is sent and cleared at
    // once, so `room` is never 0 here.
    while (taken < produced) {
      const std::size_t room = k_gzip_buffer_bytes - buffer.size();
      const std::size_t chunk = std::min(room, produced - taken);
      buffer.append(reinterpret_cast<const char*>(out.data()) + taken, chunk);
      taken += chunk;
      if (buffer.size() == k_gzip_buffer_bytes) {
        // The sink sees a view of `buffer`, which is reused right after, so it must be done with
        // the bytes when it returns.
        if (auto sent = sink(buffer); !sent) return sent;
        buffer.clear();
      }
    }
  }
  append_u32_le(buffer, static_cast<std::uint32_t>(crc));
  // The format keeps the uncompressed length modulo 2^32: 4 GiB + 5 bytes is stored as 5.
  append_u32_le(buffer, static_cast<std::uint32_t>(data.size() & 0xFFFFFFFFu));
  // The trailer may push the last chunk over the buffer size by up to 8 bytes; split it.
  std::string_view tail = buffer;
  while (!tail.empty()) {
    const std::size_t chunk = std::min(tail.size(), k_gzip_buffer_bytes);
    if (auto sent = sink(tail.substr(0, chunk)); !sent) return sent;
    tail.remove_prefix(chunk);
  }
  return {};
}

std::string gzip_compress(std::string_view data) {
  std::string out;
  const auto done =
      gzip_compress(data, [&](std::string_view chunk) -> std::expected<void, SaveError> {
        out.append(chunk);
        return {};
      });
  // This sink cannot fail, so an error here comes from zlib itself.
  if (!done) platform::fatal("gzip into memory failed: " + done.error().message);
  return out;
}

std::expected<std::string, SaveError> gzip_decompress(const ByteSource& source,
                                                      const InflatedCheck& check) {
  z_stream stream{};
  if (inflateInit2(&stream, k_gzip_window_bits) != Z_OK) {
    return std::unexpected(gzip_error("inflate could not start", stream));
  }
  const std::unique_ptr<z_stream, InflateEnd> guard(&stream);

  std::array<char, k_gzip_buffer_bytes> in{};
  std::array<unsigned char, k_gzip_buffer_bytes> out{};
  std::string text;
  bool source_ended = false;
  while (true) {
    // Once the source has returned 0 it is not asked again; inflate still runs, to hand out output
    // it holds back.
    if (stream.avail_in == 0 && !source_ended) {
      const auto got = source(in);
      if (!got) return std::unexpected(got.error());
      source_ended = *got == 0;
      stream.next_in = reinterpret_cast<Bytef*>(in.data());
      stream.avail_in = static_cast<uInt>(*got);
    }
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = out.size() - stream.avail_out;
    // Tested before the append, so `text` never grows past the bound; a save of exactly that size
    // still passes.
    if (text.size() + produced > k_max_decompressed_bytes) {
      return std::unexpected(
          SaveError::other(SaveErrorKind::Text, "decompressed save is too large"));
    }
    const std::string_view piece(reinterpret_cast<const char*>(out.data()), produced);
    // Pieces are cut wherever the output array fills, so a multi-byte character can be split
    // between two of them, and a piece can be empty. The check runs before `status` is looked at,
    // so its error wins over a gzip error from the same call.
    if (check) {
      if (auto checked = check(piece); !checked) return std::unexpected(checked.error());
    }
    text.append(piece);
    // zlib reports the end only after the trailer's checksum and length have matched the output.
    if (status == Z_STREAM_END) return text;
    // Nothing left to read and no progress means the member was cut short; an empty source ends
    // here too.
    if (status == Z_BUF_ERROR && source_ended && stream.avail_in == 0) {
      return std::unexpected(SaveError::other(SaveErrorKind::Gzip, "unexpected end of file"));
    }
    if (status != Z_OK && status != Z_BUF_ERROR) {
      return std::unexpected(gzip_error("invalid gzip data", stream));
    }
  }
}

std::expected<std::string, SaveError> gzip_decompress(std::string_view bytes) {
  // Consumes the `bytes` parameter as it goes; once that is empty it returns 0, which is the end
  // signal.
  return gzip_decompress([&](std::span<char> buffer) -> std::expected<std::size_t, SaveError> {
    const std::size_t size = std::min(buffer.size(), bytes.size());
    std::copy_n(bytes.data(), size, buffer.data());
    bytes.remove_prefix(size);
    return size;
  });
}

bool is_utf8(std::string_view text) {
  std::size_t index = 0;
  while (index < text.size()) {
    const auto lead = static_cast<unsigned char>(text[index]);
    if (lead < 0x80) {
      ++index;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code_point = 0;
    // The smallest code point that needs this length. It refuses overlong forms: C0 80 decodes to
    // 0, below 0x80.
    std::uint32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code_point = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code_point = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code_point = lead & 0x07, least = 0x10000;
    } else {
      // A continuation byte (0x80 to 0xBF) with no lead before it, or a lead of 0xF8 and above.
      return false;
    }
    // Must come before the loop below, which reads up to `length` bytes from `index`.
    if (index + length > text.size()) return false;
    for (std::size_t next = 1; next < length; ++next) {
      const auto byte = static_cast<unsigned char>(text[index + next]);
      if ((byte & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      code_point = (code_point << 6) | (byte & 0x3F);
    }
    // The bit patterns alone would let through F4 90 80 80 (0x110000, past the last code point)
    // and ED A0 80 (0xD800, a surrogate).
    if (code_point < least || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
      return false;
    }
    index += length;
  }
  return true;
}

}  // namespace tessarine::compute::progress
