// Stage rows, parity choice, design hashes, location numbers, exits, placement and the
// program-text checks.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tessarine_compute/world/level_stage.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::world {
namespace {

// The built-in stage and the text "  n \r\n" must both hash to this value, so a change to the
// normalising or to the hashing itself shows up here.
constexpr std::string_view k_default_hash =
    "d92bcf23f99dac3ea927cd39019f6dd4f3f84c925f6bd4af1f35fa96d38046c5";

// The reference points into the stage's shared tile map, so it stays good while a stage still
// holds that map.
const TriangleTile& tile_at(const LevelStage& stage, GridPos pos) {
  return stage.tiles->at(pos);
}

// A column's x is its index less half the widest row, rounded down: with four columns, index 0
// becomes -2. A tile points down when column + row + parity is even. In the third row "n . n" the
// two tiles have sums 2 + 0 and 2 + 2, so both point down, and the "." between them uses up a
// column without making a tile.
TEST(TileRows, PositionsCentreOnTheWidestRowAndMiddleRow) {
  const auto rows = parse_tile_rows("n n n n\nn\nn . n\nn", 0);
  ASSERT_TRUE(rows.has_value()) << rows.error().message;
  // Tiles are gathered in the order the parser returns them, so the comparison below also fixes
  // that order: row by row from the top, left to right.
  std::vector<std::pair<GridPos, bool>> placed;
  for (const TriangleTile& tile : rows->tiles) {
    placed.emplace_back(tile.pos, tile.point_down);
  }
  const std::vector<std::pair<GridPos, bool>> expected{
      {{-2, 1}, true},   {{-1, 1}, false},
      {{0, 1}, true},    {{1, 1}, false},  // four columns: x = -2 .. 1
      {{-2, 0}, false},                    // rows: y = 1, 0, -1, -2
      {{-2, -1}, true},  {{0, -1}, true},  // "." keeps its column
      {{-2, -2}, false},
  };
  EXPECT_EQ(placed, expected);
  // Without an "s" the row parser leaves the start empty; falling back to the last tile is done
  // later, when the stage is built.
  EXPECT_FALSE(rows->start.has_value());
}

// A row text and what the row parser makes of it with one parity: the start index or an error.
struct RowsCase {
  std::string text;
  int parity;
  // Index into the parsed tiles, empty when no token counts as a start.
  std::optional<std::size_t> start;
  std::size_t tiles;
  // Empty means the parse must succeed; otherwise the message must match exactly and the start and
  // tile count are not looked at.
  std::string error;
};

class TileRowsCases : public ::testing::TestWithParam<RowsCase> {};

TEST_P(TileRowsCases, StartTilesAndErrors) {
  const RowsCase& c = GetParam();
  const auto rows = parse_tile_rows(c.text, c.parity);
  if (!c.error.empty()) {
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error().message, c.error);
    // There is no value to read after a failed parse, so the checks below must not run.
    return;
  }
  ASSERT_TRUE(rows.has_value()) << rows.error().message;
  EXPECT_EQ(rows->start, c.start);
  EXPECT_EQ(rows->tiles.size(), c.tiles);
}

// In "n s" the start sits in column 1 of row 0. Parity 1 gives 1 + 0 + 1 = 2, even, so it points
// down and is accepted; parity 0 gives 1, so it points up and is an error. Rows of nothing but "."
// pass here with no tiles, and the stage parser is the one that rejects them.
INSTANTIATE_TEST_SUITE_P(
    Rows, TileRowsCases,
    ::testing::Values(RowsCase{"", 0, std::nullopt, 0, "Empty Level"},
                      RowsCase{"# only a comment\r\n  \t\n\n", 0, std::nullopt, 0, "Empty Level"},
                      RowsCase{"n s\r\n# s s\ns n", 1, 1, 4, ""},  // comment lines are no rows
                      RowsCase{"n s", 0, std::nullopt, 0, "Start tile must be point-down"},
                      RowsCase{"s n s", 0, 0, 3, ""},               // a later "s" is a plain tile
                      RowsCase{"sA s? n", 1, std::nullopt, 3, ""},  // labelled or unknown: no start
                      RowsCase{". . .", 0, std::nullopt, 0, ""},
                      RowsCase{"n\tq", 0, std::nullopt, 0, "Unknown tile `q`"}));

// Exits take their first state from the switch with the same label, wherever that switch stands in
// the text: the first "xa" comes before "p0a" and is closed all the same. An exit without a label,
// or with a label no switch has, such as "xc", starts open.
TEST(TileRows, OffSwitchesCloseTheirExits) {
  const auto rows = parse_tile_rows("xa x p0a xb\nxa p1b xc", 0);
  ASSERT_TRUE(rows.has_value()) << rows.error().message;
  std::vector<std::string> kinds;
  for (const TriangleTile& tile : rows->tiles) {
    kinds.push_back(to_string(tile.variant));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{
                       "Exit(false)", "Exit(true)",
                       "Usable(PowerSwitch { label: 'a', initially_on: false })", "Exit(true)",
                       "Exit(false)", "Usable(PowerSwitch { label: 'b', initially_on: true })",
                       "Exit(true)"}));
}

// Building the stage in code and parsing a lone "n" must give the same tiles, hash and robot
// start. The run state, meaning the outcome, location numbers, used directions and flipped
// switches, begins empty.
TEST(LevelStage, DefaultStageIsTheStageOfN) {
  const LevelStage stage = LevelStage::default_stage();
  ASSERT_EQ(stage.tiles->size(), 1U);
  const TriangleTile& tile = tile_at(stage, {0, 0});
  EXPECT_TRUE(tile.point_down);
  EXPECT_EQ(to_string(tile.variant), "Normal");
  EXPECT_FALSE(tile.label.has_value());
  EXPECT_FALSE(tile.unknown);
  EXPECT_EQ(tile.level_offset, (Vec2{0.0F, 0.0F}));
  EXPECT_TRUE(stage.label_tiles->empty());
  EXPECT_EQ(stage.bot_initial, (BotStart{{0, 0}, Facing::North}));
  EXPECT_EQ(*stage.design_hash, k_default_hash);
  EXPECT_FALSE(stage.outcome.has_value());
  EXPECT_EQ(stage.tile_ids.size(), 0U);
  EXPECT_TRUE(stage.used_directions.empty());
  EXPECT_TRUE(stage.power_toggles.empty());

  const LevelStage from_text = stage_from_text("  n \r\n");
  // Compares the tiles themselves, since the two stages were built apart and hold separate maps.
  EXPECT_EQ(*from_text.tiles, *stage.tiles);
  EXPECT_EQ(*from_text.design_hash, k_default_hash);
  EXPECT_EQ(from_text.bot_initial, stage.bot_initial);
}

// Two stage texts and whether they normalise (and so hash) alike.
struct NormaliseCase {
  std::string a;
  std::string b;
  bool same;
};

class Normalisation : public ::testing::TestWithParam<NormaliseCase> {};

// Text and hash are compared separately, so a pair expected to differ must differ in both, and a
// pair expected to match must match in both.
TEST_P(Normalisation, HashesFollowTheNormalisedText) {
  const NormaliseCase& c = GetParam();
  EXPECT_EQ(normalise_stage_text(c.a) == normalise_stage_text(c.b), c.same);
  EXPECT_EQ(*stage_from_text(c.a).design_hash == *stage_from_text(c.b).design_hash, c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Normalisation,
    ::testing::Values(NormaliseCase{"n  n \r\nn n", "n n\nn n", true},
                      NormaliseCase{"   n    n   \n   n n   ", "n n\nn n", true},
                      NormaliseCase{"\n\n n n\n\n", "n n", true},
                      NormaliseCase{"n\tn", "n n", false},                   // tabs stay
                      NormaliseCase{"n n\n# note\nn n", "n n\nn n", false},  // comments are hashed
                      NormaliseCase{"n n\n\nn n", "n n\nn n", false}));  // so are inner blank lines

// Spaces at the ends of a line are stripped, including Unicode ones such as the no-break and
// ideographic space, while a run of spaces inside a line shrinks to one.
TEST(LevelStage, NormalisedLineLayout) {
  EXPECT_EQ(normalise_stage_text("a  b \r\nc"), "a b\nc");
  EXPECT_EQ(normalise_stage_text("\u00A0 x  \n  n \u3000"), "x\nn");
}

// There is no "s", so the robot starts on the last tile of the last row. That is column 1 of row
// 3, whose sum of 4 makes it point down under parity 0.
TEST(LevelStage, ParityZeroKeptWhenItLeavesNoTileIsolated) {
  const LevelStage stage = stage_from_text("x n\nn n\nn n n\n. n");
  const TriangleTile& exit = tile_at(stage, {-1, 1});
  EXPECT_TRUE(exit.point_down);
  EXPECT_EQ(to_string(exit.variant), "Exit(true)");
  EXPECT_EQ(stage.bot_initial, (BotStart{{0, -2}, Facing::North}));
  EXPECT_TRUE(tile_at(stage, {0, -2}).point_down);
}

// A layout and the orientation its parse keeps: whether the top-left token points down.
struct ParityCase {
  std::string text;
  GridPos top_left;
  bool top_left_down;
  BotStart robot;
};

// In "n n\nn" parity 0 points the top-left tile down and the one below it up, so they meet only at
// a corner and the lower tile is cut off. Parity 1 turns both round and they share an edge, so it
// wins. An "s" must point down, but a fallback start need not: in "n n" the robot stands on column
// 1, which points up.
TEST(LevelStage, ParityChoice) {
  const ParityCase cases[] = {
      {"n s", {-1, 0}, false, {{0, 0}, Facing::North}},         // "s" would point up under parity 0
      {"n n", {-1, 0}, true, {{0, 0}, Facing::North}},          // a tie keeps parity 0
      {"n n\nn", {-1, 0}, false, {{-1, -1}, Facing::North}},    // parity 1 joins the lower tile
      {"n n\nn .", {-1, 0}, false, {{-1, -1}, Facing::North}},  // no "s": last tile of the last row
      // Parity 1 would join every tile but puts the launcher on a point-down place.
      {"n n\n^", {-1, 0}, true, {{-1, -1}, Facing::North}},
  };
  for (const ParityCase& c : cases) {
    const LevelStage stage = stage_from_text(c.text);
    EXPECT_EQ(tile_at(stage, c.top_left).point_down, c.top_left_down) << c.text;
    EXPECT_EQ(stage.bot_initial, c.robot) << c.text;
  }
}

// A stage text that does not parse and its error. Only a text without rows is an empty level,
// which a level document passes over.
struct StageErrorCase {
  std::string text;
  ReadErrorKind kind;
  std::string error;
};

// The kind is checked as well as the message, because callers tell an empty level from bad content
// by it. The rows of "." parse without error and fail afterwards for having no tiles.
TEST(LevelStage, Errors) {
  const StageErrorCase cases[] = {
      {" \r\n ", ReadErrorKind::EmptyLevel, "Empty Level"},
      {"zz", ReadErrorKind::Content, "Unknown tile `z`"},
      // Both parities fail: parity 0 reports.
      {"\u21E3\nn \u21E1", ReadErrorKind::Content,
       "Invalid initial direction `\u21E3` for point-down"},
      {". .\n.", ReadErrorKind::Content, "Stage has no tiles: every token of its rows is \".\""},
  };
  for (const StageErrorCase& c : cases) {
    const auto stage = LevelStage::parse(c.text);
    ASSERT_FALSE(stage.has_value()) << c.text;
    EXPECT_EQ(stage.error().message, c.error);
    EXPECT_EQ(stage.error().kind, c.kind) << c.text;
  }
}

// Label a appears three times, and the last one in reading order, at (0, -1), wins. Looking up a
// label that no tile has gives an empty result.
TEST(LevelStage, LabelsPointAtTheLastTileWithTheLabel) {
  const LevelStage stage = stage_from_text("na nb\nka na");
  EXPECT_EQ(stage.label_tiles->at(U'a'), (GridPos{0, -1}));
  EXPECT_EQ(stage.tile_by_label(U'b')->pos, (GridPos{0, 0}));
  EXPECT_FALSE(stage.tile_by_label(U'z').has_value());
  EXPECT_EQ(to_string(tile_at(stage, {-1, -1}).variant), "Usable(TileId { label: 'a' })");
}

// Numbers are handed out on the first request for a position, through a const stage, and the
// position needs no tile: this asks for 121 positions on a stage of six tiles.
TEST(LevelStage, LocationNumbersAreStableUniqueAndInRange) {
  seed_location_numbers(42);
  const LevelStage stage = stage_from_text("n n n\nn n n");
  std::set<std::uint32_t> numbers;
  for (std::int32_t x = -5; x <= 5; ++x) {
    for (std::int32_t y = -5; y <= 5; ++y) {
      const auto number = stage.location_id(x, y);
      ASSERT_TRUE(number.has_value());
      EXPECT_GE(*number, k_first_location_number);
      EXPECT_LE(*number, k_last_location_number);
      // The insert fails on a number already in the set, which is how two positions sharing one
      // would be noticed.
      EXPECT_TRUE(numbers.insert(*number).second);
      EXPECT_EQ(stage.location_id(x, y), number);  // repeats within a run
    }
  }
  const std::uint32_t origin = *stage.location_id(0, 0);
  EXPECT_EQ(stage.tile_ids.position_of(origin), (GridPos{0, 0}));

  const LevelStage copy = stage;  // a copy keeps the numbers handed out
  EXPECT_EQ(copy.location_id(0, 0), origin);
  const LevelStage fresh = stage.fresh_copy();  // a new run starts over
  EXPECT_EQ(fresh.tile_ids.size(), 0U);
  EXPECT_FALSE(fresh.tile_id_position(origin).has_value());
  // This compares the pointers, so the fresh copy must share the tile map and not duplicate it.
  EXPECT_EQ(fresh.tiles, stage.tiles);
  EXPECT_EQ(fresh.design_hash, stage.design_hash);

  // The same seed replays the same numbers.
  seed_location_numbers(7);
  // The seed is set again before each stage and both ask for the same position first, so the two
  // draws start from the same state.
  const LevelStage first = stage_from_text("n");
  const auto a = *first.location_id(3, 4);
  seed_location_numbers(7);
  const LevelStage second = stage_from_text("n");
  EXPECT_EQ(*second.location_id(3, 4), a);
}

// Uses up the whole range of 9000 on positions (0, 100) to (8999, 100). The next new position must
// get an error and not a number already in use.
TEST(LevelStage, LocationNumbersRunOutWithAnError) {
  seed_location_numbers(1);
  const LevelStage stage = LevelStage::default_stage();
  for (std::size_t index = 0; index < k_location_number_count; ++index) {
    ASSERT_TRUE(stage.location_id(static_cast<std::int32_t>(index), 100).has_value()) << index;
  }
  EXPECT_EQ(stage.tile_ids.size(), k_location_number_count);
  const auto exhausted = stage.location_id(-1, -1);
  ASSERT_FALSE(exhausted.has_value());
  EXPECT_EQ(exhausted.error(), "No location number left for (-1, -1): all 9000 are in use");
  EXPECT_TRUE(stage.location_id(0, 100).has_value());  // positions with numbers keep them
}

// Asking for a location number changes the number table behind a const stage, so copying the stage
// must be safe while another thread asks. The reader takes whole copies and checks that both
// directions of the table agree, which a copy taken halfway through an insertion could break.
TEST(LevelStage, NumbersHandedOutWhileAnotherThreadReads) {
  const auto stage = std::make_shared<const LevelStage>(LevelStage::default_stage());
  std::atomic<bool> done = false;
  std::thread reader([&] {
    while (!done.load()) {
      const LevelStage copy = *stage;  // the render side copies the state it draws
      for (std::uint32_t number = k_first_location_number; number < k_first_location_number + 50;
           ++number) {
        if (const auto pos = copy.tile_ids.position_of(number)) {
          EXPECT_EQ(copy.tile_ids.number_at(*pos), number);
        }
      }
    }
  });
  for (std::int32_t x = 0; x < 2000; ++x) {
    ASSERT_TRUE(stage->location_id(x, 0).has_value());
  }
  // Must be set before the join, as the reader loops until it sees this and the join would
  // otherwise wait for ever.
  done = true;
  reader.join();
  EXPECT_EQ(stage->tile_ids.size(), 2000U);
}

// A number leads back to a point and an orientation even where the stage has no tile, as at (3,
// -2).
TEST(LevelStage, TileIdPositions) {
  LevelStage stage = stage_from_text("n n\nn n");  // parity 0: (-1, 0) points down
  const std::uint32_t inside = *stage.location_id(0, 0);
  const std::uint32_t outside = *stage.location_id(3, -2);
  const auto at_inside = stage.tile_id_position(inside);
  ASSERT_TRUE(at_inside.has_value());
  EXPECT_EQ(at_inside->point, (Vec2{0.0F, 0.0F}));
  EXPECT_EQ(at_inside->point_down, tile_at(stage, {0, 0}).point_down);
  const auto at_outside = stage.tile_id_position(outside);
  ASSERT_TRUE(at_outside.has_value());
  EXPECT_EQ(at_outside->point, (Vec2{3 * k_tile_width, -2 * k_tile_height}));
  // Orientation alternates with each step across or down, so it follows from any known tile. From
  // (-1, 0) to (3, -2) is 4 + 2 = 6 steps, an even count, so the place points the same way as that
  // tile: down.
  EXPECT_EQ(at_outside->point_down,
            tile_at(stage, {-1, 0}).point_down != ((3 + 1 + 2 + 0) % 2 == 1));
  EXPECT_FALSE(stage.tile_id_position(1).has_value());
}

// The six tokens lie at x = -3 to 2. The toggle set holds the labels of switches flipped since the
// start, not of those that are on: flipping a opens its exit, while flipping b, which began on,
// closes its exit.
TEST(LevelStage, IsPowered) {
  LevelStage stage = stage_from_text("p0a xa x n p1b xb");
  struct Case {
    std::set<char32_t> toggles;
    GridPos pos;
    bool powered;
  };
  const Case cases[] = {
      {{}, {-2, 0}, false},                                // labelled by an off switch: closed
      {{U'a'}, {-2, 0}, true},                             // until that switch is flipped
      {{}, {-1, 0}, true},                                 // an unlabelled exit is always open
      {{U'a', U'b'}, {-1, 0}, true}, {{}, {2, 0}, true},   // labelled by an on switch: open
      {{U'b'}, {2, 0}, false},       {{}, {0, 0}, false},  // not an exit
      {{}, {-3, 0}, false},                                // a switch is no exit
      {{}, {9, 9}, false},                                 // no tile
  };
  for (const Case& c : cases) {
    // The whole set is replaced for each case, so no flip carries over to the next.
    stage.power_toggles = c.toggles;
    EXPECT_EQ(stage.is_powered(c.pos.x, c.pos.y), c.powered) << c.pos.x << "," << c.pos.y;
  }
}

// A triangle is two column widths wide, since neighbouring columns overlap by half. The tile at
// (0, 0) spans -1 to 1 widths across and 0 to 1 heights up; columns -1 to 1 and rows 0 and -1
// therefore span -2 to 2 widths and -1 to 1 heights.
TEST(LevelStage, Bounds) {
  EXPECT_EQ(stage_bounds(LevelStage::default_stage()),
            (StageBounds{{-k_tile_width, 0.0F}, {k_tile_width, k_tile_height}}));
  const LevelStage wide = stage_from_text("n n n\nn n n");
  EXPECT_EQ(stage_bounds(wide),
            (StageBounds{{-2 * k_tile_width, -k_tile_height}, {2 * k_tile_width, k_tile_height}}));
  LevelStage empty = LevelStage::default_stage();
  // The map is shared and const, so it is swapped for an empty one and not cleared in place.
  empty.tiles = std::make_shared<const TileMap>();
  EXPECT_EQ(stage_bounds(empty), StageBounds{});
  // A stage without tiles still hands out a number, but that number leads to no position.
  EXPECT_FALSE(empty.tile_id_position(*empty.location_id(0, 0)).has_value());
}

// A program and whether it meets each requirement flag and holds a comparison.
struct SyntaxCase {
  std::vector<std::string> lines;
  bool loop_met;    // flag false
  bool branch_met;  // flag true
  bool comparison;
};

class SyntaxRequirements : public ::testing::TestWithParam<SyntaxCase> {};

// The three answers are independent: a program can hold a comparison and still miss the branch
// requirement, as "if a > 1 and b" without an else does.
TEST_P(SyntaxRequirements, Checks) {
  const SyntaxCase& c = GetParam();
  EXPECT_EQ(syntax_requirement_met(false, c.lines), c.loop_met);
  EXPECT_EQ(syntax_requirement_met(true, c.lines), c.branch_met);
  EXPECT_EQ(lines_contain_comparison(c.lines), c.comparison);
}

// The loop requirement needs "loop" alone on its line, apart from spaces around it. In these
// programs the branch requirement is met by an else together with a comparison, or by a while
// together with the whole word "and" or "or", so "andb" does not count. Only the signs < and >
// appear as comparisons here; "is" is not one. The check reads plain text, so the "# x > 3" in a
// comment line is enough to turn both answers true.
INSTANTIATE_TEST_SUITE_P(
    Programs, SyntaxRequirements,
    ::testing::Values(
        SyntaxCase{{}, false, false, false},
        SyntaxCase{{"  loop  ", "    robo_forward()"}, true, false, false},
        SyntaxCase{{"loop robo_forward()"}, false, false, false},
        SyntaxCase{{"if a > 1 and b", "    robo_left()"}, false, false, true},
        SyntaxCase{{"if robo_scan() is 2", "  robo_left()", "else", "  robo_forward()"},
                   false,
                   false,
                   false},
        SyntaxCase{{"if robo_scan() is 2", "  robo_left()", "else", "  robo_forward()", "# x > 3"},
                   false,
                   true,
                   true},
        SyntaxCase{{"while a or b", "  robo_left()"}, false, true, false},
        SyntaxCase{{"while not a", "  robo_left()", "x = a and b"}, false, true, false},
        SyntaxCase{{"\telse if x < y"}, false, true, true},
        SyntaxCase{{"while x", "y = a andb"}, false, false, false}));

}  // namespace
}  // namespace tessarine::compute::world
