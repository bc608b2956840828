// Reading picture levels and uploading them. Main thread.
#include "draw/ktx_texture.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/fatal.hpp"
#include "platform/log.hpp"

namespace tessarine::draw {
namespace {

TextureError read_error(std::string message) {
  return TextureError{TextureErrorKind::ReadMipmap, std::move(message)};
}

// The embedded pictures on the GPU, held weakly: an entry lives as long as some component holds
// its texture. Keyed by the device, the bytes (embedded data never moves) and the upload's form.
struct EmbeddedTextures {
  using Key = std::tuple<const gpu::Device*, const std::byte*, std::size_t, Mipmaps, gpu::Format,
                         std::uint32_t, std::uint32_t>;
  // The weak pointers let the cache find a texture without keeping it alive. Texture and view are
  // separate objects that can expire separately, so a hit needs both.
  struct Entry {
    std::weak_ptr<gpu::Texture> texture;
    std::weak_ptr<gpu::ShaderView> view;
    // The picture's full size from its header, which can exceed the texture's own size when upper
    // levels were left out.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  // Guards `entries`, and stays held during a load, so two callers asking for the same picture
  // can't both upload it.
  std::mutex mutex;
  std::map<Key, Entry> entries;
};

EmbeddedTextures& embedded_textures() {
  static EmbeddedTextures cache;
  return cache;
}

}  // namespace

// The first level whose two sides fit `max_size`: 8192 x 4096 under a limit of 2048 gives 2,
// provided the chain is that long. When no level fits, the result is `levels`, one past the last,
// which the caller has to handle. A picture with a single level always gives 0.
std::uint32_t lod_base(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                       std::uint32_t max_size) {
  if (levels <= 1 || (width <= max_size && height <= max_size)) return 0;
  std::uint32_t n = 0;
  // The shift is capped at 31 because shifting a 32-bit value by 32 or more is undefined.
  while (n < levels &&
         ((width >> std::min(n, 31U)) > max_size || (height >> std::min(n, 31U)) > max_size)) {
    ++n;
  }
  return n;
}

// Describes the texture from the levels actually read, so it is meaningful only once `levels` and
// `base` are filled. Level `base` of the picture becomes level 0 of the texture.
gpu::TextureDesc PictureLevels::texture_desc(gpu::Format format) const {
  gpu::TextureDesc desc;
  // The shorter side of a long picture can shift down to 0, while a mip level is at least one
  // texel: 1024 x 1 at base 1 is 512 x 1.
  desc.width = static_cast<std::uint16_t>(std::max<std::uint32_t>(width >> base, 1));
  desc.height = static_cast<std::uint16_t>(std::max<std::uint32_t>(height >> base, 1));
  desc.levels = static_cast<std::uint8_t>(std::min<std::size_t>(levels.size(), 255));
  desc.format = format;
  return desc;
}

// The smallest level that still covers the shown extent on both sides, so drawing never has to
// enlarge more than the full picture would. For 1024 x 512 shown at 300 x 200 the result is 1:
// level 1 is 512 x 256, but level 2 is only 256 wide. A zero extent keeps the full picture.
std::uint32_t shown_lod_base(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                             ShownExtent shown) {
  if (shown.width == 0 || shown.height == 0) return 0;
  std::uint32_t n = 0;
  // Looks one level ahead, so the result stays inside the chain and the shift stays below 32.
  while (n + 1 < levels && n + 1 < 32 && (width >> (n + 1)) >= shown.width &&
         (height >> (n + 1)) >= shown.height) {
    ++n;
  }
  return n;
}

// Takes the image by value because reading consumes it front to back: the levels above the base
// are skipped first, then one level or the rest of the chain is read.
std::expected<PictureLevels, TextureError> read_picture_levels(compute::common::KtxImage image,
                                                               Mipmaps mipmaps,
                                                               std::uint32_t max_size,
                                                               ShownExtent shown) {
  PictureLevels read;
  read.width = image.header().pixel_width;
  read.height = image.header().pixel_height;
  const std::uint32_t levels = image.header().number_of_mipmap_levels;
  const std::uint32_t device_base = lod_base(read.width, read.height, levels, max_size);
  // The deeper of the two bases wins, since it satisfies both the device limit and the shown
  // extent.
  std::uint32_t base =
      std::max(device_base, shown_lod_base(read.width, read.height, levels, shown));
  // A chain whose base lies past its end would leave nothing to upload: the last level stands
  // in for it.
  if (mipmaps == Mipmaps::Chain && levels > 0 && base >= levels) base = levels - 1;
  // Only the device limit is worth a warning; a base chosen for the shown extent alone passes
  // silently.
  if (device_base > 0) {
    platform::logger(k_image_log_target)
        ->warn("Using lod-base {} to fit under max_texture_size {}", base, max_size);
  }
  read.base = base;

  for (std::uint32_t i = 0; i < base; ++i) {
    auto skipped = image.skip_level();
    if (!skipped) return std::unexpected(read_error(skipped.error().message));
    if (!*skipped) return std::unexpected(read_error(fmt::format("level {} is missing", i)));
  }
  // Runs once for a single level. For a chain it goes on until the image has no more levels, so
  // the end of the data decides the count, not the header.
  do {
    auto level = image.read_level();
    if (!level) return std::unexpected(read_error(level.error().message));
    if (!*level) break;
    read.levels.push_back(std::move(**level));
  } while (mipmaps == Mipmaps::Chain);
  // Reached with nothing read when the image ended right after the skipped levels.
  if (read.levels.empty()) {
    return std::unexpected(read_error(fmt::format("level {} is missing", base)));
  }
  return read;
}

std::string texture_failure_message(const TextureError& error) {
  return fmt::format(
      "{}: {}",
      error.kind == TextureErrorKind::ReadMipmap ? "read mipmap" : "GPU texture upload failed",
      error.message);
}

std::expected<KtxTexture, TextureError> try_load_ktx_texture(gpu::Device& device,
                                                             compute::common::KtxImage image,
                                                             Mipmaps mipmaps, gpu::Format format,
                                                             ShownExtent shown) {
  auto read =
      read_picture_levels(std::move(image), mipmaps, device.capabilities().max_texture_size, shown);
  if (!read) return std::unexpected(read.error());
  const gpu::TextureDesc desc = read->texture_desc(format);
  // These spans point into `read->levels`, which therefore has to stay alive until the texture is
  // created.
  std::vector<std::span<const std::byte>> data(read->levels.begin(), read->levels.end());
  auto texture = device.create_texture(desc, data);
  if (!texture)
    return std::unexpected(TextureError{TextureErrorKind::Upload, texture.error().message});
  auto view = device.create_shader_view(*texture, {0, static_cast<std::uint8_t>(desc.levels - 1)});
  if (!view) return std::unexpected(TextureError{TextureErrorKind::Upload, view.error().message});
  // Returns the full picture size, not the size of the uploaded base level, so layout does not
  // change with the level chosen.
  return KtxTexture{std::move(*texture), std::move(*view), read->width, read->height};
}

KtxTexture load_ktx_texture(gpu::Device& device, compute::common::KtxImage image, Mipmaps mipmaps,
                            gpu::Format format, ShownExtent shown) {
  auto texture = try_load_ktx_texture(device, std::move(image), mipmaps, format, shown);
  if (!texture) platform::fatal(texture_failure_message(texture.error()));
  return std::move(*texture);
}

KtxTexture load_embedded_texture(gpu::Device& device, std::span<const std::byte> bytes,
                                 Mipmaps mipmaps, gpu::Format format, ShownExtent shown) {
  EmbeddedTextures& cache = embedded_textures();
  const std::scoped_lock lock(cache.mutex);
  // The shown extent is part of the key because it can change the base level, and so the texture
  // made from the same bytes.
  const EmbeddedTextures::Key key{&device, bytes.data(), bytes.size(), mipmaps,
                                  format,  shown.width,  shown.height};
  if (const auto found = cache.entries.find(key); found != cache.entries.end()) {
    // Locking takes strong references before the test, so neither object can expire between the
    // check and the return.
    auto texture = found->second.texture.lock();
    auto view = found->second.view.lock();
    if (texture && view) {
      return KtxTexture{std::move(texture), std::move(view), found->second.width,
                        found->second.height};
    }
  }
  // Each miss also sweeps out dead entries, which keeps the map from growing with pictures no
  // longer in use.
  std::erase_if(cache.entries, [](const auto& entry) { return entry.second.view.expired(); });
  KtxTexture loaded = load_ktx_texture(device, compute::common::decode_embedded_image(bytes),
                                       mipmaps, format, shown);
  // Overwrites a leftover entry with the same key. The cache keeps only weak references, so the
  // returned texture is what holds the upload alive.
  cache.entries[key] = {loaded.texture, loaded.view, loaded.width, loaded.height};
  return loaded;
}

}  // namespace tessarine::draw
