// The text brush: a glyph-cache text renderer over one font list. Components queue sections in
// window pixels during a frame; the brush lays them out with the same glyph calculator the compute
// side measures with, rasterises missing glyphs at their drawn size into a one-channel cache
// texture and draws every queued glyph in one instanced draw, depth-tested with writes, so that
// text and quads interleave by z. Main thread (rasterisation fans out to worker threads and is
// joined before the draw).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gpu/device.hpp"
#include "tessarine_compute_common/matrix.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::draw {

namespace font = compute::font;

// The smallest and the largest side of a glyph cache a component may ask for.
inline constexpr std::uint16_t k_min_glyph_cache_side = 128;
inline constexpr std::uint16_t k_max_glyph_cache_side = 2048;

// The position tolerance of text that never needs sub-pixel placement (the debug text): every
// glyph snaps to whole pixels, so one rasterisation serves every position.
inline constexpr float k_whole_pixel_tolerance = 1000.0F;

// The fixed settings of a text brush.
struct TextBrushSettings {
  std::uint16_t cache_side = 256;   // the glyph cache's width and height to start with
  float scale_tolerance = 0.5F;     // pixel scales closer than this share a rasterisation
  float position_tolerance = 0.1F;  // sub-pixel offsets closer than this share one
  // The side the cache may grow to before it is refilled instead; 0: the GPU's largest texture.
  std::uint32_t max_cache_side = 0;
};

// What identifies one rasterisation in the cache: the glyph, its scale in steps of the scale
// tolerance and its sub-pixel offset in steps of the position tolerance.
struct GlyphKey {
  font::FontId font = 0;
  font::GlyphId glyph = 0;
  std::uint32_t scale_x = 0;  // steps of the scale tolerance
  std::uint32_t scale_y = 0;
  std::uint16_t offset_x = 0;  // steps of the position tolerance within one pixel
  std::uint16_t offset_y = 0;

  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

// A hash of glyph keys for the cache's map.
struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& key) const noexcept;
};

// Where a positioned glyph is rasterised and drawn: its cache key and the whole pixel its pen
// origin falls on (the rest of the position is the key's offset).
struct GlyphPlacement {
  GlyphKey key;
  std::int32_t pixel_x = 0;
  std::int32_t pixel_y = 0;
};

// The placement of a glyph under `settings`. The offset is the pen position's fraction of a
// pixel rounded to the position tolerance; a fraction that rounds up to a whole pixel moves the
// pixel instead, so that one glyph has one rasterisation per distinct offset.
[[nodiscard]] GlyphPlacement place_glyph(const font::PositionedGlyph& glyph,
                                         const TextBrushSettings& settings);

// The pixel scale a key's scale steps stand for.
[[nodiscard]] float key_scale(std::uint32_t steps, float tolerance);

// The default text transform for a target of `width` x `height` pixels: pixels to device units
// with the origin at the bottom left and z passing through; the text pipeline flips y after any
// transform, so section positions count from the top.
[[nodiscard]] compute::common::Mat4 pixel_transform(float width, float height);

// Whether a section can be laid out: its position is finite. A section with a NaN or infinite
// position is dropped, never drawn at the origin.
[[nodiscard]] bool placeable(const font::TextSection& section);

// One glyph quad as the text pipeline reads it.
struct GlyphInstance {
  compute::common::PixelRect rect{};  // window pixels
  std::array<float, 4> uv{};          // left, top, right, bottom in the cache (0 ... 1)
  std::array<float, 4> color{};
  float z = 0.0F;
};
static_assert(sizeof(GlyphInstance) == 52);

// The std140 constant block `props` of the text pipeline.
struct TextProps {
  compute::common::Mat4 transform{};
};
static_assert(sizeof(TextProps) == 64);

// The pipeline definition of the text pipeline.
[[nodiscard]] gpu::PipelineInit text_pipeline_init();

class GlyphRasteriser;

// One glyph of a section queued for the next draw.
struct QueuedGlyph {
  GlyphPlacement placement;
  font::Rgba color{};
  float z = 0.0F;
};

// A glyph-cache text renderer over one font list.
class TextBrush {
 public:
  // A brush over `fonts` (the index in the list is the font id sections name); the GPU refusing
  // the pipeline, buffers or cache texture stops the program. A cache side outside 128 ... 2048
  // is a programming fault.
  TextBrush(gpu::Device& device, font::FontList fonts, TextBrushSettings settings = {});
  TextBrush(const TextBrush&) = delete;
  TextBrush& operator=(const TextBrush&) = delete;
  ~TextBrush();

  // Lays `section` out and queues its glyphs for the next draw; the texts need not outlive the
  // call. A section with a non-finite position is dropped.
  void queue(const font::TextSection& section);

  // The pixel bounds the section's glyphs cover; none for a section without glyphs (or one
  // that cannot be placed).
  [[nodiscard]] std::optional<compute::common::PixelRect> measure(const font::TextSection& section);

  // The section's laid-out glyphs and lines, as the compute side measures them.
  [[nodiscard]] std::shared_ptr<const font::SectionLayout> glyph_positions(
      const font::TextSection& section);

  // A font's unscaled ascent, descent, line gap and units per em.
  [[nodiscard]] font::FontMetrics font_metrics(font::FontId font) const;
  // The glyph a font draws `c` with; 0 (the missing-glyph mark) when it has none.
  [[nodiscard]] font::GlyphId glyph_id(font::FontId font, char32_t c) const;
  // A glyph's horizontal advance at a pixel scale.
  [[nodiscard]] float h_advance(font::FontId font, font::GlyphId glyph, font::Scale scale) const;

  // Draws every queued glyph with `transform` (then y flipped) into the targets in one
  // instanced draw and empties the queue; missing glyphs are rasterised first.
  void draw(gpu::Device& device, const compute::common::Mat4& transform,
            const gpu::RenderTarget& color_target, const gpu::DepthTarget& depth_target);

  // The glyphs waiting for the next draw.
  [[nodiscard]] const std::vector<QueuedGlyph>& queued() const { return queue_; }
  // The cache texture's side now.
  [[nodiscard]] std::uint32_t cache_side() const { return cache_side_; }
  // How many rasterisations the cache holds.
  [[nodiscard]] std::size_t cached_glyphs() const { return cache_.size(); }
  // How many times the cache was emptied and refilled with one frame's glyphs at its largest.
  [[nodiscard]] std::size_t cache_refills() const { return refills_; }
  // The measurer the brush lays out with.
  [[nodiscard]] font::GlyphCalculator& calculator() { return calculator_; }

 private:
  struct CacheEntry;
  struct Packer;

  void rasterise_missing(gpu::Device& device);
  bool pack(std::vector<std::pair<GlyphKey, CacheEntry*>>& entries);
  void rebuild_cache(gpu::Device& device, std::uint32_t side, const std::vector<GlyphKey>& keep);
  void upload_entries(gpu::Device& device,
                      const std::vector<std::pair<GlyphKey, CacheEntry*>>& entries);

  TextBrushSettings settings_;
  font::GlyphCalculator calculator_;
  std::unique_ptr<GlyphRasteriser> rasteriser_;
  std::uint32_t max_side_;
  std::uint32_t cache_side_;
  gpu::TextureHandle cache_texture_;
  gpu::ShaderViewHandle cache_view_;
  gpu::SamplerHandle sampler_;
  gpu::PipelineHandle pso_;
  gpu::BufferHandle instances_;
  gpu::BufferHandle props_;
  std::unique_ptr<Packer> packer_;
  std::unordered_map<GlyphKey, std::unique_ptr<CacheEntry>, GlyphKeyHash> cache_;
  std::vector<QueuedGlyph> queue_;
  std::vector<GlyphInstance> instances_scratch_;  // kept between frames
  std::size_t refills_ = 0;
};

}  // namespace tessarine::draw
