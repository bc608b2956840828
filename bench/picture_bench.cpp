// The game's pictures at run time: every embedded picture decoded from its LZ4 frame and
// uploaded on Mesa's software rasterizer as its component does (backdrops and the facility's
// large pictures as one level, everything else with its mip chain), with the largest amount of
// picture data held at once; and one full-window draw of a backdrop (a 3840 x 3840 DXT1 picture
// over 1920 x 1080 pixels), beside a frame that only clears. Private Xvfb display.
#include <benchmark/benchmark.h>

#include <expected>
#include <memory>
#include <string>

#include "draw/image_brush.hpp"
#include "draw/ktx_texture.hpp"
#include "embedded/picture_backdrop_scaffold.hpp"
#include "gl_bench_session.hpp"
#include "gl_harness.hpp"
#include "picture_catalog.hpp"
#include "picture_index.hpp"

namespace {

using namespace tessarine;
using pictures::PictureFormat;
using pictures::PictureId;

constexpr std::uint16_t k_width = 1920;
constexpr std::uint16_t k_height = 1080;

// Whether a picture's component uploads it as one level.
bool base_only(PictureId id) {
  switch (id) {
    case PictureId::SnowFlake:
    case PictureId::BackdropScaffold:
    case PictureId::BackdropShallow:
    case PictureId::BackdropUnderground:
    case PictureId::BackdropDeep:
    case PictureId::FacilityMap:
    case PictureId::FacilityCover:
    case PictureId::FacilityStripLeft:
    case PictureId::FacilityStripRight:
    case PictureId::FacilitySky:
    case PictureId::FacilityNodeMarker:
    case PictureId::FacilityNodeHighlight:
    case PictureId::FacilitySnowMask:
      return true;
    default:
      return false;
  }
}

void pictures_decode_and_upload(benchmark::State& state) {
  tessarine::gpu::GlDevice* const gl_device = tessarine::bench::bench_gl_device(state);
  if (gl_device == nullptr) return;
  auto& device = *gl_device;
  std::size_t largest = 0;
  for (auto _ : state) {
    for (const pictures::PictureInfo& picture : pictures::k_pictures) {
      const draw::KtxTexture texture = draw::load_ktx_texture(
          device, compute::common::decode_embedded_image(pictures::picture_bytes(picture.id)),
          base_only(picture.id) ? draw::Mipmaps::BaseOnly : draw::Mipmaps::Chain,
          picture.format == PictureFormat::Dxt1 ? gpu::Format::Bc1RgbaSrgb
                                                : gpu::Format::Bc3RgbaSrgb);
      // What was held at once: the levels uploaded (the stream's window comes on top).
      std::size_t held = 0;
      const gpu::TextureDesc& desc = texture.texture->desc();
      for (std::uint32_t level = 0; level < desc.levels; ++level) {
        held += gpu::level_bytes(desc.format, pictures::level_side(desc.width, level),
                                 pictures::level_side(desc.height, level));
      }
      largest = std::max(largest, held);
      benchmark::DoNotOptimize(texture.view.get());
    }
    device.finish();
  }
  state.counters["largest_held_bytes"] =
      static_cast<double>(largest + compute::common::k_lz4_window_bytes);
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(pictures::k_pictures.size()));
}
BENCHMARK(pictures_decode_and_upload)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The decoding alone: the same levels read from the same streams, not uploaded.
void pictures_decode_only(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const pictures::PictureInfo& picture : pictures::k_pictures) {
      compute::common::KtxImage image =
          compute::common::decode_embedded_image(pictures::picture_bytes(picture.id));
      do {
        auto level = image.read_level();
        if (!level || !*level) break;
        bytes += (*level)->size();
      } while (!base_only(picture.id));
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(pictures_decode_only)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void backdrop_full_window_draw(benchmark::State& state) {
  tessarine::gpu::GlDevice* const gl_device = tessarine::bench::bench_gl_device(state);
  if (gl_device == nullptr) return;
  auto& gl = *gl_device;
  std::shared_ptr<gpu::Device> device(&gl, [](gpu::Device*) {});
  const auto targets = gpu::test_support::make_offscreen_targets(gl, k_width, k_height);
  draw::GfxContext graphics(device, targets.color, targets.depth, draw::GraphicsSettings{});
  const draw::KtxTexture texture = draw::load_ktx_texture(
      gl, compute::common::decode_embedded_image(pictures::picture_backdrop_scaffold_bytes()),
      draw::Mipmaps::BaseOnly, gpu::Format::Bc1RgbaSrgb);
  draw::ImageBrush brush(graphics, draw::brush_image(texture), 1.0F, gpu::Filter::Bilinear,
                         gpu::Wrap::Clamp);
  draw::ImageDrawParams params;
  params.z = 1.0F;
  params.fit = draw::ImageFit{draw::ImageFit::Cover{0.1F, 0.85F, 0.0F}};
  for (auto _ : state) {
    gl.clear_color(*targets.color, {0.03F, 0.03F, 0.03F, 0.0F});
    gl.clear_depth(*targets.depth, 1.0F);
    brush.draw(graphics, params);
    gl.finish();
  }
  state.SetLabel(gl.capabilities().renderer);
}
BENCHMARK(backdrop_full_window_draw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same frame without the backdrop: what clearing the targets costs on its own.
void window_clear_only(benchmark::State& state) {
  tessarine::gpu::GlDevice* const gl_device = tessarine::bench::bench_gl_device(state);
  if (gl_device == nullptr) return;
  auto& gl = *gl_device;
  const auto targets = gpu::test_support::make_offscreen_targets(gl, k_width, k_height);
  for (auto _ : state) {
    gl.clear_color(*targets.color, {0.03F, 0.03F, 0.03F, 0.0F});
    gl.clear_depth(*targets.depth, 1.0F);
    gl.finish();
  }
  state.SetLabel(gl.capabilities().renderer);
}
BENCHMARK(window_clear_only)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
