// Uploading the game's embedded pictures: the levels of an opened KTX picture are read one at a
// time from its LZ4 stream and handed to the GPU as an immutable texture in the block format the
// caller names. A GPU whose maximum texture size is smaller than a picture gets the picture from
// a smaller level (the lod base), with a warning. Main thread (the GL context's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/device.hpp"
#include "tessarine_compute_common/embedded_image.hpp"

namespace tessarine::draw {

// The log target of picture loading.
inline constexpr std::string_view k_image_log_target = "tessarine::img";

// A picture on the GPU.
struct KtxTexture {
  gpu::TextureHandle texture;
  gpu::ShaderViewHandle view;  // every uploaded level
  // The picture's full size (its level 0), also when a lod base was applied: components lay
  // out and scale by it.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Whether a picture is uploaded with its mip chain or as one level.
enum class Mipmaps : std::uint8_t { BaseOnly, Chain };

// The first level of a picture of `width` x `height` with `levels` levels that the GPU is given,
// for a maximum texture size of `max_size`: 0 for a single-level picture or one that fits;
// otherwise the smallest n with both sides shifted right by n within `max_size`, never more
// than `levels`.
[[nodiscard]] std::uint32_t lod_base(std::uint32_t width, std::uint32_t height,
                                     std::uint32_t levels, std::uint32_t max_size);

// The most window pixels a picture's whole spans across and down where it is drawn largest; a
// side of 0 sets no bound.
struct ShownExtent {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const ShownExtent&, const ShownExtent&) = default;
};

// The first level of a picture of `width` x `height` with `levels` levels worth uploading for a
// window that shows it across at most `shown`: the smallest level still as large as `shown` on
// both sides, since the levels above it are never sampled where a level that size is covered at
// most once per pixel; 0 without a bound.
[[nodiscard]] std::uint32_t shown_lod_base(std::uint32_t width, std::uint32_t height,
                                           std::uint32_t levels, ShownExtent shown);

// Why a picture could not be uploaded.
enum class TextureErrorKind : std::uint8_t {
  ReadMipmap,  // a level the upload needs is missing or unreadable
  Upload,      // the GPU refused the texture
};

// A failed upload; the message is what a person reads.
struct TextureError {
  TextureErrorKind kind = TextureErrorKind::Upload;
  std::string message;
};

// The levels of a picture that the GPU is given, as read from its file.
struct PictureLevels {
  std::uint32_t width = 0;  // the picture's full size (its level 0)
  std::uint32_t height = 0;
  std::uint32_t base = 0;  // the file's level that became the first here (the lod base)
  std::vector<compute::common::LevelBytes> levels;

  // The texture these levels fill, in `format`.
  [[nodiscard]] gpu::TextureDesc texture_desc(gpu::Format format) const;
};

// Reads the levels of `image` (consuming its stream) for a GPU whose largest texture side is
// `max_size` and a window that shows the picture across at most `shown`; levels below the lod
// base (the larger of lod_base's and shown_lod_base's) are read and dropped without being kept.
// With Mipmaps::Chain every level from the lod base on is kept (the last level when the base
// lies past it); otherwise the lod base's level alone. A lod base the GPU's limit asks for is
// logged as a warning.
[[nodiscard]] std::expected<PictureLevels, TextureError> read_picture_levels(
    compute::common::KtxImage image, Mipmaps mipmaps, std::uint32_t max_size,
    ShownExtent shown = {});

// The message a failed upload stops the program with: "read mipmap" or "GPU texture upload
// failed", then the error's text.
[[nodiscard]] std::string texture_failure_message(const TextureError& error);

// Uploads `image` (consuming its stream) in `format`, its levels read as read_picture_levels
// reads them for the device's largest texture side.
[[nodiscard]] std::expected<KtxTexture, TextureError> try_load_ktx_texture(
    gpu::Device& device, compute::common::KtxImage image, Mipmaps mipmaps, gpu::Format format,
    ShownExtent shown = {});

// As try_load_ktx_texture, but a failure stops the program: "read mipmap" when a level is
// missing, "GPU texture upload failed" when the GPU refuses, each with the error's text.
[[nodiscard]] KtxTexture load_ktx_texture(gpu::Device& device, compute::common::KtxImage image,
                                          Mipmaps mipmaps, gpu::Format format,
                                          ShownExtent shown = {});

// The embedded picture `bytes` (as decode_embedded_image reads them) on the GPU, uploaded as
// load_ktx_texture does but from the lod base `shown` allows. Pictures are never written after
// their upload, so one that is still on `device` from an earlier call with the same bytes,
// mipmaps, format and extent is shared instead of being unpacked and uploaded again; it stays
// on the GPU while anyone holds it.
[[nodiscard]] KtxTexture load_embedded_texture(gpu::Device& device,
                                               std::span<const std::byte> bytes, Mipmaps mipmaps,
                                               gpu::Format format, ShownExtent shown = {});

}  // namespace tessarine::draw
