// The garbling of an unlock notice: a 2,000-character notice in the body font once every
// character has its replacement in the thread's table (goal: at most 2 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "tessarine_compute_font/candidate_list.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "unlocks/garble.hpp"

namespace {

namespace font = tessarine::compute::font;
namespace unlocks = tessarine::compute::unlocks;

constexpr std::size_t k_notice_chars = 2000;
constexpr font::FontId k_body_font = 1;

std::string notice() {
  const std::string words =
      "Recovered log: the colony kept its stores below the ridge, where the cold held the seed "
      "vaults steady through the long night; the robot will find the door by its markings. ";
  std::string text;
  while (text.size() < k_notice_chars) text += words;
  text.resize(k_notice_chars);
  return text;
}

void garble_notice_warm(benchmark::State& state) {
  const font::GlyphCalculator measurer(font::reference_fonts());
  const auto& candidates = font::font_char_samples();
  const std::string text = notice();
  static_cast<void>(unlocks::garble_text(text, k_body_font, measurer, candidates));
  for (auto _ : state) {
    std::string garbled = unlocks::garble_text(text, k_body_font, measurer, candidates);
    benchmark::DoNotOptimize(garbled);
  }
}
BENCHMARK(garble_notice_warm)->Unit(benchmark::kMicrosecond);

}  // namespace
