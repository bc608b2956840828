// The variable labels over the floor as tables: SipHash-1-3 known answers, colour assignment
// over a five-colour palette, one colour per name across the robot's and the probe's programs,
// the location list's order and what it leaves out, name cutting (never inside a character),
// the text scale at any zoom, the anchor and the backing bar. Test thread.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "views/world/stack_locations.hpp"

namespace tessarine::views::world::label_tests {
namespace {

namespace ci = compute::codeinput;
using compute::style::StyleColor;

const std::vector<StyleColor> k_palette = {
    {1.0F, 0.30980392F, 0.72352941F, 0.8F, 0.0F},
    {0.90980392F, 0.78039216F, 0.00392157F, 0.8F, 0.0F},
    {1.0F, 0.25803922F, 0.02745098F, 0.8F, 0.0F},
    {0.08005882F, 0.88039216F, 0.99980392F, 0.8F, 0.0F},
    {0.0F, 1.0F, 0.14901961F, 0.8F, 0.0F},
};

std::vector<std::byte> bytes_of(std::string_view text) {
  std::vector<std::byte> out;
  for (const char c : text) out.push_back(static_cast<std::byte>(c));
  return out;
}

TEST(SipHash13, KnownAnswers) {
  // Answers of an independent SipHash-1-3 with zero keys.
  const struct {
    std::string_view input;
    std::uint64_t expected;
  } cases[] = {
      {"a", 0x407448d2b89b1813ULL},
      {"abcdefgh", 0x3f7b849c0b8e35eaULL},
      {std::string_view("\x01\0\0\0\0\0\0\0x\xff", 10), 0xcac4e0d81ffcf446ULL},
      {std::string_view("\x01\0\0\0\0\0\0\0distance\xff", 17), 0xc141a1946d2a2d18ULL},
  };
  for (const auto& c : cases) EXPECT_EQ(siphash13(bytes_of(c.input)), c.expected) << c.input;
}

TEST(SipHash13, AnIdentifierIsHashedWithItsKindAndAnEndByte) {
  EXPECT_EQ(identifier_hash("x"), 0xcac4e0d81ffcf446ULL);
  EXPECT_EQ(identifier_hash("distance"), 0xc141a1946d2a2d18ULL);
}

TEST(LabelColours, SixNamesOverFiveColours) {
  StackLocations colours(k_palette);
  const std::vector<std::string> names = {"a", "b", "count", "pos", "target", "sixth"};
  std::set<std::size_t> used;
  std::vector<std::size_t> indices;
  for (const std::string& name : names) indices.push_back(*colours.index_of(name));
  // The first name takes its hash's colour; until every colour is taken, a taken colour moves a
  // name to the lowest-numbered free one, so the first five get five different colours.
  EXPECT_EQ(indices[0], identifier_hash("a") % 5);
  for (std::size_t i = 0; i < 5; ++i) used.insert(indices[i]);
  EXPECT_EQ(used.size(), 5U);
  // With every colour used once, the sixth keeps its hash's colour.
  EXPECT_EQ(indices[5], identifier_hash("sixth") % 5);
  // Asking again changes nothing.
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(*colours.index_of(names[i]), indices[i]);
}

TEST(LabelColours, ATakenColourMovesToTheLowestLessUsedOne) {
  // Two names whose hashes fall on the same colour of two.
  const std::vector<StyleColor> two(k_palette.begin(), k_palette.begin() + 2);
  std::string first;
  std::string second;
  for (int i = 0; i < 100 && second.empty(); ++i) {
    const std::string name = std::string("v").append(std::to_string(i));
    if (identifier_hash(name) % 2 != 1) continue;
    (first.empty() ? first : second) = name;
  }
  ASSERT_FALSE(second.empty());
  StackLocations colours(two);
  EXPECT_EQ(*colours.index_of(first), 1U);
  EXPECT_EQ(*colours.index_of(second), 0U);
}

TEST(LabelColours, AnEmptyPaletteGivesNoColour) {
  StackLocations colours(std::span<const StyleColor>{});
  EXPECT_FALSE(colours.colour_of("x").has_value());
}

ci::CodeEntryView entry(std::vector<std::string> names,
                        std::vector<std::pair<std::int32_t, std::vector<std::string>>> locations) {
  ci::CodeEntryView view;
  auto ordered = std::make_shared<ci::OrderedNames>();
  for (const std::string& name : names) ordered->insert(name);
  view.location_names = ordered;
  auto map = std::make_shared<ci::LocationMap>();
  for (const auto& [id, held] : locations) {
    for (const std::string& name : held) (*map)[id].insert(name);
  }
  view.locations = map;
  return view;
}

std::string summary(std::span<const LocationLabels> list) {
  std::string out;
  for (const LocationLabels& location : list) {
    out += std::to_string(location.location) + ":";
    for (const StackLabel& label : location.labels) out += std::string(label.name) + ",";
    out += " ";
  }
  return out;
}

TEST(LabelList, LocationsInFirstSeenOrderAcrossEntries) {
  ci::CodeInputsView code;
  code.entries[compute::robo_api::CodeableKind::Robot] =
      entry({"home", "door", "x"}, {{4000, {"door"}}, {1200, {"home", "x"}}, {-5, {"home"}}});
  code.entries[compute::robo_api::CodeableKind::Probe] =
      entry({"x", "7up", ""}, {{3000, {"x", "7up", ""}}, {1200, {"x"}}});
  LocationList labels;
  labels.collect(code, k_palette);
  const std::span<const LocationLabels> list = labels.locations();
  // Location maps iterate by id; the list keeps the first-seen order over both entries. A
  // negative id and names that are no identifiers are left out.
  EXPECT_EQ(summary(list), "1200:home,x,x, 4000:door, 3000:x, ");
  // A name used by both programs keeps one colour.
  EXPECT_EQ(list[0].labels[1].colour, list[0].labels[2].colour);
  EXPECT_EQ(list[0].labels[1].colour, list[2].labels[0].colour);
  // Colours follow the first-seen order of the identifiers, not of the locations.
  StackLocations expected(k_palette);
  for (const char* name : {"home", "door", "x"}) (void)expected.index_of(name);
  EXPECT_EQ(list[1].labels[0].colour, *expected.colour_of("door"));
  LocationList none;
  none.collect(code, {});
  EXPECT_TRUE(none.locations().empty());
}

TEST(LabelList, EachFrameStartsAfreshInTheStorageOfTheLast) {
  ci::CodeInputsView wide;
  wide.entries[compute::robo_api::CodeableKind::Robot] =
      entry({"a", "b", "c"}, {{1, {"a"}}, {2, {"b"}}, {3, {"c", "a"}}});
  ci::CodeInputsView narrow;
  narrow.entries[compute::robo_api::CodeableKind::Robot] = entry({"c", "z"}, {{9, {"z", "c"}}});
  LocationList labels;
  labels.collect(wide, k_palette);
  EXPECT_EQ(summary(labels.locations()), "1:a, 2:b, 3:c,a, ");
  labels.collect(narrow, k_palette);
  EXPECT_EQ(summary(labels.locations()), "9:z,c, ");
  // Colours as a fresh assignment gives them: the last frame's identifiers count for nothing.
  StackLocations fresh(k_palette);
  (void)fresh.index_of("c");
  EXPECT_EQ(labels.locations()[0].labels[0].colour, *fresh.colour_of("z"));
  // Many identifiers: the colour table grows and still finds each name again.
  StackLocations many(k_palette);
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back(std::string("v").append(std::to_string(i)));
  std::vector<std::size_t> first;
  for (const std::string& name : names) first.push_back(*many.index_of(name));
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(*many.index_of(names[i]), first[i]);
  many.reset(k_palette);
  EXPECT_EQ(*many.index_of("v7"), identifier_hash("v7") % 5) << "a reset forgets every name";
}

TEST(LabelNames, LimitsAndCuts) {
  const std::string eighteen(18, 'a');
  const std::string nineteen = "bbbbbbbbbbbbbbbcdef";  // 15 b, then 4 letters that a cut drops
  const std::string accented = "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";  // 6 x 2 bytes
  const struct {
    const char* name;
    std::string text;
    std::size_t limit;
    ShownName expected;
  } cases[] = {
      {"18 with max 18", eighteen, 18, {eighteen, false}},
      {"19 with max 18", nineteen, 18, {std::string_view(nineteen).substr(0, 15), true}},
      {"max 3 never cuts", nineteen, 3, {nineteen, false}},
      {"max 0 never cuts", nineteen, 0, {nineteen, false}},
      {"max 4 keeps one byte", "abcde", 4, {"a", true}},
      // 8 - 3 = 5 bytes would split the third character: two characters are kept.
      {"no split character", accented, 8, {std::string_view(accented).substr(0, 4), true}},
  };
  for (const auto& c : cases) {
    const ShownName shown = shown_name(c.text, c.limit);
    EXPECT_EQ(shown.text, c.expected.text) << c.name;
    EXPECT_EQ(shown.cut, c.expected.cut) << c.name;
  }
  const struct {
    float value;
    std::size_t expected;
  } limits[] = {
      {18.0F, 18},
      {18.9F, 18},
      {-1.0F, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {1e30F, std::numeric_limits<std::size_t>::max()},
  };
  for (const auto& l : limits) EXPECT_EQ(name_limit(l.value), l.expected) << l.value;
}

TEST(LabelRuns, LastAddedNameOnTop) {
  LocationLabels location{1200,
                          {{"first", k_palette[0]}, {"a_rather_long_name_here", k_palette[1]}}};
  std::vector<font::TextRun> runs;
  label_runs(location, 18, {6, 7}, 0.5F, runs);
  ASSERT_EQ(runs.size(), 4U);
  EXPECT_EQ(runs[0].text, "a_rather_long_n");
  EXPECT_EQ(runs[1].text, "...\n");
  EXPECT_EQ(runs[1].colour[1], k_palette[1].green);  // the cut's dots take the name's colour
  EXPECT_EQ(runs[2].text, "first");
  EXPECT_EQ(runs[3].text, "\n");
  EXPECT_EQ(runs[3].colour, (font::Rgba{0, 0, 0, 1}));
  for (const font::TextRun& run : runs) {
    EXPECT_EQ(run.font, 0U);
    EXPECT_EQ(run.z, 0.5F);
    EXPECT_EQ(run.scale, (font::Scale{6, 7}));
  }
}

TEST(LabelGeometry, ScaleFollowsTheZoom) {
  const struct {
    float height;
    float zoom;
    font::Scale expected;
  } cases[] = {
      {1440, 9.112499F, {6, 7}},
      {1440, 9.112499F / 2, {12, 14}},  // zoomed in: twice as large in pixels
      {720, 9.112499F, {3, 3.5F}},
  };
  for (const auto& c : cases) {
    const font::Scale s = label_scale(c.height, c.zoom, 6, 7);
    EXPECT_NEAR(s.x, c.expected.x, 1e-4);
    EXPECT_NEAR(s.y, c.expected.y, 1e-4);
  }
}

TEST(LabelGeometry, AnchorAndBacking) {
  // The camera's centre maps to the window's centre, raised by the tile's label height.
  const font::Point up = label_anchor(0, 0, false, 0, 0, 1, 1920, 1080);
  EXPECT_FLOAT_EQ(up.x, 960.0F);
  EXPECT_FLOAT_EQ(up.y, (0.3154F - 1.0F) * 1080.0F * -0.5F);
  const font::Point down = label_anchor(0, 0, true, 0, 0, 1, 1920, 1080);
  EXPECT_LT(down.y, up.y);  // higher on screen
  const draw::LineSpreadInstance bar =
      label_backing({100, 200, 300, 220}, -0.05F, 1000, 500, 0.8F, k_palette[0]);
  // u = 10: 15 px either side, 10 px above and below, nudged up by half a pixel.
  EXPECT_FLOAT_EQ(bar.left_top[0], 2.0F * 85.0F / 1000.0F - 1.0F);
  EXPECT_FLOAT_EQ(bar.right_bottom[0], 2.0F * 315.0F / 1000.0F - 1.0F);
  EXPECT_FLOAT_EQ(bar.left_top[1], 1.0F - 2.0F * 189.5F / 500.0F);
  EXPECT_FLOAT_EQ(bar.right_bottom[1], 1.0F - 2.0F * 229.5F / 500.0F);
  EXPECT_EQ(bar.left_top[2], 0.8F);
  EXPECT_EQ(bar.color[3], 0.8F);
}

}  // namespace
}  // namespace tessarine::views::world::label_tests
