// The text brush at 1920 x 1080: 4,500 glyphs in three fonts queued and drawn unchanged every
// frame (the CPU part alone on a recording device, and whole frames on Mesa's software
// rasterizer), and the first rasterisation of 500 glyphs into a 512 x 512 cache. Whole frames
// run on a private Xvfb display.
#include <benchmark/benchmark.h>

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "draw/text_brush.hpp"
#include "gl_bench_session.hpp"
#include "gl_harness.hpp"
#include "recording_device.hpp"

namespace {

namespace font = tessarine::compute::font;
using tessarine::draw::pixel_transform;
using tessarine::draw::TextBrush;
using tessarine::draw::TextBrushSettings;

constexpr std::uint16_t k_width = 1920;
constexpr std::uint16_t k_height = 1080;

// The order matters: sections pick a font by its place in this list, and page() counts on three
// entries with its i % 3.
font::FontList three_fonts() {
  return {font::DEJAVU_SANS_MONO.get(), font::OPEN_SANS_LIGHT.get(), font::EXO_BOLD.get()};
}

// 60 lines of 75 characters (4,500 glyphs), each line in one of the three fonts.
struct Page {
  std::vector<std::string> lines;
  std::vector<font::TextSection> sections;
};

Page page() {
  Page out;
  const std::string sample =
      "move(forward); if (sensor.left == WALL) { turn(right); } // 42 steps, 7 calls.";
  // The sample has 78 characters, so the cut to 75 drops the last three and leaves 60 * 75 =
  // 4,500, spaces included. The lines are complete before the next loop reads them, so no
  // push_back can move a string that a section may refer to.
  for (int i = 0; i < 60; ++i) out.lines.push_back(sample.substr(0, 75));
  for (int i = 0; i < 60; ++i) {
    font::TextSection section;
    // Lines are 17 pixels apart from y = 5, so the last one, i = 59, starts at 1,008 and stays
    // within the height of 1,080.
    section.position = {10.0F, 17.0F * static_cast<float>(i) + 5.0F};
    section.layout.wrap = false;
    section.texts.push_back({out.lines[static_cast<std::size_t>(i)],
                             {15.0F, 15.0F},
                             static_cast<font::FontId>(i % 3),
                             {0.9F, 0.9F, 0.9F, 1.0F},
                             0.5F});
    out.sections.push_back(section);
  }
  return out;
}

// The brush outlives the loop, so the first pass fills its glyph cache and later passes queue the
// same text again.
void text_unchanged_cpu_only(benchmark::State& state) {
  tessarine::gpu::test_support::RecordingDevice device;
  device.keep_bytes = false;
  const auto targets = device.window_targets(k_width, k_height);
  TextBrush brush(device, three_fonts(), {.cache_side = 1024});
  const Page text = page();
  for (auto _ : state) {
    for (const font::TextSection& section : text.sections) brush.queue(section);
    brush.draw(device, pixel_transform(k_width, k_height), *targets.color, *targets.depth);
    // Emptied in each pass so that the recorded calls do not pile up with the iterations.
    device.calls.clear();
  }
  // The 4500 is page()'s 60 * 75 and must change with it, or the reported glyph rate is wrong.
  state.SetItemsProcessed(state.iterations() * 4500);
}
BENCHMARK(text_unchanged_cpu_only)->Unit(benchmark::kMicrosecond);

void text_unchanged_llvmpipe_frame(benchmark::State& state) {
  tessarine::gpu::GlDevice* const gl_device = tessarine::bench::bench_gl_device(state);
  if (gl_device == nullptr) return;
  auto& device = *gl_device;
  const auto targets =
      tessarine::gpu::test_support::make_offscreen_targets(device, k_width, k_height);
  TextBrush brush(device, three_fonts(), {.cache_side = 1024});
  const Page text = page();
  for (auto _ : state) {
    device.clear_color(*targets.color, {0.03F, 0.03F, 0.03F, 0.0F});
    device.clear_depth(*targets.depth, 1.0F);
    for (const font::TextSection& section : text.sections) brush.queue(section);
    brush.draw(device, pixel_transform(k_width, k_height), *targets.color, *targets.depth);
    // Waits for the drawing, so a pass is timed to its finished pixels and not just to the handing
    // over of commands.
    device.finish();
  }
  state.SetItemsProcessed(state.iterations() * 4500);
  state.SetLabel(device.capabilities().renderer);
}
BENCHMARK(text_unchanged_llvmpipe_frame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 500 distinct rasterisations: 100 characters at five sizes, into a fresh 512 x 512 cache.
void text_first_rasterisation(benchmark::State& state) {
  tessarine::gpu::GlDevice* const gl_device = tessarine::bench::bench_gl_device(state);
  if (gl_device == nullptr) return;
  auto& device = *gl_device;
  const auto targets =
      tessarine::gpu::test_support::make_offscreen_targets(device, k_width, k_height);
  std::string characters;
  // These are 94 characters; the six two-byte letters added below make it 100 characters in 106
  // bytes.
  for (char c = '!'; c <= '~'; ++c) characters.push_back(c);
  characters += "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9\xc3\xa8";  // six accented letters
  for (auto _ : state) {
    // Built anew in each pass so that no glyph is left from the pass before; the time therefore
    // includes setting up the brush and its cache.
    TextBrush brush(device, three_fonts(), {.cache_side = 512});
    for (int size = 0; size < 5; ++size) {
      font::TextSection section;
      section.position = {10.0F, 40.0F * static_cast<float>(size) + 10.0F};
      section.layout.wrap = false;
      // The sizes are 10, 13, 16, 19 and 22 pixels, so a character cannot reuse its glyph from
      // another line.
      const float px = 10.0F + 3.0F * static_cast<float>(size);
      section.texts.push_back({characters, {px, px}, 0, {1, 1, 1, 1}, 0.5F});
      brush.queue(section);
    }
    brush.draw(device, pixel_transform(k_width, k_height), *targets.color, *targets.depth);
    device.finish();
    // Overwritten in each pass, so the report shows the count after the last one.
    state.counters["glyphs"] = static_cast<double>(brush.cached_glyphs());
  }
}
BENCHMARK(text_first_rasterisation)->Unit(benchmark::kMillisecond);

}  // namespace
