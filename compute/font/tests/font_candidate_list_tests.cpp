// Candidate lists: the generator, the picker and the lists of the reference fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

#include "font_test_support.hpp"
#include "tessarine_compute_font/candidate_list.hpp"
#include "tessarine_compute_font/fonts.hpp"

namespace tessarine::compute::font {
namespace {

TEST(Xoshiro256pp, MatchesTheReferenceSequence) {
  // Seed words 1, 2, 3, 4, little-endian.
  std::array<std::uint8_t, 32> seed{};
  for (std::size_t word = 0; word < 4; ++word) seed[word * 8] = static_cast<std::uint8_t>(word + 1);
  // By the xoshiro256++ rule the first output is rotl(s0 + s3, 23) + s0, here 5 * 2^23 + 1 =
  // 41943041. Reading the seed bytes in another order would change the words and miss it.
  Xoshiro256pp generator(seed);
  EXPECT_EQ(generator.next(), 41943041u);
  EXPECT_EQ(generator.next(), 58720359u);
  EXPECT_EQ(generator.next(), 3588806011781223u);
  EXPECT_EQ(generator.next(), 3591011842654386u);
}

TEST(Xoshiro256pp, BelowStaysInRangeAndReachesBothEnds) {
  Xoshiro256pp generator(GARBLE_SEED);
  std::array<int, 5> seen{};
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t value = generator.below(5);
    // This has to stop the test, as the value indexes `seen` on the next line.
    ASSERT_LT(value, 5u);
    ++seen[value];
  }
  // An even spread gives about 200 of each value in 1000 draws, so the bound of 100 tolerates
  // chance but catches a value that is rarely or never drawn.
  for (const int count : seen) EXPECT_GT(count, 100);
  EXPECT_EQ(generator.below(1), 0u);
}

// Checks the rules a list must keep for its font: half the glyph count, rounded down, or every
// mapped character if there are fewer, with no repeats. A failed ASSERT leaves just this helper,
// and the calling test goes on.
void expect_valid_list(const FontHandle& font, const std::vector<char32_t>& list) {
  EXPECT_EQ(list.size(), std::min(font->glyph_count() / 2, font->mapped_chars().size()));
  EXPECT_EQ(std::unordered_set<char32_t>(list.begin(), list.end()).size(), list.size())
      << "distinct";
  for (const char32_t c : list) {
    ASSERT_NE(font->glyph_id(c), 0) << static_cast<std::uint32_t>(c);
    ASSERT_FALSE(c >= 0xD800 && c <= 0xDFFF);
  }
}

TEST(FontCharSamples, HalfTheGlyphCountOfDistinctMappedCharactersPerReferenceFont) {
  const auto& samples = font_char_samples();
  const FontList fonts = reference_fonts();
  ASSERT_EQ(samples.size(), fonts.size());
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    SCOPED_TRACE(i);
    expect_valid_list(fonts[i], samples[i]);
    // Every embedded reference font maps more characters than half its glyphs.
    EXPECT_EQ(samples[i].size(), fonts[i]->glyph_count() / 2);
  }
  EXPECT_EQ(&font_char_samples(), &samples) << "built once";
}

TEST(FontCharSamples, ABuildIsTheSameEveryTime) {
  const FontList fonts = reference_fonts();
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    // Vector equality includes the order, so a rebuild must pick the same characters in the same
    // sequence.
    EXPECT_EQ(build_candidate_list(fonts[i]), font_char_samples()[i]);
  }
}

TEST(CandidateList, EndsForAFontWithFewMappedCharacters) {
  // Half of 400 glyphs would be 200, but a to e are all there is to pick, so a build that insisted
  // on 200 would never finish.
  const auto sparse = Font::parse(testing::sparse_truetype(400, u'a', u'e'));
  ASSERT_TRUE(sparse.has_value());
  const auto list = build_candidate_list(*sparse);
  EXPECT_EQ(list.size(), 5u) << "all five mapped characters, not 200";
  expect_valid_list(*sparse, list);
  // The order of the picks is not what matters here, so a sorted copy is compared.
  std::vector<char32_t> sorted = list;
  std::ranges::sort(sorted);
  EXPECT_EQ(sorted, (std::vector<char32_t>{U'a', U'b', U'c', U'd', U'e'}));
}

TEST(CandidateList, IconFontDrawsFromItsPrivateUseCharacters) {
  const FontHandle& icons = FONT_AWESOME.get();
  const auto list = build_candidate_list(icons);
  expect_valid_list(icons, list);
  EXPECT_GT(list.size(), 100u);
}

TEST(GarblePicker, RunsDryOnceEveryMappedCharacterWasReturned) {
  const auto sparse = Font::parse(testing::sparse_truetype(10, u'x', u'y'));
  ASSERT_TRUE(sparse.has_value());
  GarblePicker picker(*sparse);
  const auto first = picker.random_garble_char();
  const auto second = picker.random_garble_char();
  // Both picks are dereferenced next, so an empty one must end the test here.
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_FALSE(picker.random_garble_char().has_value());
}

}  // namespace
}  // namespace tessarine::compute::font
