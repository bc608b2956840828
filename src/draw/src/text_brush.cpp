// The text brush: queueing laid-out sections, the glyph cache (packing, growing by doubling,
// refilling at its largest) and the instanced glyph draw. Main thread.
#include "draw/text_brush.hpp"

#include <fmt/format.h>
#include <stb_rect_pack.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include "embedded/text_frag.hpp"
#include "embedded/text_vert.hpp"
#include "glyph_rasteriser.hpp"
#include "gpu/limits.hpp"
#include "gpu/pso_builder.hpp"
#include "platform/fatal.hpp"

namespace tessarine::draw {
namespace {

constexpr std::uint32_t k_glyph_instance_bytes = sizeof(GlyphInstance);

// The empty texels around every glyph in the cache, so that bilinear sampling at a glyph's
// edge never reaches its neighbour.
constexpr std::uint32_t k_glyph_padding = 1;

// The most bytes one clearing upload of the cache writes.
constexpr std::uint32_t k_clear_band_bytes = 1U << 20;

// The byte size is narrowed to 32 bits, so the glyph count times the instance size must fit.
gpu::BufferHandle create_glyph_buffer(gpu::Device& device, std::size_t glyphs) {
  return gpu::or_fatal(
      device.create_buffer(
          {gpu::BufferRole::Vertex, gpu::BufferUsage::Dynamic,
           static_cast<std::uint32_t>(glyphs * k_glyph_instance_bytes), k_glyph_instance_bytes},
          {}),
      "text instances");
}

// Counts a scale in tolerance steps, so that nearly equal scales share a cached glyph: with a
// tolerance of 0.1, both 24.07 and 24.12 become 241. Zero, negative and NaN scales give 0, and
// huge or infinite ones are held at the largest 32-bit value.
std::uint32_t scale_steps(float value, float tolerance) {
  if (!(value > 0.0F)) return 0;
  const double rounded = std::round(static_cast<double>(value) / tolerance);
  return static_cast<std::uint32_t>(
      std::min(rounded, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

// The whole pixel and the offset steps of one coordinate (finite: see TextBrush::queue). Pixels
// beyond the 32-bit range are held at its ends; nothing is drawn that far out anyway.
std::pair<std::int32_t, std::uint16_t> split_position(float position, float tolerance) {
  constexpr double k_limit = std::numeric_limits<std::int32_t>::max();
  // Rounding down keeps the fraction from being negative to the left of the origin: -0.25 becomes
  // pixel -1 with fraction 0.75, which is 3 steps at a tolerance of 0.25.
  const double whole = std::clamp(std::floor(static_cast<double>(position)), -k_limit, k_limit);
  const double fraction = std::clamp(static_cast<double>(position) - whole, 0.0, 1.0);
  auto offset = static_cast<std::int64_t>(std::round(fraction / tolerance));
  const auto per_pixel = static_cast<std::int64_t>(std::round(1.0 / tolerance));
  auto pixel = static_cast<std::int64_t>(whole);
  // A fraction that rounds up to a full pixel moves to the next one: at a tolerance of 0.1, 7.97
  // becomes pixel 8 with offset 0, not pixel 7 with offset 10, which would cache the same picture
  // twice. The step count is compared too because a tolerance such as 0.3 fits three times into a
  // pixel and its three steps reach only 0.9. A tolerance above 2 makes per_pixel 0, which must
  // not carry everything.
  if (offset * static_cast<double>(tolerance) >= 1.0 || (per_pixel > 0 && offset >= per_pixel)) {
    offset = 0;
    pixel = std::min<std::int64_t>(pixel + 1, static_cast<std::int64_t>(k_limit));
  }
  return {static_cast<std::int32_t>(pixel), static_cast<std::uint16_t>(offset)};
}

}  // namespace

std::size_t GlyphKeyHash::operator()(const GlyphKey& key) const noexcept {
  std::uint64_t h = key.font;
  h = h * 0x9E3779B97F4A7C15ULL + key.glyph;
  h = h * 0x9E3779B97F4A7C15ULL + key.scale_x;
  h = h * 0x9E3779B97F4A7C15ULL + key.scale_y;
  // split_position gives 16-bit offsets, so the two fit side by side without overlapping.
  h = h * 0x9E3779B97F4A7C15ULL + (std::uint64_t{key.offset_x} << 16 | key.offset_y);
  // The low bits of a product depend only on the low bits of its factors, so the high bits are
  // folded down for tables that use the low ones.
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// Undoes scale_steps up to rounding: 241 steps of 0.1 are a scale of 24.1.
float key_scale(std::uint32_t steps_count, float tolerance) {
  return static_cast<float>(steps_count) * tolerance;
}

// Splits a glyph into what changes its picture (font, glyph, scale and offset within the pixel),
// which forms the cache key, and the whole pixel, which does not. The same letter elsewhere on the
// screen thus reuses one cache entry when its offsets round alike.
GlyphPlacement place_glyph(const font::PositionedGlyph& glyph, const TextBrushSettings& settings) {
  GlyphPlacement placement;
  placement.key.font = glyph.font;
  placement.key.glyph = glyph.glyph;
  placement.key.scale_x = scale_steps(glyph.scale.x, settings.scale_tolerance);
  placement.key.scale_y = scale_steps(glyph.scale.y, settings.scale_tolerance);
  const auto [x, offset_x] = split_position(glyph.position.x, settings.position_tolerance);
  const auto [y, offset_y] = split_position(glyph.position.y, settings.position_tolerance);
  placement.pixel_x = x;
  placement.pixel_y = y;
  placement.key.offset_x = offset_x;
  placement.key.offset_y = offset_y;
  return placement;
}

compute::common::Mat4 pixel_transform(float width, float height) {
  // The last four numbers are the translation. x runs from -1 at pixel 0 to 1 at `width`, so 400
  // of 800 lands on 0; y runs the same way over `height` without being flipped, and z passes
  // through.
  return {2.0F / width, 0, 0, 0, 0, 2.0F / height, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
}

// Guards every path into the layout: for a NaN or infinite position, queue does nothing, measure
// gives no bounds and glyph_positions gives an empty layout.
bool placeable(const font::TextSection& section) {
  return std::isfinite(section.position.x) && std::isfinite(section.position.y);
}

gpu::PipelineInit text_pipeline_init() {
  using gpu::ScalarType;
  gpu::PipelineInit init;
  // Everything here advances once per glyph, so the four vertices of a strip see the same values
  // and the vertex shader has to work out the corner itself.
  init.vertex_buffers.push_back({k_glyph_instance_bytes,
                                 gpu::StepRate::Instance,
                                 {{"rect", {ScalarType::F32, 4}, offsetof(GlyphInstance, rect)},
                                  {"uv_rect", {ScalarType::F32, 4}, offsetof(GlyphInstance, uv)},
                                  {"color", {ScalarType::F32, 4}, offsetof(GlyphInstance, color)},
                                  {"depth", {ScalarType::F32, 1}, offsetof(GlyphInstance, z)}}});
  init.constant_blocks.push_back(
      {"props", sizeof(TextProps), {{"transform", gpu::GlslType::Mat4, 0}}});
  init.textures.push_back({"cache"});
  init.color_target = gpu::ColorTarget{"out_color", gpu::Format::Rgba8Srgb, {}, gpu::k_alpha_blend};
  init.depth_stencil = gpu::DepthStencilTarget{
      gpu::Format::Depth24Stencil8, gpu::DepthTest{gpu::Compare::LessEqual, true}, std::nullopt};
  return init;
}

// One rasterisation in the cache: the glyph's coverage, kept so that a grown or refilled cache
// can be written again without rasterising, and where it lies in the cache texture.
struct TextBrush::CacheEntry {
  // Stays in memory after the upload, which trades memory for cheap growing and refilling. A width
  // of 0 marks a glyph with nothing to draw.
  RasterGlyph raster;
  bool placed = false;  // has a place in the texture (empty glyphs never need one)
  std::uint32_t x = 0;  // the padded rectangle's corner in the texture
  std::uint32_t y = 0;
};

// The skyline packer of the cache texture.
struct TextBrush::Packer {
  // The context keeps a pointer into `nodes`, so the two must live together and a Packer must not
  // be copied.
  stbrp_context context{};
  std::vector<stbrp_node> nodes;

  // One node for every texel of width, which is enough for the packer to work without rounding
  // widths up.
  explicit Packer(std::uint32_t side) : nodes(side) {
    stbrp_init_target(&context, static_cast<int>(side), static_cast<int>(side), nodes.data(),
                      static_cast<int>(side));
  }
};

// The calculator is given the fonts before the rasteriser moves them away. Members are initialised
// in the order of their declaration, so calculator_ must stay declared ahead of rasteriser_.
TextBrush::TextBrush(gpu::Device& device, font::FontList fonts, TextBrushSettings settings)
    : settings_(settings),
      calculator_(fonts),
      rasteriser_(std::make_unique<GlyphRasteriser>(std::move(fonts), settings)) {
  if (settings_.cache_side < k_min_glyph_cache_side ||
      settings_.cache_side > k_max_glyph_cache_side) {
    platform::fatal(fmt::format("Glyph cache side {} is outside {} ... {}", settings_.cache_side,
                                k_min_glyph_cache_side, k_max_glyph_cache_side));
  }
  const std::uint32_t gpu_limit =
      std::min<std::uint32_t>(device.capabilities().max_texture_size, gpu::k_max_texture_side);
  // A setting of 0 means the largest side the GPU allows.
  max_side_ = settings_.max_cache_side != 0 ? settings_.max_cache_side : gpu_limit;
  // A maximum below the starting side is raised to it, so the cache then simply does not grow.
  max_side_ = std::max<std::uint32_t>(max_side_, settings_.cache_side);
  cache_side_ = settings_.cache_side;

  gpu::SamplerDesc sampler;
  sampler.filter = gpu::Filter::Bilinear;
  sampler_ = gpu::or_fatal(device.create_sampler(sampler), "text sampler");
  props_ = gpu::or_fatal(device.create_buffer({gpu::BufferRole::Constant, gpu::BufferUsage::Dynamic,
                                               sizeof(TextProps), sizeof(TextProps)},
                                              {}),
                         "text constants");
  instances_ = create_glyph_buffer(device, 1);
  gpu::PsoBuilder builder;
  builder.vertex_shader = std::string(assets::text_vert_text());
  builder.fragment_shader = std::string(assets::text_frag_text());
  builder.primitive = gpu::Primitive::TriangleStrip;
  builder.init = text_pipeline_init();
  pso_ = gpu::or_fatal(std::move(builder).build(device), "text pipeline");
  // cache_side_ already equals the side asked for, but with no texture yet rebuild_cache still
  // creates one. It also clears it and sets up the first packer, which pack depends on.
  rebuild_cache(device, cache_side_, {});
}

// Defined here because the unique_ptr members can only be destroyed where CacheEntry and Packer
// are complete types.
TextBrush::~TextBrush() = default;

void TextBrush::queue(const font::TextSection& section) {
  if (!placeable(section) || section.texts.empty()) return;
  // Only layout and placement happen now. Rasterising and uploading wait for draw, which can then
  // handle all the glyphs of the frame together.
  const std::shared_ptr<const font::SectionLayout> layout = calculator_.lay_out(section);
  for (const font::PositionedGlyph& glyph : layout->glyphs) {
    // A run of a NaN or infinite scale places its glyphs nowhere.
    if (!std::isfinite(glyph.position.x) || !std::isfinite(glyph.position.y)) continue;
    // Colour and depth belong to the run and are not part of the cache key, so differently
    // coloured text shares its glyphs.
    const font::TextRun& run = section.texts[glyph.text_index];
    queue_.push_back({place_glyph(glyph, settings_), run.colour, run.z});
  }
}

std::optional<compute::common::PixelRect> TextBrush::measure(const font::TextSection& section) {
  if (!placeable(section) || section.texts.empty()) return std::nullopt;
  return calculator_.lay_out(section)->bounds;
}

std::shared_ptr<const font::SectionLayout> TextBrush::glyph_positions(
    const font::TextSection& section) {
  // Gives an empty layout rather than a null pointer, so the caller can read the result without a
  // check.
  if (!placeable(section)) return std::make_shared<const font::SectionLayout>();
  return calculator_.lay_out(section);
}

font::FontMetrics TextBrush::font_metrics(font::FontId id) const {
  return calculator_.font_metrics(id);
}

font::GlyphId TextBrush::glyph_id(font::FontId id, char32_t c) const {
  return calculator_.glyph_id(id, c);
}

float TextBrush::h_advance(font::FontId id, font::GlyphId glyph, font::Scale scale) const {
  const font::FontMetrics metrics = calculator_.font_metrics(id);
  // Protects the division below from a font without a usable height.
  if (metrics.height() <= 0) return 0.0F;
  // Turns font units into pixels by taking the scale as the pixel size of the font's height: an
  // advance of 600 in a height of 1200 at scale 20 is 10 pixels.
  return static_cast<float>(calculator_.glyph_metrics(id, glyph).advance) * scale.x /
         static_cast<float>(metrics.height());
}

// Leaves an empty texture and an empty packer, with no entry placed; the caller must then pack and
// upload. An empty `keep` means that every entry stays, not that all are dropped.
void TextBrush::rebuild_cache(gpu::Device& device, std::uint32_t side,
                              const std::vector<GlyphKey>& keep) {
  // A refill at the same size reuses the texture and its view.
  if (side != cache_side_ || !cache_texture_) {
    const gpu::TextureDesc desc{
        static_cast<std::uint16_t>(side), static_cast<std::uint16_t>(side), 1, gpu::Format::R8Unorm,
        gpu::TextureUsage{.shader_resource = true, .render_target = false, .transfer_dst = true}};
    cache_texture_ = gpu::or_fatal(device.create_texture(desc, {}), "glyph cache");
    cache_view_ = gpu::or_fatal(device.create_shader_view(cache_texture_, {0, 0}), "glyph cache");
    cache_side_ = side;
  }
  // Cleared in bands of about a mebibyte, so that even the largest cache needs no texture-sized
  // buffer: padding must read as empty.
  const std::uint32_t band = std::max<std::uint32_t>(1, k_clear_band_bytes / side);
  const std::vector<std::byte> zeros(std::size_t{side} * band);
  for (std::uint32_t y = 0; y < side; y += band) {
    const std::uint32_t rows = std::min(band, side - y);
    gpu::or_fatal(device.update_texture(*cache_texture_, 0, {0, y, side, rows},
                                        std::span(zeros).first(std::size_t{side} * rows)),
                  "glyph cache");
  }
  packer_ = std::make_unique<Packer>(side);
  if (!keep.empty()) {
    std::unordered_map<GlyphKey, std::unique_ptr<CacheEntry>, GlyphKeyHash> kept;
    for (const GlyphKey& key : keep) {
      // `keep` may name a key several times, since a frame repeats its letters. The first
      // occurrence moves the entry over; later ones find the key already in `kept` and change
      // nothing.
      if (auto found = cache_.find(key); found != cache_.end())
        kept.emplace(key, std::move(found->second));
    }
    cache_ = std::move(kept);
  }
  // The old places mean nothing to the new packer. Any entry that is not packed again is left out
  // by upload_entries and draw.
  for (auto& [key, entry] : cache_) entry->placed = false;
}

// Marks whatever found room as placed even when it returns false. On failure the caller either
// rebuilds, which clears those marks, or accepts a partial result.
bool TextBrush::pack(std::vector<std::pair<GlyphKey, CacheEntry*>>& entries) {
  std::vector<stbrp_rect> rects;
  rects.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RasterGlyph& raster = entries[i].second->raster;
    stbrp_rect rect{};
    // The id leads from a packed rectangle back to its entry, so the loop below does not rely on
    // the order of `rects`.
    rect.id = static_cast<int>(i);
    // Padding counts on both sides, so a glyph of 10 by 14 texels takes up 12 by 16.
    rect.w = static_cast<int>(raster.width + 2 * k_glyph_padding);
    rect.h = static_cast<int>(raster.height + 2 * k_glyph_padding);
    rects.push_back(rect);
  }
  const bool all = rects.empty() || stbrp_pack_rects(&packer_->context, rects.data(),
                                                     static_cast<int>(rects.size())) == 1;
  for (const stbrp_rect& rect : rects) {
    if (rect.was_packed == 0) continue;
    CacheEntry& entry = *entries[static_cast<std::size_t>(rect.id)].second;
    entry.placed = true;
    entry.x = static_cast<std::uint32_t>(rect.x);
    entry.y = static_cast<std::uint32_t>(rect.y);
  }
  return all;
}

void TextBrush::upload_entries(gpu::Device& device,
                               const std::vector<std::pair<GlyphKey, CacheEntry*>>& entries) {
  std::vector<std::uint8_t> padded;
  for (const auto& [key, entry] : entries) {
    if (!entry->placed) continue;
    const RasterGlyph& raster = entry->raster;
    const std::uint32_t width = raster.width + 2 * k_glyph_padding;
    const std::uint32_t height = raster.height + 2 * k_glyph_padding;
    // Refilled with zeros for each glyph, so the border is uploaded as empty and no coverage of
    // the previous glyph remains in it. For a glyph 10 wide the padded width is 12, and its first
    // row starts at byte 13.
    padded.assign(std::size_t{width} * height, 0);
    for (std::uint32_t row = 0; row < raster.height; ++row) {
      std::copy_n(
          raster.coverage.begin() + static_cast<std::ptrdiff_t>(row * raster.width), raster.width,
          padded.begin() +
              static_cast<std::ptrdiff_t>((row + k_glyph_padding) * width + k_glyph_padding));
    }
    gpu::or_fatal(device.update_texture(*cache_texture_, 0, {entry->x, entry->y, width, height},
                                        std::as_bytes(std::span(padded))),
                  "glyph cache");
  }
}

// Tries the cheapest way first: adding only the new glyphs, then doubling the cache, then starting
// over with this frame's glyphs alone.
void TextBrush::rasterise_missing(gpu::Device& device) {
  std::vector<GlyphKey> missing;
  for (const QueuedGlyph& glyph : queue_) {
    // The entry is inserted at once, so a letter that occurs many times in the queue is rasterised
    // a single time.
    auto [it, inserted] = cache_.try_emplace(glyph.placement.key);
    if (inserted) {
      it->second = std::make_unique<CacheEntry>();
      missing.push_back(glyph.placement.key);
    }
  }
  if (missing.empty()) return;
  std::vector<RasterGlyph> rasters(missing.size());
  rasteriser_->rasterise(missing, rasters);
  std::vector<std::pair<GlyphKey, CacheEntry*>> fresh;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    CacheEntry& entry = *cache_.at(missing[i]);
    entry.raster = std::move(rasters[i]);
    // Empty glyphs such as spaces stay in the cache unplaced. They take no texels, and later
    // frames find them there and do not rasterise them again.
    if (entry.raster.width != 0) fresh.emplace_back(missing[i], &entry);
  }
  if (pack(fresh)) {
    upload_entries(device, fresh);
    return;
  }
  // The cache is full: grow it by doubling while the GPU allows, writing every glyph anew.
  while (cache_side_ * 2 <= max_side_) {
    rebuild_cache(device, cache_side_ * 2, {});
    std::vector<std::pair<GlyphKey, CacheEntry*>> all;
    // The rebuilt texture is blank, so the glyphs of earlier frames are packed and written again
    // along with the new ones.
    for (auto& [key, entry] : cache_) {
      if (entry->raster.width != 0) all.emplace_back(key, entry.get());
    }
    if (pack(all)) {
      upload_entries(device, all);
      return;
    }
  }
  // At its largest: keep only this frame's glyphs. What still does not fit is not drawn.
  std::vector<GlyphKey> frame_keys;
  frame_keys.reserve(queue_.size());
  for (const QueuedGlyph& glyph : queue_) frame_keys.push_back(glyph.placement.key);
  // The same side keeps the texture; the key list drops every entry that this frame does not use.
  rebuild_cache(device, cache_side_, frame_keys);
  ++refills_;
  std::vector<std::pair<GlyphKey, CacheEntry*>> frame;
  for (auto& [key, entry] : cache_) {
    if (entry->raster.width != 0) frame.emplace_back(key, entry.get());
  }
  // The result is not needed: what found no room stays unplaced, and both the upload and draw pass
  // over it.
  pack(frame);
  upload_entries(device, frame);
}

void TextBrush::draw(gpu::Device& device, const compute::common::Mat4& transform,
                     const gpu::RenderTarget& color_target, const gpu::DepthTarget& depth_target) {
  if (queue_.empty()) return;
  rasterise_missing(device);
  // Read only after rasterise_missing, which may have enlarged the cache; the old side would give
  // wrong texture coordinates.
  const float side = static_cast<float>(cache_side_);
  instances_scratch_.clear();
  for (const QueuedGlyph& glyph : queue_) {
    const auto found = cache_.find(glyph.placement.key);
    // Passes over empty glyphs as well as those that did not fit.
    if (found == cache_.end() || !found->second->placed) continue;
    const CacheEntry& entry = *found->second;
    // In 64 bits: pen pixels at the ends of their range must not wrap around.
    const auto left = static_cast<float>(std::int64_t{glyph.placement.pixel_x} + entry.raster.left);
    // The raster's top counts upwards from the pen while pixels count downwards, so a pen at 100
    // and a top of 12 put the upper edge at 88.
    const auto top = static_cast<float>(std::int64_t{glyph.placement.pixel_y} - entry.raster.top);
    // Steps over the padding, so the texture rectangle covers the glyph alone. An entry at x 0
    // with a width of 10 in a cache of 1024 spans u from 1/1024 to 11/1024.
    const auto u0 = static_cast<float>(entry.x + k_glyph_padding);
    const auto v0 = static_cast<float>(entry.y + k_glyph_padding);
    const auto width = static_cast<float>(entry.raster.width);
    const auto height = static_cast<float>(entry.raster.height);
    instances_scratch_.push_back(
        GlyphInstance{{left, top, left + width, top + height},
                      {u0 / side, v0 / side, (u0 + width) / side, (v0 + height) / side},
                      glyph.color,
                      glyph.z});
  }
  // Emptied before the early return below, so a frame of nothing but spaces does not leave its
  // glyphs for the next draw.
  queue_.clear();
  if (instances_scratch_.empty()) return;

  // Grows to exactly this frame's count and keeps that size for smaller frames.
  if (instances_->desc().size / k_glyph_instance_bytes < instances_scratch_.size()) {
    instances_ = create_glyph_buffer(device, instances_scratch_.size());
  }
  const TextProps props{transform};
  gpu::or_fatal(device.update_buffer(*props_, 0, std::as_bytes(std::span(&props, 1))),
                "text constants");
  gpu::or_fatal(device.update_buffer(*instances_, 0, std::as_bytes(std::span(instances_scratch_))),
                "text instances");
  const gpu::Buffer* vertex_buffers[] = {instances_.get()};
  const gpu::Buffer* constant_buffers[] = {props_.get()};
  const gpu::TextureBinding textures[] = {{cache_view_.get(), sampler_.get()}};
  gpu::DrawBindings bindings;
  bindings.vertex_buffers = vertex_buffers;
  bindings.constant_buffers = constant_buffers;
  bindings.textures = textures;
  bindings.color_target = &color_target;
  bindings.depth_target = &depth_target;
  gpu::DrawSlice slice;
  slice.count = 4;
  slice.instances = static_cast<std::uint32_t>(instances_scratch_.size());
  // All glyphs go out in one draw in the order they were queued; unlike QuadBrush::flush, nothing
  // is sorted by depth here.
  device.draw(*pso_, bindings, slice);
}

}  // namespace tessarine::draw
