// The garbling of unlock notices: with the real reference fonts, the same character garbles the
// same everywhere in a thread, white space stays and marks without width keep themselves; with a
// fake font of chosen widths, the tolerance widens until a candidate fits. Test thread.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/unicode_text.hpp"
#include "tessarine_compute_font/candidate_list.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "unlocks/garble.hpp"

namespace tessarine::compute::unlocks {
namespace {

// The body font's id in the reference font list.
constexpr font::FontId k_body = 1;

// The measurer over the reference fonts, shared by the tests of this file.
const font::TextMeasurer& reference_measurer() {
  static const font::GlyphCalculator measurer(font::reference_fonts());
  return measurer;
}

TEST(UnlockNoticeGarble, TheSameCharacterGarblesTheSameInTwoNoticesAndWhiteSpaceStays) {
  const auto& candidates = font::font_char_samples();
  const std::u32string first = platform::decode_utf8(
      garble_text("Decoding the colony log", k_body, reference_measurer(), candidates));
  const std::u32string second = platform::decode_utf8(
      garble_text("log of a colony", k_body, reference_measurer(), candidates));
  ASSERT_EQ(first.size(), 23U);
  ASSERT_EQ(second.size(), 15U);
  // "colony" in both, and "log".
  EXPECT_EQ(first.substr(13, 6), second.substr(9, 6));
  EXPECT_EQ(first.substr(20, 3), second.substr(0, 3));
  EXPECT_EQ(first[8], U' ');
  EXPECT_NE(first, U"Decoding the colony log");
  const std::string blank = " \t\n \r\n";
  EXPECT_EQ(garble_text(blank, k_body, reference_measurer(), candidates), blank);
}

TEST(UnlockNoticeGarble, AReplacementIsAsWideAsTheCharacterWithinTheTolerance) {
  const auto& candidates = font::font_char_samples();
  for (const char32_t c : {U'm', U'i', U'W', U'7'}) {
    font::Xoshiro256pp generator(font::GARBLE_SEED);
    const char32_t replacement =
        garble_char(c, k_body, reference_measurer(), candidates, generator);
    const double target = char_width(reference_measurer(), k_body, c);
    const double width = char_width(reference_measurer(), k_body, replacement);
    EXPECT_NE(replacement, c);
    EXPECT_LT(std::fabs(width - target), target * 0.08) << static_cast<std::uint32_t>(c);
  }
}

TEST(UnlockNoticeGarble, ACharacterWithoutWidthKeepsItself) {
  // U+0301, the combining acute accent, adds no advance of its own.
  const auto& candidates = font::font_char_samples();
  font::Xoshiro256pp generator(font::GARBLE_SEED);
  const font::Xoshiro256pp untouched = generator;
  EXPECT_EQ(garble_char(U'\u0301', k_body, reference_measurer(), candidates, generator), U'\u0301');
  // No draw was made: the generator's next output is the one it had.
  font::Xoshiro256pp copy = untouched;
  EXPECT_EQ(generator.next(), copy.next());
}

// A font whose characters have the advances the test gives, over a height of 100 units.
class WidthsMeasurer final : public font::TextMeasurer {
 public:
  explicit WidthsMeasurer(std::map<char32_t, std::int32_t> advances)
      : advances_(std::move(advances)) {}

  std::shared_ptr<const font::SectionLayout> lay_out(
      const font::TextSection& /*section*/) override {
    return std::make_shared<font::SectionLayout>();
  }
  std::size_t font_count() const override { return 8; }
  font::FontMetrics font_metrics(font::FontId /*font*/) const override {
    return {.ascent = 80, .descent = -20, .line_gap = 0, .units_per_em = 100};
  }
  font::GlyphId glyph_id(font::FontId /*font*/, char32_t c) const override {
    const auto found = advances_.find(c);
    return found == advances_.end()
               ? 0
               : static_cast<font::GlyphId>(std::distance(advances_.begin(), found) + 1);
  }
  font::GlyphMetrics glyph_metrics(font::FontId /*font*/, font::GlyphId glyph) const override {
    if (glyph == 0) return {0, 0};
    return {std::next(advances_.begin(), glyph - 1)->second, 0};
  }
  std::int32_t kerning(font::FontId /*font*/, font::GlyphId /*left*/,
                       font::GlyphId /*right*/) const override {
    return 0;
  }

 private:
  std::map<char32_t, std::int32_t> advances_;
};

TEST(UnlockNoticeGarble, TheToleranceWidensUntilACandidateFitsAndAnEmptyListKeepsTheCharacter) {
  // The fake font's ids 5 to 7 are used by no other test, so the thread's table is fresh.
  const WidthsMeasurer measurer({{U'A', 100}, {U'B', 150}, {U'C', 300}, {U'D', 101}});
  const std::vector<std::vector<char32_t>> candidates = {{}, {},           {}, {},
                                                         {}, {U'C', U'B'}, {}, {U'C', U'D', U'B'}};
  const struct {
    std::string name;
    font::FontId font;
    char32_t wanted;
  } cases[] = {
      {"the nearer width matches first as the tolerance doubles", 5, U'B'},
      {"no candidates: the character stays", 6, U'A'},
      {"the nearest width is met first", 7, U'D'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    font::Xoshiro256pp generator(font::GARBLE_SEED);
    EXPECT_EQ(garble_char(U'A', c.font, measurer, candidates, generator), c.wanted);
  }
}

}  // namespace
}  // namespace tessarine::compute::unlocks
