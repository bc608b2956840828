// The game's embedded pictures: KTX 1.1 files, each stored as one LZ4 frame. Opening one reads
// the 64-byte KTX header through the frame's stream and leaves the stream at the first mip
// level, from where the levels are read one at a time, so no more than one level is ever held.
// Used by the markup layout to measure pictures and by the render side to upload them.
// Any thread (an image belongs to one thread at a time).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/uninitialised_allocator.hpp"
#include "tessarine_compute_common/lz4_frame.hpp"

namespace tessarine::compute::common {

// The KTX 1.1 file header, its fields in host byte order.
struct KtxHeader {
  std::array<std::uint8_t, 12> identifier{};
  std::uint32_t endianness = 0;
  std::uint32_t gl_type = 0;
  std::uint32_t gl_type_size = 0;
  std::uint32_t gl_format = 0;
  std::uint32_t gl_internal_format = 0;
  std::uint32_t gl_base_internal_format = 0;
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
  std::uint32_t pixel_depth = 0;
  std::uint32_t number_of_array_elements = 0;
  std::uint32_t number_of_faces = 0;
  std::uint32_t number_of_mipmap_levels = 0;
  std::uint32_t bytes_of_key_value_data = 0;
};

// The size of a KTX 1.1 header in the file.
inline constexpr std::size_t k_ktx_header_bytes = 64;

// The largest side a picture may have: texture sizes are 16-bit.
inline constexpr std::uint32_t k_max_picture_side = 65535;

// The bytes of one level of a picture; the read always fills them in full, so they are not
// cleared first.
using LevelBytes = std::vector<std::byte, platform::UninitialisedAllocator<std::byte>>;

// What went wrong while opening or reading a picture.
enum class ImageErrorKind : std::uint8_t {
  Lz4,     // the decompression context could not be created
  Header,  // the header could not be read, or describes no picture
  Level,   // a level could not be read, or is larger than its picture allows
};

// One failure of a picture; the message is what a person reads.
struct ImageError {
  ImageErrorKind kind = ImageErrorKind::Level;
  std::string message;
};

// An opened picture: its header and the stream positioned at its next level.
class EmbeddedImage {
 public:
  EmbeddedImage(KtxHeader header, bool other_endian, Lz4FrameReader reader)
      : header_(header), other_endian_(other_endian), reader_(std::move(reader)) {}

  // The header as read.
  [[nodiscard]] const KtxHeader& header() const { return header_; }
  // Whether the file was written in the other byte order (its fields were swapped on reading).
  [[nodiscard]] bool other_endian() const { return other_endian_; }
  // The levels the header announces; a header that announces none has one.
  [[nodiscard]] std::uint32_t level_count() const;

  // The next level's bytes; none when the file has no further level (the header's count is
  // reached, or the content ends where a level would begin).
  [[nodiscard]] std::expected<std::optional<LevelBytes>, ImageError> read_level();

  // Reads past the next level without keeping it; false when there was none.
  [[nodiscard]] std::expected<bool, ImageError> skip_level();

 private:
  // The next level's byte count with its padding; none when the file has no further level.
  std::expected<std::optional<std::uint32_t>, ImageError> next_level_size();

  KtxHeader header_;
  bool other_endian_ = false;
  Lz4FrameReader reader_;
  std::uint32_t levels_read_ = 0;
};

// The name the render side's loaders use for an opened picture.
using KtxImage = EmbeddedImage;

// Opens the picture in the LZ4-framed KTX file `bytes` (which must outlive it): the frame's
// stream, the header read and its key/value data skipped. Header fields whose endianness field
// shows the other byte order are swapped; the identifier is not checked.
[[nodiscard]] std::expected<EmbeddedImage, ImageError> open_embedded_image(
    std::span<const std::byte> bytes);

// As open_embedded_image, but a failure stops the thread: "lz4 decode" when the stream cannot be
// made, "ktx read" when the header cannot be read, each with the error's text. Embedded pictures
// are part of the program, so a damaged one is a broken build.
[[nodiscard]] EmbeddedImage decode_embedded_image(std::span<const std::byte> bytes);

}  // namespace tessarine::compute::common
