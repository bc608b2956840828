// The tile-token grammar and tile text forms.
#include <gtest/gtest.h>

#include <string>

#include "tessarine_compute/world/tile.hpp"

namespace tessarine::compute::world {
namespace {

// One token on a triangle of one orientation and what it makes: the kind's text form with the
// unknown flag and label, or the error.
struct TokenCase {
  std::string token;
  // Part of the input as much as the token is: "^" makes Launcher(North) on a point-up triangle
  // and is an error on a point-down one.
  bool point_down;
  std::string kind;  // empty when the token fails
  bool unknown;
  std::string label;  // empty for none
  // Empty when the token must parse. Otherwise the whole message is compared and `kind`, `unknown`
  // and `label` are not read.
  std::string error;
};

class TileTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TileTokens, ParseAsTheGrammarSays) {
  const TokenCase& c = GetParam();
  TriangleTile tile;
  // Set before the parse so that the last check can tell that parsing leaves the position alone.
  tile.pos = {3, -2};
  tile.point_down = c.point_down;
  const auto parsed = parse_tile_token(tile, c.token);
  // The expected error picks the branch; a failing case returns here, so nothing is asserted about
  // the tile's contents after a failed parse.
  if (!c.error.empty()) {
    ASSERT_FALSE(parsed.has_value()) << to_string(tile);
    EXPECT_EQ(parsed.error(), c.error);
    return;
  }
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(to_string(tile.variant), c.kind);
  EXPECT_EQ(tile.unknown, c.unknown);
  // The cast keeps a single char, so labels in the table have to be ASCII; a wider one is compared
  // as a code point in the test below.
  EXPECT_EQ(tile.label ? std::string(1, static_cast<char>(*tile.label)) : std::string(), c.label);
  EXPECT_EQ(tile.pos, (GridPos{3, -2}));
}

constexpr bool k_down = true;
constexpr bool k_up = false;

// The errors show how a token is taken apart: "qqq?" loses its "?" as the unknown flag and its
// last "q" as the label, which leaves `qq` as the unknown tile. In the same way "p0" is reported
// as `p`, while "p0a" is a switch labelled 'a'. For "kb" and "p0a" the letter goes into the
// variant and the tile's own label stays empty. An "x" after an arrow is a label only at the end;
// with another arrow behind it, it is an unexpected direction, reported even on a point-up tile,
// where the first arrow is invalid too.
INSTANTIATE_TEST_SUITE_P(
    Grammar, TileTokens,
    ::testing::Values(
        TokenCase{"n", k_down, "Normal", false, "", ""},
        TokenCase{"s", k_up, "Normal", false, "", ""},
        TokenCase{"?", k_down, "Normal", true, "", ""},
        TokenCase{"?a", k_down, "Normal", true, "a", ""},
        TokenCase{"n.", k_down, "Normal", false, ".", ""},
        TokenCase{"sA", k_down, "Normal", false, "A", ""},
        TokenCase{"s?", k_down, "Normal", true, "", ""},
        TokenCase{".?", k_down, "Absent", true, "", ""},
        TokenCase{".a", k_up, "Absent", false, "a", ""},
        TokenCase{"x", k_down, "Exit(true)", false, "", ""},
        TokenCase{"xa?", k_down, "Exit(true)", true, "a", ""},
        TokenCase{"x?a", k_down, "Exit(true)", true, "a", ""},
        TokenCase{"^", k_up, "Launcher(North)", false, "", ""},
        TokenCase{"\U0001F866", k_up, "Launcher(SouthEast)", false, "", ""},
        TokenCase{"\U0001F867b", k_up, "Launcher(SouthWest)", false, "b", ""},
        TokenCase{"^", k_down, "", false, "",
                  "Invalid variant Launcher(North) for point-down tile"},
        TokenCase{"\U0001F867", k_down, "", false, "",
                  "Invalid variant Launcher(SouthWest) for point-down tile"},
        TokenCase{"kb", k_down, "Usable(TileId { label: 'b' })", false, "", ""},
        TokenCase{"kb?", k_up, "Usable(TileId { label: 'b' })", true, "", ""},
        TokenCase{"k", k_down, "", false, "", "`k_` must have a label to be the key of"},
        TokenCase{"k?", k_down, "", false, "", "`k_` must have a label to be the key of"},
        TokenCase{"p0", k_down, "", false, "", "Unknown tile `p`"},
        TokenCase{"p0a", k_down, "Usable(PowerSwitch { label: 'a', initially_on: false })", false,
                  "", ""},
        TokenCase{"p1a", k_up, "Usable(PowerSwitch { label: 'a', initially_on: true })", false, "",
                  ""},
        TokenCase{"\u21E3\u21E2", k_up, "Usable(Direction([Down, Right]))", false, "", ""},
        TokenCase{"\u21E3\u21E2", k_down, "", false, "",
                  "Invalid initial direction `\u21E3` for point-down"},
        TokenCase{"\u21E1", k_up, "", false, "", "Invalid initial direction `\u21E1` for point-up"},
        TokenCase{"\u21E1\u21E0", k_down, "Usable(Direction([Up, Left]))", false, "", ""},
        TokenCase{"\u21E1x", k_down, "Usable(Direction([Up]))", false, "x", ""},
        TokenCase{"\u21E1\u21E2x", k_down, "Usable(Direction([Up, Right]))", false, "x", ""},
        TokenCase{"\u21E1x\u21E2", k_down, "", false, "",
                  "Unexpected direction `x` in \u21E1x\u21E2"},
        TokenCase{"\u21E1x\u21E2", k_up, "", false, "",
                  "Unexpected direction `x` in \u21E1x\u21E2"},
        TokenCase{"zz", k_down, "", false, "", "Unknown tile `z`"},
        TokenCase{"qqq?", k_down, "", false, "", "Unknown tile `qq`"}));

TEST(Tile, NonAsciiLabelAndTextForm) {
  TriangleTile tile;
  tile.pos = {-1, 1};
  tile.point_down = true;
  ASSERT_TRUE(parse_tile_token(tile, "x\u00E9").has_value());
  EXPECT_EQ(tile.label, U'\u00E9');
  EXPECT_EQ(to_string(tile),
            "TriangleTile { pos: (-1, 1), level_offset: (0, 0), point_down: true, variant: "
            "Exit(true), unknown: false, "
            "label: Some('\u00E9') }");
}

}  // namespace
}  // namespace tessarine::compute::world
