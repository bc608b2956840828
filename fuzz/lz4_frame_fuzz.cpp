// Fuzz target for the LZ4 frame decoders (the embedded fonts and the window icon are decoded
// whole, the pictures as a stream). Arbitrary bytes go through both: whatever the bytes, each
// ends in content or an error with a message, the stream never gives more than the whole decoder
// and agrees with it byte for byte, and a damaged first frame fails both. Content compressed
// here with liblz4 must come back unchanged from both, also in reads of a window's size or more.
//
//   input := mode:u8 hint:u8 bytes
//   mode bit 0 clear: `bytes` is a frame to decode
//   mode bit 0 set:   `bytes`, repeated (mode >> 4) + 1 times, is content to compress first
//                     (bit 1: independent blocks, bit 2: content checksum, bit 3: 64 KiB blocks)
//   hint: the whole decoder's starting buffer, in KiB
//   The stream reads in steps whose sizes cycle through a table chosen by the bytes.
#include <fmt/format.h>
#include <lz4frame.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tessarine_compute_common/lz4_frame.hpp"

namespace {

using namespace tessarine::compute::common;

// The most content a round trip makes: enough for several windows, small enough to stay fast.
constexpr std::size_t k_max_content = 1024 * 1024;

void check(bool holds, std::string_view what) {
  if (!holds) {
    fmt::print(stderr, "LZ4 frame invariant broken: {}\n", what);
    __builtin_trap();
  }
}

// Read sizes: small ones served from the window, and ones of a window or more that skip it.
constexpr std::array<std::size_t, 8> k_steps = {1,
                                                7,
                                                4096,
                                                k_lz4_window_bytes - 1,
                                                k_lz4_window_bytes,
                                                k_lz4_window_bytes + 13,
                                                3 * k_lz4_window_bytes,
                                                100};

// Everything the stream gives, in steps starting at `first` in the table, with an end test now
// and then; nothing on a read error.
std::optional<std::vector<std::byte>> read_stream(std::span<const std::byte> frame,
                                                  std::size_t first) {
  auto reader = lz4_frame_reader(frame);
  if (!reader) {
    check(!reader.error().message.empty(), "an error without a message");
    return std::nullopt;
  }
  std::vector<std::byte> content;
  std::vector<std::byte> buffer;
  for (std::size_t turn = first;; ++turn) {
    const std::size_t step = k_steps[turn % k_steps.size()];
    if (turn % 5 == 4) {
      auto ended = reader->at_end();
      if (!ended) return std::nullopt;
      if (*ended) break;
    }
    buffer.resize(step);
    auto got = reader->read(buffer);
    if (!got) {
      check(!got.error().message.empty(), "an error without a message");
      auto again = reader->read(buffer);
      check(!again, "a read after a failure succeeded");
      return std::nullopt;
    }
    check(*got <= step, "a read gave more than asked");
    content.insert(content.end(), buffer.begin(), buffer.begin() + static_cast<long>(*got));
    if (*got < step) {
      // Short only at the end: every later read gives nothing.
      auto more = reader->read(buffer);
      check(more && *more == 0, "a read after the end gave bytes");
      auto ended = reader->at_end();
      check(ended && *ended, "not at the end after a short read");
      check(!reader->skip(1), "skipped past the end");
      break;
    }
    check(content.size() <= 64 * k_max_content, "the stream never ends");
  }
  return content;
}

// Skips half of `content` in the stream of `frame`, then reads the rest a window and a byte at a
// time: it must be the second half.
void check_skip(std::span<const std::byte> frame, std::span<const std::byte> content) {
  auto reader = lz4_frame_reader(frame);
  check(reader.has_value(), "a frame that read once does not open again");
  const std::size_t half = content.size() / 2;
  check(reader->skip(half).has_value(), "a skip within the content failed");
  std::vector<std::byte> rest(content.size() - half);
  std::size_t given = 0;
  while (given < rest.size()) {
    const std::size_t step = std::min(rest.size() - given, k_lz4_window_bytes + 1);
    auto got = reader->read(std::span(rest).subspan(given, step));
    check(got && *got == step, "the content after a skip ends early");
    given += step;
  }
  check(std::equal(rest.begin(), rest.end(), content.begin() + static_cast<long>(half)),
        "a skip changed what follows it");
  check(!reader->skip(1), "skipped past the end");
}

// The frame of `content`, compressed by liblz4 with the options of `mode`.
std::vector<std::byte> compress(std::span<const std::byte> content, std::uint8_t mode) {
  LZ4F_preferences_t preferences{};
  preferences.frameInfo.blockMode = (mode & 2) != 0 ? LZ4F_blockIndependent : LZ4F_blockLinked;
  preferences.frameInfo.contentChecksumFlag =
      (mode & 4) != 0 ? LZ4F_contentChecksumEnabled : LZ4F_noContentChecksum;
  preferences.frameInfo.blockSizeID = (mode & 8) != 0 ? LZ4F_max64KB : LZ4F_max4MB;
  std::vector<std::byte> frame(LZ4F_compressFrameBound(content.size(), &preferences));
  const std::size_t size =
      LZ4F_compressFrame(frame.data(), frame.size(), content.data(), content.size(), &preferences);
  check(!LZ4F_isError(size), "liblz4 could not compress");
  frame.resize(size);
  return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t mode = data[0];
  const std::size_t hint = std::size_t{data[1]} * 1024;
  const auto bytes = std::as_bytes(std::span(data + 2, size - 2));
  const std::size_t first_step = bytes.empty() ? 0 : std::to_integer<std::size_t>(bytes[0]);

  if ((mode & 1) == 0) {
    const auto whole = decode_lz4_frame(bytes, hint);
    const auto streamed = read_stream(bytes, first_step);
    if (!whole) check(!whole.error().message.empty(), "an error without a message");
    // The stream reads the first frame only; the whole decoder reads on into any frame after
    // it. What both give, they give alike.
    if (whole) {
      check(streamed.has_value(), "a frame the whole decoder reads fails the stream");
      check(streamed->size() <= whole->size(), "the stream gave more than the frame holds");
      check(std::equal(streamed->begin(), streamed->end(), whole->begin()),
            "the stream and the whole decoder differ");
    }
    if (streamed) check_skip(bytes, *streamed);
    return 0;
  }

  const std::size_t repeats = (mode >> 4) + 1;
  std::vector<std::byte> content;
  content.reserve(std::min(k_max_content, bytes.size() * repeats));
  for (std::size_t i = 0; i < repeats && content.size() + bytes.size() <= k_max_content; ++i) {
    content.insert(content.end(), bytes.begin(), bytes.end());
  }
  const std::vector<std::byte> frame = compress(content, mode);
  const auto whole = decode_lz4_frame(frame, hint);
  check(whole.has_value(), "a frame made by liblz4 does not decode whole");
  check(*whole == content, "the whole decoder changed the content");
  const auto streamed = read_stream(frame, first_step);
  check(streamed.has_value(), "a frame made by liblz4 does not stream");
  check(*streamed == content, "the stream changed the content");
  check_skip(frame, content);
  return 0;
}
