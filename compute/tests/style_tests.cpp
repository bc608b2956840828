// The style record: its fallbacks, how each kind of field reads the document, and the sharing of
// the text and the colour list between copies across a rebuild.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "style/style_document.hpp"
#include "style/style_reader.hpp"
#include "style/yaml_value.hpp"
#include "style_test_support.hpp"

namespace tessarine::compute::style {
namespace {

// Starts from a default Style, so a field the text does not fill shows its fallback to the caller.
// A text that does not parse is reported by parse, and the reader then gets an empty value.
Style built_from(std::string_view text) {
  Style style;
  read_style(style, parse(text));
  return style;
}

// The visitor chooses the expected fallback by field type, so a new float field must also start at
// 1.0 to pass here. The last branch takes the shared handles, which start non-null but empty.
TEST(Style, DefaultHoldsEveryFallback) {
  const Style style;
  std::size_t fields = 0;
  style.for_each_field([&](std::string_view name, const auto& field) {
    using Field = std::decay_t<decltype(field)>;
    ++fields;
    if constexpr (std::is_same_v<Field, StyleColor>) {
      EXPECT_EQ(field, (StyleColor{0.3F, 0.3F, 0.3F, 1.0F, 0.0F})) << name;
    } else if constexpr (std::is_same_v<Field, float>) {
      EXPECT_EQ(field, 1.0F) << name;
    } else if constexpr (std::is_same_v<Field, bool>) {
      EXPECT_FALSE(field) << name;
    } else {
      // The assertion returns from this call of the lambda only, in time to keep a null handle
      // from being dereferenced below.
      ASSERT_NE(field, nullptr) << name;
      EXPECT_TRUE(field->empty()) << name;
    }
  });
  // Without the count, a visit that skipped fields, or made no call at all, would pass unnoticed.
  EXPECT_EQ(fields, k_style_field_count);
  // Two records made afresh share no handle.
  const Style other;
  // This compares the pointers, not the texts: both strings are empty and equal, yet must be
  // separate objects.
  EXPECT_NE(style.temp_str, other.temp_str);
  EXPECT_NE(style.highlight_colors, other.highlight_colors);
}

TEST(Style, DocumentsWithoutAUsableSectionGiveTheDefault) {
  const std::string_view texts[] = {
      "menu: {gap: 0.4}", "style: [1.0, 2.0]",
      "style: 3",         "style:",
      "- style",          "style: {Cursor_Color: [1.0, 0.0, 0.0], unknown_key: 2.0}",
  };
  for (auto text : texts) {
    // Equality has to look through the handles at their contents, since two fresh records never
    // share one. The last text shows that keys match by exact case and that unknown keys are
    // ignored.
    EXPECT_EQ(built_from(text), Style()) << text;
  }
}

// Integers, signs, a bare leading point and exponents all read, so 1.0e1 gives 10. The quoted
// "1.5" and the list [1.5] differ from the fallback 1.0, so a reader that accepted them would fail
// here.
TEST(Style, NumbersReadAnyNumberAndNothingElse) {
  const auto style = built_from(
      "style:\n  robo_fps: 36\n  robo_shadow_n_nudge_y: -49\n  demo_highlight_shadow_gap: .002\n"
      "  splash_s: 1.0e1\n  probe_scale: \"1.5\"\n  probe_height: true\n  probe_bob_y_size: [1.5]\n"
      "  probe_bob_x_size: ~\n  title_logo_h: 0.1\n");
  EXPECT_EQ(style.robo_fps, 36.0F);
  EXPECT_EQ(style.robo_shadow_n_nudge_y, -49.0F);
  EXPECT_EQ(style.demo_highlight_shadow_gap, 0.002F);
  EXPECT_EQ(style.splash_s, 10.0F);
  EXPECT_EQ(style.title_logo_h, 0.1F);  // narrowed to the nearest float
  EXPECT_EQ(style.probe_scale, 1.0F);
  EXPECT_EQ(style.probe_height, 1.0F);
  EXPECT_EQ(style.probe_bob_y_size, 1.0F);
  EXPECT_EQ(style.probe_bob_x_size, 1.0F);
  EXPECT_EQ(style.probe_bob_x_freq, 1.0F);  // missing
}

TEST(Style, ColoursFallBackOnAnyColourError) {
  const auto style = built_from(
      "style:\n  cursor_color: [1, 0, 0]\n  snow_color: [1.0, 0.5, 0.25]\n"
      "  menu_background: [0.01, 0.01, 0.01, 0.95, 0.0025]\n  tooltip_text: [0.5, 0.5]\n"
      "  tooltip_background: [0.1, 0.1, 0.1, 0.1, 0.1, 0.1]\n  overlay_color: 0.5\n");
  const StyleColor fallback{0.3F, 0.3F, 0.3F, 1.0F, 0.0F};
  // Colour components must be written as floats: [1, 0, 0] is refused although a plain number
  // field accepts 36.
  EXPECT_EQ(style.cursor_color, fallback);
  // Three components are enough: alpha is filled with 1.0 and noise with 0.0. Two or six refuse
  // the whole colour.
  EXPECT_EQ(style.snow_color, (StyleColor{1.0F, 0.5F, 0.25F, 1.0F, 0.0F}));
  EXPECT_EQ(style.menu_background, (StyleColor{0.01F, 0.01F, 0.01F, 0.95F, 0.0025F}));
  EXPECT_EQ(style.tooltip_text, fallback);
  EXPECT_EQ(style.tooltip_background, fallback);
  EXPECT_EQ(style.overlay_color, fallback);
  EXPECT_EQ(style.overlay_shadow, fallback);  // missing
}

TEST(Style, FlagTextAndListReadOnlyTheirOwnKind) {
  struct Case {
    std::string_view text;
    bool flag;
    std::string_view str;
    std::size_t colors;
  };
  // A wrong kind leaves the field at its fallback, while a bad list entry costs only itself. In
  // the second row each bare number is an entry that is no colour, giving 0; in the last, five
  // entries lose the integer one, giving 4.
  const Case cases[] = {
      {"style: {temp_bool: true, temp_str: \"Blah\", highlight_colors: [[1.0, 0.0, 0.0]]}", true,
       "Blah", 1},
      {"style: {temp_bool: \"true\", temp_str: 7, highlight_colors: [1.0, 0.0, 0.0]}", false, "",
       0},
      {"style: {temp_bool: 1, temp_str: [a], highlight_colors: 0.5}", false, "", 0},
      {"style: {temp_str: plain text}", false, "plain text", 0},
      {"style:\n  highlight_colors:\n  - [1.0, 0.3, 0.7, 0.8]\n  - [1, 0, 0]\n"
       "  - [0.9, 0.7, 0.1, 0.8]\n  - [0.1, 0.8, 0.9, 0.8]\n  - [0.0, 1.0, 0.1, 0.8]",
       false, "", 4},
  };
  for (const auto& test : cases) {
    const auto style = built_from(test.text);
    EXPECT_EQ(style.temp_bool, test.flag) << test.text;
    EXPECT_EQ(*style.temp_str, test.str) << test.text;
    EXPECT_EQ(style.highlight_colors->size(), test.colors) << test.text;
  }
  // Picks the last row by position, so a row added before it must move this index.
  const auto style = built_from(cases[4].text);
  // The kept colours close up in order: with the second entry dropped, index 1 holds the
  // document's third.
  EXPECT_EQ((*style.highlight_colors)[1], (StyleColor{0.9F, 0.7F, 0.1F, 0.8F, 0.0F}));
}

TEST(Style, CopyTakenBeforeARebuildKeepsTheOldTextAndList) {
  const auto first = parse("style: {temp_str: first, highlight_colors: [[0.1, 0.1, 0.1]]}");
  const auto second = parse("style: {temp_str: second, highlight_colors: []}");
  Style style;
  read_style(style, first);
  const Style copy = style;
  EXPECT_EQ(copy.temp_str, style.temp_str);  // shared, not copied
  EXPECT_EQ(copy.highlight_colors, style.highlight_colors);

  // The rebuild must install new handles. Writing through the old ones would change the copy as
  // well.
  read_style(style, second);
  EXPECT_EQ(*style.temp_str, "second");
  EXPECT_TRUE(style.highlight_colors->empty());
  EXPECT_EQ(*copy.temp_str, "first");
  EXPECT_EQ(*copy.highlight_colors, (StyleColorList{{0.1F, 0.1F, 0.1F, 1.0F, 0.0F}}));
  // A count of one shows that the rebuilt record let go of the old text and that the parsed
  // document, still alive here, holds no share in it.
  EXPECT_EQ(copy.temp_str.use_count(), 1);
  EXPECT_EQ(copy.highlight_colors.use_count(), 1);
}

TEST(Style, RebuildsFromOneDocumentAreEqualWithNewHandles) {
  Style style;
  read_style(style, style_document());
  const Style before = style;
  read_style(style, style_document());
  EXPECT_EQ(style, before);
  // The earlier copy keeps the old objects alive, so a new one cannot land on the same address and
  // look shared.
  EXPECT_NE(style.temp_str, before.temp_str);
  EXPECT_NE(style.highlight_colors, before.highlight_colors);
  // Rules out two builds that agree only because both fell back to the default.
  EXPECT_NE(style, Style());
}

}  // namespace
}  // namespace tessarine::compute::style
