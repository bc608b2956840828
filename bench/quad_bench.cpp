// Queuing and flushing 10,000 quads per frame, the interface's busiest primitive: the CPU part
// alone (queue, depth sort, upload copy) on a recording device, and whole frames on Mesa's
// software rasterizer on a private Xvfb display (clear, queue, flush, wait for the GPU).
#include <benchmark/benchmark.h>

#include <expected>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "draw/quad.hpp"
#include "draw/quad_brush.hpp"
#include "gl_bench_session.hpp"
#include "gl_harness.hpp"
#include "recording_device.hpp"

namespace {

using tessarine::draw::GLOW_MODE;
using tessarine::draw::PixelRect;
using tessarine::draw::Quad;
using tessarine::draw::QuadBrush;

constexpr int k_quads_per_frame = 10'000;
constexpr std::uint16_t k_width = 1920;
constexpr std::uint16_t k_height = 1080;

// A frame's worth of interface quads: panels, bars and highlights of 20-200 by 10-60 pixels
// at random depths, a fifth of them glowing, a tenth with noise.
std::vector<Quad> interface_quads() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0F, 1.0F);
  std::vector<Quad> quads(k_quads_per_frame);
  for (Quad& quad : quads) {
    const float width = 20.0F + 180.0F * unit(random);
    const float height = 10.0F + 50.0F * unit(random);
    const float left = (k_width - width) * unit(random);
    const float top = (k_height - height) * unit(random);
    quad.rect = PixelRect{left, top, left + width, top + height};
    quad.top_color = {unit(random), unit(random), unit(random), 0.5F + 0.5F * unit(random)};
    quad.z = unit(random);
    const float kind = unit(random);
    if (kind < 0.2F) {
      quad.shader_mode = GLOW_MODE;
      quad.noise_factor = 6.0F;
    } else if (kind < 0.3F) {
      quad.noise_factor = 0.02F;
    }
    quad.cut_corners = kind > 0.9F;
  }
  return quads;
}

void quads_cpu_only(benchmark::State& state) {
  tessarine::gpu::test_support::RecordingDevice device;
  device.keep_bytes = false;
  const auto targets = device.window_targets(k_width, k_height);
  QuadBrush brush(device, targets.color, targets.depth);
  const std::vector<Quad> quads = interface_quads();
  for (auto _ : state) {
    for (const Quad& quad : quads) quad.queue(brush);
    brush.flush(device);
    device.calls.clear();
  }
  state.SetItemsProcessed(state.iterations() * k_quads_per_frame);
}
BENCHMARK(quads_cpu_only)->Unit(benchmark::kMicrosecond);

void quads_llvmpipe_frame(benchmark::State& state) {
  tessarine::gpu::GlDevice* const gl_device = tessarine::bench::bench_gl_device(state);
  if (gl_device == nullptr) return;
  auto& device = *gl_device;
  const auto targets =
      tessarine::gpu::test_support::make_offscreen_targets(device, k_width, k_height);
  QuadBrush brush(device, targets.color, targets.depth);
  const std::vector<Quad> quads = interface_quads();
  for (auto _ : state) {
    device.clear_color(*targets.color, {0.03F, 0.03F, 0.03F, 0.0F});
    device.clear_depth(*targets.depth, 1.0F);
    for (const Quad& quad : quads) quad.queue(brush);
    brush.flush(device);
    device.finish();
  }
  state.SetItemsProcessed(state.iterations() * k_quads_per_frame);
  state.SetLabel(device.capabilities().renderer);
}
BENCHMARK(quads_llvmpipe_frame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
