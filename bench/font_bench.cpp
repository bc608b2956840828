// The font module's costs: laying out a 2,000-character paragraph at one width, cold (a new
// calculator each time) and from the section cache; decoding the large Chinese font; and building
// the candidate lists, the Chinese font's alone (goal: under 1 s) and all four reference fonts'
// (the background job).
#include <benchmark/benchmark.h>

#include <string>

#include "embedded/font_wenquanyi_micro_hei.hpp"
#include "tessarine_compute_font/candidate_list.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_compute_font/text_measurer.hpp"

namespace {

namespace font = tessarine::compute::font;

constexpr std::size_t k_paragraph_chars = 2000;
constexpr float k_width = 640.0F;

// Prose of ordinary English words, cut to the paragraph's length.
std::string paragraph() {
  const std::string words =
      "The robot waits at the edge of the frozen facility while the probe scans each tile, and "
      "every program you write moves them one careful step closer to the exit. ";
  std::string text;
  while (text.size() < k_paragraph_chars) text += words;
  text.resize(k_paragraph_chars);
  return text;
}

font::TextSection paragraph_section(const std::string& text) {
  font::TextSection section;
  section.position = {20.0F, 20.0F};
  section.bounds.width = k_width;
  section.texts.push_back(font::TextRun{.text = text, .scale = {18.0F, 18.0F}, .font = 1});
  return section;
}

void layout_paragraph_cold(benchmark::State& state) {
  const font::FontList fonts = font::reference_fonts();
  const std::string text = paragraph();
  const font::TextSection section = paragraph_section(text);
  for (auto _ : state) {
    font::GlyphCalculator calculator(fonts);
    auto layout = calculator.lay_out(section);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(layout_paragraph_cold)->Unit(benchmark::kMicrosecond);

void layout_paragraph_cached(benchmark::State& state) {
  font::GlyphCalculator calculator(font::reference_fonts());
  const std::string text = paragraph();
  const font::TextSection section = paragraph_section(text);
  static_cast<void>(calculator.lay_out(section));
  for (auto _ : state) {
    auto layout = calculator.lay_out(section);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(layout_paragraph_cached)->Unit(benchmark::kMicrosecond);

void decode_chinese_font(benchmark::State& state) {
  const auto frame = tessarine::compute::font::embedded::font_wenquanyi_micro_hei_bytes();
  for (auto _ : state) {
    auto loaded = font::load_font(frame);
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(decode_chinese_font)->Unit(benchmark::kMillisecond);

void build_chinese_candidate_list(benchmark::State& state) {
  const font::FontHandle& chinese = font::WENQUANYI_MICRO_HEI.get();
  for (auto _ : state) {
    auto list = font::build_candidate_list(chinese);
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(build_chinese_candidate_list)->Unit(benchmark::kMillisecond);

void build_reference_candidate_lists(benchmark::State& state) {
  const font::FontList fonts = font::reference_fonts();
  for (auto _ : state) {
    for (const font::FontHandle& handle : fonts) {
      auto list = font::build_candidate_list(handle);
      benchmark::DoNotOptimize(list);
    }
  }
}
BENCHMARK(build_reference_candidate_lists)->Unit(benchmark::kMillisecond);

}  // namespace
