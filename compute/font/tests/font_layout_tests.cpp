// Text layout with the real fonts: wrapping, line breaking, alignment, runs of several fonts and
// scales, CJK text, clipping and the section cache; and the fixed-pitch stand-in's exact numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fatal.hpp"
#include "tessarine_compute_font/text_measurer.hpp"

namespace tessarine::compute::font {
namespace {

// Font ids of reference_fonts().
constexpr FontId k_code = 0;
constexpr FontId k_body = 1;
constexpr FontId k_chinese = 3;

constexpr float k_tolerance = 0.01F;
constexpr std::string_view k_sentence = "the quick brown fox jumps over the lazy dog";

// The run holds a view of `text`, not a copy, so the characters must outlive the section. Tests
// pass literals or strings that live as long as the section.
TextSection section_of(std::string_view text, FontId font = k_body, float size = 20.0F) {
  TextSection section;
  section.texts.push_back(TextRun{.text = text, .scale = {size, size}, .font = font});
  return section;
}

// The characters of the glyphs of each line.
std::vector<std::u32string> line_texts(const SectionLayout& layout) {
  // Each line's glyph range indexes the glyphs that survived clipping, so clipped characters are
  // missing from the strings. Control characters take no glyph and do not show up either, and a
  // line that holds just a line feed gives an empty string.
  std::vector<std::u32string> lines;
  for (const LineBox& line : layout.lines) {
    std::u32string text;
    for (std::uint32_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g) {
      text += layout.glyphs[g].character;
    }
    lines.push_back(text);
  }
  return lines;
}

class Layout : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so every test starts with its own calculator
  // and an empty section cache.
  GlyphCalculator calculator_{reference_fonts()};

  // The expected advance in pixels, by the same rule as the layout: the size is divided by the
  // font's height, not by its em. With a height of 1000 units, an advance of 500 at size 20 is 10
  // pixels.
  float advance(FontId font, char32_t c, float size) const {
    const FontMetrics metrics = calculator_.font_metrics(font);
    return static_cast<float>(
               calculator_.glyph_metrics(font, calculator_.glyph_id(font, c)).advance) *
           size / static_cast<float>(metrics.height());
  }
};

TEST_F(Layout, SingleLineKeepsEverythingOnOneLine) {
  TextSection section = section_of(k_sentence);
  // Without wrapping the width is not consulted and the line ends at a hard break or at the end of
  // the text.
  section.layout.wrap = false;
  const auto layout = calculator_.lay_out(section);
  ASSERT_EQ(layout->lines.size(), 1u);
  EXPECT_EQ(layout->glyphs.size(), k_sentence.size());
  // Pens advance left to right without gaps or overlaps.
  for (std::size_t g = 1; g < layout->glyphs.size(); ++g) {
    EXPECT_GT(layout->glyphs[g].position.x, layout->glyphs[g - 1].position.x);
    // Glyph and line get the same baseline and then the same vertical shift, so exact equality
    // holds without a tolerance.
    EXPECT_EQ(layout->glyphs[g].position.y, layout->lines[0].baseline);
  }
}

TEST_F(Layout, WrappingBreaksAtSpacesWithinTheWidth) {
  const float width = 120.0F;
  TextSection section = section_of(k_sentence);
  section.bounds.width = width;
  const auto layout = calculator_.lay_out(section);
  ASSERT_GE(layout->lines.size(), 3u);
  // Spaces at a line's end are kept as glyphs. They are left out of the width that decides
  // wrapping, and a space that starts at or before the right edge is not clipped.
  EXPECT_EQ(layout->glyphs.size(), k_sentence.size()) << "no glyph is lost to wrapping";
  std::u32string joined;
  for (const auto& line : line_texts(*layout)) {
    EXPECT_NE(line.front(), U' ') << "lines begin with a word";
    joined += line;
  }
  EXPECT_EQ(joined, std::u32string(k_sentence.begin(), k_sentence.end()));
  for (std::size_t l = 0; l < layout->lines.size(); ++l) {
    const LineBox& line = layout->lines[l];
    // The box ends at the last glyph that is not white space, so a trailing space that hangs over
    // the edge does not count.
    EXPECT_LE(line.box.right - line.box.left, width + k_tolerance);
    if (l > 0) {
      EXPECT_GE(line.box.top, layout->lines[l - 1].box.bottom - k_tolerance) << "lines stack";
      // Scaling by the font's height makes ascent minus descent equal to the size, 20 here. The
      // line gap lies between the boxes and is not part of them.
      EXPECT_NEAR(line.box.bottom - line.box.top, 20.0F, k_tolerance);
    }
  }
}

// A break mode and the range of line counts it may give. A range keeps the test free of the font's
// exact advances.
struct BreakCase {
  const char* name;
  LineBreaks breaks;
  std::size_t lines_at_least;
  std::size_t lines_at_most;
};

class Breaks : public Layout, public ::testing::WithParamInterface<BreakCase> {};

// A word wider than the bounds stays whole under the Unicode rules and is cut anywhere else.
TEST_P(Breaks, OfALongWord) {
  const std::string_view word = "abcdefghijklmnopqrstuvwxyz";
  TextSection section = section_of(word);
  section.layout.breaks = GetParam().breaks;
  section.bounds.width = 100.0F;
  const auto layout = calculator_.lay_out(section);
  // Under the Unicode rules the word is a single piece. A word on an empty line is placed there
  // whatever its width, so there is one line even though it overflows.
  EXPECT_GE(layout->lines.size(), GetParam().lines_at_least);
  EXPECT_LE(layout->lines.size(), GetParam().lines_at_most);
  if (GetParam().breaks == LineBreaks::AnyChar) {
    EXPECT_EQ(layout->glyphs.size(), word.size());
    // The section stays left-aligned at its default position, so the right edge can be compared
    // with the width directly.
    for (const LineBox& line : layout->lines) EXPECT_LE(line.box.right, 100.0F + k_tolerance);
  } else {
    // The overflowing part lies outside the bounds and is clipped away.
    EXPECT_LT(layout->glyphs.size(), word.size());
    // back() needs at least one glyph: the start of the word lies inside the bounds and survives
    // the clipping.
    EXPECT_GE(layout->glyphs.back().position.x, 0.0F);
  }
}

// With a break allowed after every letter, the 26 letters take at most 26 lines, and at least 2 as
// they do not fit in 100 pixels.
INSTANTIATE_TEST_SUITE_P(Modes, Breaks,
                         ::testing::Values(BreakCase{"Unicode", LineBreaks::Unicode, 1, 1},
                                           BreakCase{"AnyChar", LineBreaks::AnyChar, 2, 26}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Layout, AnyCharBreaksFillLinesToTheWidth) {
  TextSection section = section_of(k_sentence);
  section.bounds.width = 120.0F;
  section.layout.breaks = LineBreaks::AnyChar;
  const auto any = calculator_.lay_out(section);
  // Nothing but the break mode changes between the two calls, so the cache must tell sections
  // apart by it, or the second call would return the first layout.
  section.layout.breaks = LineBreaks::Unicode;
  const auto unicode = calculator_.lay_out(section);
  EXPECT_LE(any->lines.size(), unicode->lines.size());
  // The first line holds at least as much as a Unicode first line, and cuts a word.
  EXPECT_GE(any->lines[0].glyph_count, unicode->lines[0].glyph_count);
  // A space on its own measures zero when the fit is tested, so it stays at the end of a full line
  // instead of opening the next one, and it is not clipped there.
  EXPECT_EQ(any->glyphs.size(), k_sentence.size());
}

TEST_F(Layout, HardBreaksEndLines) {
  struct Case {
    std::string_view text;
    bool wrap;
    std::vector<std::u32string> lines;
  };
  // A line feed takes no glyph but gives its line a height, so "\n\n" leaves an empty line between
  // a and b. Nothing follows the break in "a\n", so no empty line is added at the end. CR and LF
  // count as one break. Without wrapping, the layout stops at the first hard break and drops the
  // rest.
  const Case cases[] = {
      {"a\nb", true, {U"a", U"b"}},
      {"a\n\nb", true, {U"a", U"", U"b"}},
      {"a\r\nb", true, {U"a", U"b"}},
      {"a\n", true, {U"a"}},
      {"\n", true, {U""}},
      {"a\u2028b", true, {U"a", U"b"}},
      {"a\nb", false, {U"a"}},
      {"one two\nthree", false, {U"one two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.wrap ? " wrapping" : " single line"));
    // Hard breaks are demanded by the text, so both modes must give the same lines.
    for (const LineBreaks breaks : {LineBreaks::Unicode, LineBreaks::AnyChar}) {
      TextSection section = section_of(c.text);
      section.layout.wrap = c.wrap;
      section.layout.breaks = breaks;
      const auto layout = calculator_.lay_out(section);
      EXPECT_EQ(line_texts(*layout), c.lines);
    }
  }
}

TEST_F(Layout, EmptyTextHasNoGlyphsNoLinesAndNoBounds) {
  // The tab is a control character too and takes no glyph. Bounds are the union of glyph boxes, so
  // without glyphs there are none.
  for (const std::string_view text : {"", "\n", "\r\n\t"}) {
    const auto layout = calculator_.lay_out(section_of(text));
    EXPECT_TRUE(layout->glyphs.empty());
    EXPECT_FALSE(layout->bounds.has_value());
  }
  // Just the empty text is checked for lines, since "\n" does produce one, with a height but no
  // glyphs.
  EXPECT_TRUE(calculator_.lay_out(section_of(""))->lines.empty());
  EXPECT_TRUE(calculator_.lay_out(TextSection{})->lines.empty());
}

struct AlignCase {
  const char* name;
  HorizontalAlign horizontal;
  VerticalAlign vertical;
};

class Alignment : public Layout, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(Alignment, PlacesLinesAroundThePosition) {
  const Point position{400.0F, 300.0F};
  TextSection section = section_of("short\na longer middle line\nend");
  section.position = position;
  section.layout.horizontal = GetParam().horizontal;
  section.layout.vertical = GetParam().vertical;
  const auto layout = calculator_.lay_out(section);
  // front() and back() are used below, so the lines must exist.
  ASSERT_EQ(layout->lines.size(), 3u);
  for (const LineBox& line : layout->lines) {
    switch (GetParam().horizontal) {
      case HorizontalAlign::Left:
        EXPECT_NEAR(line.box.left, position.x, k_tolerance);
        break;
      case HorizontalAlign::Center:
        EXPECT_NEAR((line.box.left + line.box.right) / 2.0F, position.x, k_tolerance);
        break;
      case HorizontalAlign::Right:
        EXPECT_NEAR(line.box.right, position.x, k_tolerance);
        break;
    }
    // A line's pen starts at zero before the shift, so its first glyph sits at the left edge of
    // the box under every alignment.
    EXPECT_NEAR(layout->glyphs[line.first_glyph].position.x, line.box.left, k_tolerance);
  }
  const float top = layout->lines.front().box.top;
  const float bottom = layout->lines.back().box.bottom;
  switch (GetParam().vertical) {
    case VerticalAlign::Top:
      EXPECT_NEAR(top, position.y, k_tolerance);
      break;
    case VerticalAlign::Center:
      EXPECT_NEAR((top + bottom) / 2.0F, position.y, k_tolerance);
      break;
    case VerticalAlign::Bottom:
      EXPECT_NEAR(bottom, position.y, k_tolerance);
      break;
  }
  ASSERT_TRUE(layout->bounds.has_value());
  // A glyph's box spans its font's full ascent and descent, not its ink. With one font and size,
  // the glyph boxes are therefore as high as the line boxes.
  EXPECT_NEAR(layout->bounds->top, top, k_tolerance);
  EXPECT_NEAR(layout->bounds->bottom, bottom, k_tolerance);
}

// Six of the nine pairs, in which each horizontal and each vertical alignment occurs at least
// once.
INSTANTIATE_TEST_SUITE_P(
    Each, Alignment,
    ::testing::Values(AlignCase{"LeftTop", HorizontalAlign::Left, VerticalAlign::Top},
                      AlignCase{"CenterTop", HorizontalAlign::Center, VerticalAlign::Top},
                      AlignCase{"RightTop", HorizontalAlign::Right, VerticalAlign::Top},
                      AlignCase{"LeftCenter", HorizontalAlign::Left, VerticalAlign::Center},
                      AlignCase{"CenterCenter", HorizontalAlign::Center, VerticalAlign::Center},
                      AlignCase{"RightBottom", HorizontalAlign::Right, VerticalAlign::Bottom}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Layout, RunsOfSeveralFontsAndScalesShareABaseline) {
  TextSection section;
  section.texts = {
      TextRun{.text = "small ", .scale = {12.0F, 12.0F}, .font = k_body},
      TextRun{.text = "code", .scale = {30.0F, 30.0F}, .font = k_code},
      TextRun{.text = " 中文", .scale = {20.0F, 20.0F}, .font = k_chinese},
  };
  const auto layout = calculator_.lay_out(section);
  ASSERT_EQ(layout->lines.size(), 1u);
  // The spaces at the end of the first run and the start of the third are glyphs as well.
  ASSERT_EQ(layout->glyphs.size(), 6u + 4u + 3u);
  const LineBox& line = layout->lines[0];
  for (const PositionedGlyph& glyph : layout->glyphs) {
    EXPECT_EQ(glyph.position.y, line.baseline);
    const TextRun& run = section.texts[glyph.text_index];
    EXPECT_EQ(glyph.font, run.font);
    EXPECT_EQ(glyph.scale, run.scale);
    EXPECT_EQ(calculator_.glyph_id(glyph.font, glyph.character), glyph.glyph);
    // Glyph 0 is the font's missing-glyph shape, so each character must be mapped in the font of
    // its run.
    EXPECT_NE(glyph.glyph, 0);
  }
  // The tallest run sets the line's ascent and descent.
  const float ascent = scaled_metrics(calculator_, k_code, {30.0F, 30.0F}).ascent;
  EXPECT_NEAR(line.baseline - line.box.top, ascent, k_tolerance);
  // Byte offsets point into each run's own text.
  EXPECT_EQ(layout->glyphs[6].byte_index, 0u);
  // Glyphs 10 to 12 belong to the third run. Its space takes byte 0, the first ideograph bytes 1
  // to 3, and the second starts at byte 4.
  EXPECT_EQ(layout->glyphs[11].byte_index, 1u);
  EXPECT_EQ(layout->glyphs[12].byte_index, 4u);
  // A run's pen starts where the previous run's last advance ends.
  const PositionedGlyph& last_small = layout->glyphs[5];
  // Kerning is skipped between runs of different fonts or scales, so the distance is exactly the
  // advance of the space.
  EXPECT_NEAR(layout->glyphs[6].position.x, last_small.position.x + advance(k_body, U' ', 12.0F),
              k_tolerance);
}

TEST_F(Layout, ChineseWrapsBetweenIdeographs) {
  const std::string_view text = "我们的机器人在冰封的设施里工作并且等待新的指令和程序";
  const float size = 20.0F;
  // The spare half character keeps rounding from deciding where a line ends: seven ideographs fit
  // and an eighth does not. The 26 characters then fill lines of 7, 7, 7 and 5.
  const float width = 7.5F * advance(k_chinese, U'我', size);
  TextSection section = section_of(text, k_chinese, size);
  section.bounds.width = width;
  const auto layout = calculator_.lay_out(section);
  EXPECT_EQ(layout->glyphs.size(), 26u);
  ASSERT_EQ(layout->lines.size(), 4u);
  // The last line holds the remaining five and is left out.
  for (std::size_t l = 0; l + 1 < layout->lines.size(); ++l) {
    EXPECT_EQ(layout->lines[l].glyph_count, 7u);
    EXPECT_LE(layout->lines[l].box.right - layout->lines[l].box.left, width);
  }
}

TEST_F(Layout, KerningMovesThePen) {
  // Open Sans kerns "AV" in its kerning table.
  const auto layout = calculator_.lay_out(section_of("AV", k_body, 40.0F));
  ASSERT_EQ(layout->glyphs.size(), 2u);
  const std::int32_t kern =
      calculator_.kerning(k_body, layout->glyphs[0].glyph, layout->glyphs[1].glyph);
  // Without a real kerning pair the distance check below would pass even if the layout ignored
  // kerning.
  ASSERT_LT(kern, 0);
  // Kerning is horizontal, so its font units are scaled by the horizontal factor, just like
  // advances.
  const float sx = 40.0F / static_cast<float>(calculator_.font_metrics(k_body).height());
  EXPECT_NEAR(layout->glyphs[1].position.x - layout->glyphs[0].position.x,
              advance(k_body, U'A', 40.0F) + static_cast<float>(kern) * sx, k_tolerance);
}

TEST_F(Layout, BoundsAreTheUnionOfTheGlyphBoxes) {
  const auto layout = calculator_.lay_out(section_of("Wide\nand tall"));
  ASSERT_TRUE(layout->bounds.has_value());
  // Starting from the first glyph's own box avoids an empty rectangle at the origin, which would
  // stretch the union. Meeting that box again in the loop changes nothing.
  common::PixelRect expected = glyph_box(calculator_, layout->glyphs.front());
  for (const PositionedGlyph& glyph : layout->glyphs) {
    expected = union_of(expected, glyph_box(calculator_, glyph));
  }
  EXPECT_EQ(*layout->bounds, expected);
}

TEST_F(Layout, TheClipHeightDropsLinesBelowIt) {
  TextSection section = section_of("one\ntwo\nthree\nfour", k_body, 20.0F);
  const auto full = calculator_.lay_out(section);
  ASSERT_EQ(full->lines.size(), 4u);
  // The clip ends one pixel above the bottom of the second line. A line is kept if any part of it
  // lies inside, so the second stays. With lines of 20 pixels and no gap, the clip ends at 39 and
  // the third line starts at 40.
  section.bounds.height = full->lines[1].box.bottom - full->lines[0].box.top - 1.0F;
  const auto clipped = calculator_.lay_out(section);
  EXPECT_EQ(line_texts(*clipped), (std::vector<std::u32string>{U"one", U"two"}));
}

TEST_F(Layout, EqualSectionsShareOneCachedLayout) {
  TextSection section = section_of(k_sentence);
  const auto first = calculator_.lay_out(section);
  section.texts[0].colour = {1.0F, 0.0F, 0.0F, 1.0F};
  section.texts[0].z = 0.5F;
  // lay_out returns a pointer, so equality here means the very same layout object and not just
  // equal contents.
  EXPECT_EQ(calculator_.lay_out(section), first) << "colour and depth move no glyph";
  const std::string copy(k_sentence);
  section.texts[0].text = copy;
  EXPECT_EQ(calculator_.lay_out(section), first) << "the text, not its address, is the key";
  // Glyph positions include the section's position, so a moved section needs a layout of its own.
  section.position.x += 1.0F;
  EXPECT_NE(calculator_.lay_out(section), first);
  // One entry for the original section, shared by the recoloured and copied ones, and one for the
  // moved section.
  EXPECT_EQ(calculator_.cached_sections(), 2u);
}

TEST_F(Layout, AFontIdPastTheListEndsTheThread) {
  // Font 3 is in use above, so 4 is the first id past the list. The cast discards a result that
  // would otherwise be reported as ignored.
  EXPECT_THROW(static_cast<void>(calculator_.lay_out(section_of("x", 4))), platform::FatalError);
}

TEST_F(Layout, EditorMetricsOfTheCodeFont) {
  const FontMetrics unscaled = calculator_.font_metrics(k_code);
  // Different horizontal and vertical scales expose a mix-up: the advance must follow 24, the
  // ascent, descent and line gap 30.
  const ScaledFontMetrics scaled = scaled_metrics(calculator_, k_code, {24.0F, 30.0F});
  EXPECT_NEAR(scaled.ascent - scaled.descent, 30.0F, k_tolerance);
  EXPECT_NEAR(scaled.advance, advance(k_code, U'x', 24.0F), k_tolerance);
  EXPECT_NEAR(scaled.line_gap,
              static_cast<float>(unscaled.line_gap) * 30.0F / static_cast<float>(unscaled.height()),
              k_tolerance);
}

// The stand-in's numbers are exact: a character is half the scale wide, a line the scale high.
TEST(FixedPitch, WrapsWithExactNumbers) {
  // Two fonts, so ids 0 and 1 are valid and id 2 is the first to fail.
  FixedPitchMeasurer measurer(2);
  TextSection section;
  section.position = {10.0F, 20.0F};
  section.bounds.width = 30.0F;
  section.texts = {TextRun{.text = "aaaa bbbb", .scale = {10.0F, 10.0F}, .font = 1}};
  const auto layout = measurer.lay_out(section);
  // A character is 5 pixels wide. "aaaa " moves the pen to 25, and 25 + 20 exceeds 30, so the
  // second word starts a new line.
  ASSERT_EQ(line_texts(*layout), (std::vector<std::u32string>{U"aaaa ", U"bbbb"}));
  EXPECT_EQ(layout->lines[0].box, (common::PixelRect{10.0F, 20.0F, 30.0F, 30.0F}));
  EXPECT_EQ(layout->lines[1].box, (common::PixelRect{10.0F, 30.0F, 30.0F, 40.0F}));
  // The line starts at 30 and its ascent is 8, eight tenths of the scale.
  EXPECT_EQ(layout->lines[1].baseline, 38.0F);
  // Five glyphs, the space included, lie on the first line, so glyph 6 is the second b, one
  // character right of 10.
  EXPECT_EQ(layout->glyphs[6].position, (Point{15.0F, 38.0F}));
  // The right edge is 35, not the 30 of the line boxes, because the trailing space has a glyph box
  // from 30 to 35.
  EXPECT_EQ(layout->bounds, (common::PixelRect{10.0F, 20.0F, 35.0F, 40.0F}));
  EXPECT_THROW(static_cast<void>(measurer.glyph_id(2, U'a')), platform::FatalError);
}

// The phrase mode breaks a line only where a phrase ends (never after a colon) unless a phrase
// is wider than a line; the Unicode mode breaks at any space. Five pixels a character, six a line.
TEST(FixedPitch, PhrasesStayWholeOnALine) {
  struct Case {
    std::string_view text;
    std::vector<std::u32string> unicode;
    std::vector<std::u32string> phrases;
  };
  // In the first case "ab, " leaves the pen at 20. By words, "cd" ends exactly at 30 and fits. As
  // a phrase, "cd ef," needs 30 more, so it moves to a new line, which it fills exactly. In the
  // last case the phrase is 55 wide: it still starts on a new line, then wraps word by word after
  // "cd ef ".
  const std::vector<Case> cases = {
      {"ab, cd ef, gh", {U"ab, cd ", U"ef, gh"}, {U"ab, ", U"cd ef, ", U"gh"}},
      {"x, ab: cd", {U"x, ab: ", U"cd"}, {U"x, ", U"ab: cd"}},
      {"a; bc d", {U"a; bc ", U"d"}, {U"a; ", U"bc d"}},
      {"a. bc d", {U"a. bc ", U"d"}, {U"a. ", U"bc d"}},
      // Wider than a line, a phrase breaks between its words.
      {"ab, cd ef gh ij", {U"ab, cd ", U"ef gh ", U"ij"}, {U"ab, ", U"cd ef ", U"gh ij"}},
  };
  FixedPitchMeasurer measurer(2);
  for (const Case& c : cases) {
    TextSection section;
    section.bounds.width = 30.0F;
    section.texts = {TextRun{.text = c.text, .scale = {10.0F, 10.0F}, .font = 1}};
    section.layout.breaks = LineBreaks::Unicode;
    // A space after six characters starts at 30, exactly on the clip's edge. Clipping drops what
    // starts beyond the edge, so the expected strings keep their trailing spaces.
    EXPECT_EQ(line_texts(*measurer.lay_out(section)), c.unicode) << c.text;
    section.layout.breaks = LineBreaks::Phrases;
    EXPECT_EQ(line_texts(*measurer.lay_out(section)), c.phrases) << c.text;
  }
}

}  // namespace
}  // namespace tessarine::compute::font
