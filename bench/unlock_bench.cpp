// The garbling of an unlock notice once every character has its replacement in the thread's
// table: a 2,000-character text in the body font, and a laid-out notice of about 2,000
// characters (heading, prose, a quote and a code block) garbled element for element (goal: at
// most 2 ms), beside the whole layout of that notice at 1920 x 1080.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "tessarine_compute_font/candidate_list.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "unlocks/garble.hpp"
#include "unlocks/notice.hpp"

namespace {

namespace font = tessarine::compute::font;
namespace unlocks = tessarine::compute::unlocks;
namespace world = tessarine::compute::world;

constexpr std::size_t k_notice_chars = 2000;
constexpr std::uint32_t k_width = 1920;
constexpr std::uint32_t k_height = 1080;

const std::string k_words =
    "Recovered log: the colony kept its stores below the ridge, where the cold held the seed "
    "vaults steady through the long night; the robot will find the door by its markings. ";

std::string notice() {
  std::string text;
  while (text.size() < k_notice_chars) text += k_words;
  text.resize(k_notice_chars);
  return text;
}

// A markup notice of about k_notice_chars characters: a heading, paragraphs, a quote and a
// short code block.
std::string markup_notice() {
  std::string text = "# Stores below the ridge\n";
  text += "```no_run\nrobo_forward()\nrobo_left()\n```\n";
  text += "> " + k_words + "\n\n";
  while (text.size() < k_notice_chars) text += k_words + "\n\n";
  return text;
}

unlocks::NoticeStyle notice_style() {
  return {.max_width = 0.6F,
          .max_width_narrow = 0.8F,
          .body_size = 0.02F,
          .head_size = 0.03F,
          .code_size = 0.018F,
          .code_block_size = 0.017F,
          .section_gap = 0.5F,
          .cjk_scale = 1.2F,
          .button_size = 0.064F,
          .button_vpad = 0.5F};
}

unlocks::NoticeSource notice_source() {
  return {std::make_shared<const std::vector<world::LevelUnlock>>(std::vector<world::LevelUnlock>{
              {world::unlock::FunctionUnavailable{}, markup_notice()}}),
          0, false, ""};
}

void garble_notice_warm(benchmark::State& state) {
  const font::GlyphCalculator measurer(font::reference_fonts());
  const auto& candidates = font::font_char_samples();
  const std::string text = notice();
  constexpr font::FontId k_body_font = unlocks::k_notice_body_font;
  static_cast<void>(unlocks::garble_text(text, k_body_font, measurer, candidates));
  for (auto _ : state) {
    std::string garbled = unlocks::garble_text(text, k_body_font, measurer, candidates);
    benchmark::DoNotOptimize(garbled);
  }
}
BENCHMARK(garble_notice_warm)->Unit(benchmark::kMicrosecond);

void garble_laid_out_notice_warm(benchmark::State& state) {
  font::GlyphCalculator measurer(font::reference_fonts());
  const unlocks::NoticeLayout layout = unlocks::layout_unlock_markup(
      notice_source(), notice_style(), measurer, k_width, k_height, 1.0F);
  for (auto _ : state) {
    std::vector<tessarine::compute::markup::MarkupElement> garbled =
        unlocks::garbled_markup(*layout.plain, measurer);
    benchmark::DoNotOptimize(garbled);
  }
  state.counters["elements"] = static_cast<double>(layout.plain->size());
}
BENCHMARK(garble_laid_out_notice_warm)->Unit(benchmark::kMicrosecond);

void layout_notice_warm(benchmark::State& state) {
  font::GlyphCalculator measurer(font::reference_fonts());
  const unlocks::NoticeSource source = notice_source();
  static_cast<void>(
      unlocks::layout_unlock_markup(source, notice_style(), measurer, k_width, k_height, 1.0F));
  for (auto _ : state) {
    unlocks::NoticeLayout layout =
        unlocks::layout_unlock_markup(source, notice_style(), measurer, k_width, k_height, 1.0F);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(layout_notice_warm)->Unit(benchmark::kMicrosecond);

}  // namespace
