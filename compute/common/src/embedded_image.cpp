// Opening embedded KTX pictures and reading their levels from the LZ4 stream. Any thread.
#include "tessarine_compute_common/embedded_image.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/fatal.hpp"

namespace tessarine::compute::common {
namespace {

// Levels are read into memory in steps of this size, so a level whose stated size the content
// does not hold costs no more memory than the content has.
constexpr std::size_t k_level_read_step = 4 * 1024 * 1024;

// The most bytes one level of a picture can take: 16 bytes for each 4 x 4 block (DXT5, the
// largest of the formats the game stores).
std::uint64_t max_level_bytes(std::uint32_t width, std::uint32_t height, std::uint32_t level) {
  // Shifting a 64-bit value by 64 or more is undefined, so the shift is capped at 63. A side that
  // shrinks to 0 counts as 1 pixel.
  const std::uint64_t w = std::max<std::uint64_t>(std::uint64_t{width} >> std::min(level, 63U), 1);
  const std::uint64_t h = std::max<std::uint64_t>(std::uint64_t{height} >> std::min(level, 63U), 1);
  // Partial blocks count as whole ones: level 1 of a 10 x 10 picture is 5 x 5 pixels, so 2 x 2
  // blocks and 64 bytes.
  return ((w + 3) / 4) * ((h + 3) / 4) * 16;
}

std::uint32_t load_u32(const std::byte* at, bool swap) {
  std::uint32_t value = 0;
  // Copying avoids an unaligned read through a cast pointer.
  std::memcpy(&value, at, 4);
  // This first reads the bytes as little-endian on either kind of machine; swap then handles files
  // written the other way round.
  if constexpr (std::endian::native == std::endian::big) value = std::byteswap(value);
  return swap ? std::byteswap(value) : value;
}

ImageError level_error(std::string message) {
  return ImageError{ImageErrorKind::Level, std::move(message)};
}

}  // namespace

std::uint32_t EmbeddedImage::level_count() const {
  // A header that states 0 levels is treated as holding one.
  return std::max<std::uint32_t>(header_.number_of_mipmap_levels, 1);
}

// Reads the size field in front of a level and leaves the reader at the level's first byte. The
// caller must then consume the data and its padding, or the next call would take pixel bytes for a
// size.
std::expected<std::optional<std::uint32_t>, ImageError> EmbeddedImage::next_level_size() {
  if (levels_read_ >= level_count()) return std::nullopt;
  auto ended = reader_.at_end();
  if (!ended) return std::unexpected(level_error(ended.error().message));
  // Content that ends cleanly before the stated number of levels is the end of the picture, not an
  // error.
  if (*ended) return std::nullopt;
  std::array<std::byte, 4> size_field{};
  if (auto read = reader_.read_exact(size_field); !read) {
    return std::unexpected(level_error(read.error().message));
  }
  const std::uint32_t size = load_u32(size_field.data(), other_endian_);
  // levels_read_ is still the index of the level being opened here, because it is raised only
  // after the size has passed the check.
  const std::uint64_t limit =
      max_level_bytes(header_.pixel_width, header_.pixel_height, levels_read_);
  if (size > limit) {
    return std::unexpected(
        level_error(fmt::format("level {} of a {} x {} picture holds {} bytes", levels_read_,
                                header_.pixel_width, header_.pixel_height, size)));
  }
  ++levels_read_;
  return size;
}

// Returns the next level's bytes without padding, or nullopt after the last one. After an error
// the reader may stand in the middle of a level.
std::expected<std::optional<LevelBytes>, ImageError> EmbeddedImage::read_level() {
  auto size = next_level_size();
  if (!size) return std::unexpected(size.error());
  if (!*size) return std::nullopt;
  LevelBytes level;
  // A level of 10 MiB grows to 4, 8 and then 10 MiB, and each step must be filled before the next
  // is allocated.
  while (level.size() < **size) {
    const std::size_t have = level.size();
    level.resize(std::min<std::size_t>(**size, have + k_level_read_step));
    if (auto read = reader_.read_exact(std::span(level).subspan(have)); !read) {
      return std::unexpected(level_error(read.error().message));
    }
  }
  // Each level is padded to a multiple of four bytes.
  if (auto skipped = reader_.skip((4 - **size % 4) % 4); !skipped) {
    return std::unexpected(level_error(skipped.error().message));
  }
  return level;
}

std::expected<bool, ImageError> EmbeddedImage::skip_level() {
  auto size = next_level_size();
  if (!size) return std::unexpected(size.error());
  if (!*size) return false;
  // Data and padding go in one skip, leaving the reader at the next size field as read_level does.
  // The bytes are still decompressed, just not stored.
  if (auto skipped = reader_.skip(**size + (4 - **size % 4) % 4); !skipped) {
    return std::unexpected(level_error(skipped.error().message));
  }
  return true;
}

std::expected<EmbeddedImage, ImageError> open_embedded_image(std::span<const std::byte> bytes) {
  auto reader = lz4_frame_reader(bytes);
  if (!reader) return std::unexpected(ImageError{ImageErrorKind::Lz4, reader.error().message});
  std::array<std::byte, k_ktx_header_bytes> raw{};
  if (auto read = reader->read_exact(raw); !read) {
    return std::unexpected(ImageError{ImageErrorKind::Header, read.error().message});
  }
  KtxHeader header;
  std::memcpy(header.identifier.data(), raw.data(), header.identifier.size());
  // A file written big-endian starts its endianness field with the byte 4.
  const bool other_endian = raw[12] == std::byte{4};
  // The order must match the header's layout, since entry i is read from offset 12 + i * 4, behind
  // the 12-byte identifier. The last of the thirteen entries ends at byte 64.
  std::uint32_t* const fields[] = {&header.endianness,
                                   &header.gl_type,
                                   &header.gl_type_size,
                                   &header.gl_format,
                                   &header.gl_internal_format,
                                   &header.gl_base_internal_format,
                                   &header.pixel_width,
                                   &header.pixel_height,
                                   &header.pixel_depth,
                                   &header.number_of_array_elements,
                                   &header.number_of_faces,
                                   &header.number_of_mipmap_levels,
                                   &header.bytes_of_key_value_data};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    *fields[i] = load_u32(raw.data() + 12 + i * 4, other_endian);
  }
  // Checked before a level is read, because the size limit of each level is derived from these two
  // sides.
  if (header.pixel_width == 0 || header.pixel_height == 0 ||
      header.pixel_width > k_max_picture_side || header.pixel_height > k_max_picture_side) {
    return std::unexpected(ImageError{
        ImageErrorKind::Header,
        fmt::format("a picture of {} x {} pixels", header.pixel_width, header.pixel_height)});
  }
  // The key-value data lies between the header and the first level, so skipping it puts the reader
  // at the first size field.
  if (auto skipped = reader->skip(header.bytes_of_key_value_data); !skipped) {
    return std::unexpected(ImageError{ImageErrorKind::Header, skipped.error().message});
  }
  return EmbeddedImage(header, other_endian, std::move(*reader));
}

// For pictures whose failure to open should end the program; use open_embedded_image where the
// error has to be handled. platform::fatal must not return, as image is dereferenced after the
// check.
EmbeddedImage decode_embedded_image(std::span<const std::byte> bytes) {
  auto image = open_embedded_image(bytes);
  if (!image) {
    platform::fatal(
        fmt::format("{}: {}", image.error().kind == ImageErrorKind::Lz4 ? "lz4 decode" : "ktx read",
                    image.error().message));
  }
  return std::move(*image);
}

}  // namespace tessarine::compute::common
