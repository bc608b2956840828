// Pictures that load beside the frames. A component asks for its pictures when it is made and at
// once gets `Picture` handles that know their sizes; the pictures themselves arrive later. The
// loader's thread ("pictures") opens each embedded picture, reads the levels the GPU is given
// and, where the device keeps block-compressed textures decoded, decodes them straight into a
// buffer it reuses; the main thread then makes each texture and fills it band by band in the
// time that each frame leaves (PictureLoader::upload_until). Until then a picture draws as
// nothing. Pictures load in this order: one that a draw needs now, then those the start needs,
// then, once the loader was told to go on (let_background_load), the others in the order they
// were asked for; a picture asked for as WhenDrawn waits until something draws or prefetches it.
// A graphics context without a loader (tests and tools) gets each picture whole when it asks.
// Main thread, but for the loader's own thread inside.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "draw/gfx_context.hpp"
#include "draw/ktx_texture.hpp"
#include "gpu/device.hpp"

namespace tessarine::draw {

// When a picture is loaded.
enum class PictureWhen : std::uint8_t {
  Start,       // before the first frame that shows more than the splash
  Background,  // after that, while nothing more pressing waits
  WhenDrawn,   // once a draw needs it or something prefetches it
};

// An embedded picture and the form of its upload.
struct PictureSource {
  PictureSource(std::span<const std::byte> picture, Mipmaps levels = Mipmaps::BaseOnly,
                gpu::Format block_format = gpu::Format::Bc3RgbaSrgb, ShownExtent most = {})
      : bytes(picture), mipmaps(levels), format(block_format), shown(most) {}

  std::span<const std::byte> bytes;  // an LZ4-framed KTX file, never moved or freed
  Mipmaps mipmaps = Mipmaps::BaseOnly;
  gpu::Format format = gpu::Format::Bc3RgbaSrgb;
  ShownExtent shown;  // the most of the window it covers; the levels beyond stay out
};

// One picture's record, shared by its handles and the loader.
struct PictureRecord;

// A component's hold on one picture.
class Picture {
 public:
  Picture() = default;
  // A picture already on the GPU.
  explicit Picture(KtxTexture texture);
  explicit Picture(std::shared_ptr<PictureRecord> record) : record_(std::move(record)) {}

  // The picture's full size (its level 0), known before it is loaded.
  [[nodiscard]] std::uint32_t width() const;
  [[nodiscard]] std::uint32_t height() const;

  // The texture, or null while the picture loads; a picture asked for and not there yet is
  // loaded next.
  [[nodiscard]] const KtxTexture* texture() const;

  // Whether the texture is there, without asking for it.
  [[nodiscard]] bool loaded() const;

  // Lets a WhenDrawn picture load in the background, before anything draws it.
  void prefetch() const;

 private:
  std::shared_ptr<PictureRecord> record_;
};

// What the loader shares with its thread.
struct LoaderShared;

// The loader of one run's pictures.
class PictureLoader {
 public:
  // Starts the loader's thread for pictures on `device`; failing to start it is fatal.
  explicit PictureLoader(std::shared_ptr<gpu::Device> device);
  PictureLoader(const PictureLoader&) = delete;
  PictureLoader& operator=(const PictureLoader&) = delete;
  // Stops the thread; pictures not loaded by then never are.
  ~PictureLoader();

  // A handle on the picture `source`, loaded `when` (a picture asked for twice is one picture).
  [[nodiscard]] Picture request(const PictureSource& source, PictureWhen when);

  // Makes and fills textures of decoded pictures until `deadline`, at least one band of rows.
  // A picture that fails to load stops the program, as a failed upload does.
  void upload_until(std::chrono::steady_clock::time_point deadline);

  // Lets the Background pictures load.
  void let_background_load();

  // Whether every Start picture asked for so far is on the GPU.
  [[nodiscard]] bool start_loaded() const;

  // Whether nothing that may load now is still waiting or on its way.
  [[nodiscard]] bool idle() const;

  // How many pictures reached the GPU so far: each may change what a frame shows.
  [[nodiscard]] std::uint64_t uploaded() const { return uploaded_; }

 private:
  struct Upload;

  void start_upload();
  bool continue_upload(std::chrono::steady_clock::time_point deadline);
  void finish_upload();

  std::shared_ptr<gpu::Device> device_;
  std::shared_ptr<LoaderShared> shared_;
  std::unique_ptr<Upload> upload_;
  std::uint64_t uploaded_ = 0;
};

// The picture `source` for a component drawing with `graphics`: through its loader when it has
// one, otherwise loaded now as load_embedded_texture loads it.
[[nodiscard]] Picture load_picture(GfxContext& graphics, const PictureSource& source,
                                   PictureWhen when);

// The most bytes one band of an upload writes: small enough that a frame's budget is kept to
// within one band's copy.
inline constexpr std::size_t k_upload_band_bytes = std::size_t{1} << 20;

}  // namespace tessarine::draw
