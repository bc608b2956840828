// The floor view's rules as tables: which stages are visible right of the code panel, tile
// depths, the floor cell per area and kind, the exit glow per area, launcher charges, the
// recorded queue-and-flush sequence of small stages (highlights, glows, decals, launchers and
// usable tiles), the deep's faces changing from tile to tile, lamps kept off neighbouring tiles,
// and the dark stage's shimmer. Test thread.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "tessarine_compute/world/codeable/robot.hpp"
#include "views/world/tile_rules.hpp"

namespace tessarine::views::world::floor_tests {
namespace {

namespace cw = compute::world;
namespace tk = compute::world::tile_kind;

// By default this is a known, plain tile. The tip is given by the caller and is not checked
// against the position.
cw::TriangleTile tile_at(int x, int y, bool point_down, cw::TileKind kind = tk::Normal{},
                         bool unknown = false) {
  cw::TriangleTile tile;
  tile.pos = {x, y};
  tile.point_down = point_down;
  tile.variant = std::move(kind);
  tile.unknown = unknown;
  return tile;
}

// The map is keyed by position, so a later tile at the same position replaces an earlier one. The
// default start lies outside the small stages built here, which keeps their tiles from being
// highlighted as the start.
cw::LevelStage stage_of(const std::vector<cw::TriangleTile>& tiles, cw::GridPos start = {99, 99}) {
  cw::LevelStage stage;
  auto map = std::make_shared<cw::TileMap>();
  for (const cw::TriangleTile& tile : tiles) (*map)[tile.pos] = tile;
  stage.tiles = map;
  stage.bot_initial.pos = start;
  return stage;
}

// Fixes the style values these tests rely on, so their expectations hold whatever the game's own
// style says. The other fields keep their defaults.
compute::style::Style test_style() {
  compute::style::Style style;
  style.deep_unknown_alpha = 0.4F;
  style.teleporter_mid_alpha = 0.5F;
  style.teleporter_phase_speed = 1.0F;
  return style;
}

// With these thresholds the tests expect decals wherever the rules permit them. With default
// thresholds the shallow cases of RecordedFlushOrder expect none, so a test picks one set or the
// other to take chance out of its result.
DecalThresholds every_decal() {
  return {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
}

// The switch has no default case, so a compiler that warns about unhandled enumerators points here
// when a sheet is added. The final return covers a value outside the enumeration.
const char* sheet_name(TileSheet sheet) {
  switch (sheet) {
    case TileSheet::Tiles:
      return "Tiles";
    case TileSheet::DeepTiles:
      return "DeepTiles";
    case TileSheet::Teleporter:
      return "Teleporter";
    case TileSheet::UsableIcons:
      return "UsableIcons";
    case TileSheet::UsableMarks:
      return "UsableMarks";
    case TileSheet::Decals:
      return "Decals";
    case TileSheet::DeepDecals:
      return "DeepDecals";
  }
  return "?";
}

// The plan written out: "Q Tiles 1,4" for a queued cell, "F Tiles" for a flush, "L 0.50" for a
// launcher handed over with its charge.
std::string record(const std::vector<StageStep>& steps) {
  std::string out;
  for (const StageStep& step : steps) {
    // The separator goes before a step unless the text is still empty, so there is none at either
    // end and plans can be joined to k_final_flushes with " | ".
    if (!out.empty()) out += " | ";
    switch (step.kind) {
      case StageStep::Kind::Queue:
        out += std::string("Q ") + sheet_name(step.sheet) + " " +
               std::to_string(step.instance.row) + "," + std::to_string(step.instance.col);
        break;
      case StageStep::Kind::Flush:
        out += std::string("F ") + sheet_name(step.sheet);
        break;
      case StageStep::Kind::Launcher: {
        // Two decimals hide float noise from the comparison. Sixteen bytes are ample for a charge
        // between 0 and 1, and snprintf cuts off anything longer.
        char charge[16];
        std::snprintf(charge, sizeof charge, "%.2f", step.charge);
        out += std::string("L ") + charge;
        break;
      }
    }
  }
  return out;
}

// The pointers in `order` do not own their tiles, so the stage that was planned has to outlive
// this value wherever `order` is read.
struct Planned {
  std::vector<StageStep> steps;
  std::vector<const cw::TriangleTile*> order;
};

// Runs plan_stage with a fixed level id and style, so that two calls with equal arguments can be
// compared step by step. Tests that need another level id fill in StageInputs themselves.
Planned plan(const cw::LevelStage& stage, LevelArea area, bool mark_start, bool decals,
             const DecalThresholds& thresholds = {}, const cw::Bot* robot = nullptr,
             double time = 0.0) {
  // StageInputs holds a pointer to the style; the static gives it one object that outlives the
  // call and is built once.
  static const compute::style::Style style = test_style();
  StageInputs in;
  in.stage = &stage;
  in.robot = robot;
  in.area = area;
  in.level_id = "9ea0";
  in.mark_start = mark_start;
  in.decals = decals;
  in.time = time;
  in.style = &style;
  in.thresholds = thresholds;
  Planned p;
  plan_stage(in, p.steps, p.order);
  return p;
}

// The flushes expected at the end of a stage plan, even when nothing was queued. Teleporter is not
// among them, because an exit's glow is flushed as soon as it is queued.
const std::string k_final_flushes =
    "F Tiles | F DeepTiles | F UsableIcons | F UsableMarks | F Decals | F DeepDecals";

TEST(TileVisibility, StagesNearTheViewAreDrawnAndOthersSkipped) {
  // 16:9 at zoom 1 centred on the origin, the panel over the left half: x from 0 to 16/9.
  const WorldRect rect = visible_world(1920, 1080, 0, 0, 1, 0.5F);
  // The panel edge is at pixel 960 of 1920, and 2 * 960 / 1920 - 1 = 0, which is the view's centre
  // whatever the aspect ratio.
  EXPECT_FLOAT_EQ(rect.left, 0.0F);
  EXPECT_FLOAT_EQ(rect.right, 1920.0F / 1080.0F);
  EXPECT_FLOAT_EQ(rect.bottom, -1.0F);
  EXPECT_FLOAT_EQ(rect.top, 1.0F);
  const float right = rect.right;
  // The cases bracket the margin from both sides without fixing its exact value: between 0.63 and
  // 0.64 sideways, and between 0.82 and 0.84 up and down, since the view ends at 1 and the bounds
  // at 1.82 and 1.84 differ.
  const struct {
    const char* name;
    cw::StageBounds bounds;
    bool visible;
  } cases[] = {
      {"inside", {{0.5F, -0.5F}, {1.0F, 0.5F}}, true},
      {"behind the code panel, beyond the margin", {{-3.0F, -0.5F}, {-0.64F, 0.5F}}, false},
      {"behind the code panel, within the margin", {{-3.0F, -0.5F}, {-0.63F, 0.5F}}, true},
      {"right of the window, beyond the margin", {{right + 0.64F, -0.5F}, {9.0F, 0.5F}}, false},
      {"right of the window, within the margin", {{right + 0.63F, -0.5F}, {9.0F, 0.5F}}, true},
      {"above, beyond the margin", {{0.5F, 1.84F}, {1.0F, 3.0F}}, false},
      {"above, within the margin", {{0.5F, 1.82F}, {1.0F, 3.0F}}, true},
      {"below, beyond the margin", {{0.5F, -3.0F}, {1.0F, -1.84F}}, false},
      {"below, within the margin", {{0.5F, -3.0F}, {1.0F, -1.82F}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(stage_visible(c.bounds, rect), c.visible) << c.name;
}

TEST(TileVisibility, ThePanelEdgeIsRoundedOnce) {
  // A panel fraction that is not exact in f32: the pixel edge is taken in double precision.
  const WorldRect rect = visible_world(1000, 1000, 2, 3, 4, 0.3F);
  const auto px = static_cast<float>(1000.0 * static_cast<double>(0.3F));
  // The window is square, so there is no aspect factor. The edge is near pixel 300, giving 2 + 4 *
  // (0.6 - 1) = 0.4; the other edges are the centre plus or minus the zoom, such as 3 + 4 = 7 for
  // the top.
  EXPECT_FLOAT_EQ(rect.left, 2.0F + 4.0F * (2.0F * px / 1000.0F - 1.0F));
  EXPECT_FLOAT_EQ(rect.right, 6.0F);
  EXPECT_FLOAT_EQ(rect.bottom, -1.0F);
  EXPECT_FLOAT_EQ(rect.top, 7.0F);
}

TEST(TileDepth, HigherRowsLieFurtherBackAndPointDownTilesAHairBehind) {
  // A row adds 0.83 * 0.001 / 23 to the depth and a point-down tip 0.0001 / 23, so the row step is
  // about eight times the tip's. A negative row comes forward by the same rule.
  const struct {
    int y;
    bool down;
    float tile_z;
    float expected;
  } cases[] = {
      {0, false, 21.0F / 23.0F, 21.0F / 23.0F},
      {0, true, 21.0F / 23.0F, 21.0F / 23.0F + 0.0001F / 23.0F},
      {1, false, 21.0F / 23.0F, (0.83F * (1.0F / 23.0F)) * 0.001F + 21.0F / 23.0F},
      {-2, false, 0.4695652F, (-1.66F * (1.0F / 23.0F)) * 0.001F + 0.4695652F},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(tile_depth(tile_at(0, c.y, c.down), c.tile_z), c.expected) << c.y;
  }
  // Rows have to win over tips: a point-up tile one row up still lies behind a point-down tile of
  // the row below. A tip offset larger than the row step would break this order.
  EXPECT_GT(tile_depth(tile_at(0, 1, false), k_world_tile_depth),
            tile_depth(tile_at(0, 0, true), k_world_tile_depth));
}

TEST(TileCell, CellPerAreaAndState) {
  // Apart from the deep's extra faces, the sheet row is 1 for point-up and 0 for point-down, and
  // the column gives the look. Unknown wins over highlighted: the shallow tile with both flags
  // gets column 0. Outside the deep the face is ignored, as the shallow tile with face 3 shows,
  // and the alpha argument applies only to the deep's unknown cell.
  const struct {
    LevelArea area;
    bool down;
    bool unknown;
    bool highlighted;
    std::uint8_t face;
    TileCell expected;
  } cases[] = {
      {LevelArea::Scaffold, false, false, false, 0, {TileSheet::Tiles, 1, 2, 1.0F}},
      {LevelArea::Scaffold, true, false, true, 0, {TileSheet::Tiles, 0, 1, 1.0F}},
      {LevelArea::Shallow, false, false, false, 0, {TileSheet::Tiles, 1, 4, 1.0F}},
      {LevelArea::Shallow, false, false, false, 3, {TileSheet::Tiles, 1, 4, 1.0F}},
      {LevelArea::Underground, false, false, true, 0, {TileSheet::Tiles, 1, 3, 1.0F}},
      {LevelArea::Shallow, true, true, true, 0, {TileSheet::Tiles, 0, 0, 1.0F}},
      {LevelArea::Deep, false, false, false, 0, {TileSheet::DeepTiles, 1, 0, 1.0F}},
      {LevelArea::Deep, true, false, true, 0, {TileSheet::DeepTiles, 0, 1, 1.0F}},
      {LevelArea::Deep, false, true, false, 0, {TileSheet::DeepTiles, 1, 2, 0.4F}},
      // The deep's other plain faces: rows 3 (point-down) and 4 (point-up); a highlighted or
      // unknown tile keeps its one cell whatever its face.
      {LevelArea::Deep, false, false, false, 1, {TileSheet::DeepTiles, 4, 0, 1.0F}},
      {LevelArea::Deep, true, false, false, 2, {TileSheet::DeepTiles, 3, 1, 1.0F}},
      {LevelArea::Deep, false, false, false, 3, {TileSheet::DeepTiles, 4, 2, 1.0F}},
      {LevelArea::Deep, true, false, true, 3, {TileSheet::DeepTiles, 0, 1, 1.0F}},
      {LevelArea::Deep, true, true, false, 2, {TileSheet::DeepTiles, 0, 2, 0.4F}},
  };
  // The deep's face 0 uses the common rows; a higher face n uses column n - 1 of its own row. Face
  // 2 pointing down is therefore 3,1 and face 3 pointing up is 4,2.
  for (const auto& c : cases) {
    EXPECT_EQ(tile_cell(c.area, c.down, c.unknown, c.highlighted, 0.4F, c.face), c.expected)
        << static_cast<int>(c.area) << " down " << c.down << " unknown " << c.unknown << " face "
        << static_cast<int>(c.face);
  }
}

TEST(ExitGlow, StrengthPerArea) {
  // The glow follows a sine of time, here at speed 1, so time 0 gives the middle strength and pi /
  // 2 the peak. The middle is 0.5, shifted by +0.1 in the scaffold and -0.1 in the deep, and the
  // peak adds 0.5: the deep reaches 0.9, while the scaffold's 1.1 is held at 1.
  const double peak = std::numbers::pi / 2.0;
  const struct {
    LevelArea area;
    double time;
    float expected;
  } cases[] = {
      {LevelArea::Shallow, 0.0, 0.5F},   {LevelArea::Underground, 0.0, 0.5F},
      {LevelArea::Scaffold, 0.0, 0.6F},  {LevelArea::Deep, 0.0, 0.4F},
      {LevelArea::Scaffold, peak, 1.0F},  // capped
      {LevelArea::Deep, peak, 0.9F},     {LevelArea::Shallow, peak, 1.0F},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(exit_glow_alpha(c.area, c.time, 0.5F, 1.0F), c.expected, 1e-6)
        << static_cast<int>(c.area) << " at " << c.time;
  }
}

TEST(LauncherCharge, ShownOnlyUnderTheRobotAndClamped) {
  const cw::GridPos here{2, 1};
  // Puts the robot on the launcher's own tile with only a confirmed charge; the first part of
  // LauncherCharge stays empty.
  const auto robot_with = [&](std::uint64_t charge) {
    cw::Bot bot;
    bot.tile_key = here;
    bot.launcher_charge = cw::LauncherCharge{std::nullopt, charge};
    return bot;
  };
  const cw::Bot half = robot_with(cw::LAUNCH_CHARGE / 2);
  const cw::Bot over = robot_with(cw::LAUNCH_CHARGE * 3);
  // The variants below are copies of the half-charged robot, so an expected 0 comes from the one
  // circumstance changed and not from a robot that had nothing to show.
  cw::Bot elsewhere = half;
  elsewhere.tile_key = {0, 0};
  cw::Bot launched = half;  // a launch leaves out the confirmed charge
  launched.moves = cw::MoveChain{};
  launched.moves->reason = cw::MoveReason::Launched;
  launched.moves->moved = 500.0;  // still inside the lead-in: nothing yet
  cw::Bot no_charge = half;
  no_charge.launcher_charge.reset();
  const struct {
    const char* name;
    const cw::Bot* robot;
    float expected;
  } cases[] = {
      {"no robot", nullptr, 0.0F},     {"robot elsewhere", &elsewhere, 0.0F},
      {"no charge", &no_charge, 0.0F}, {"half charged", &half, 0.5F},
      {"overcharged", &over, 1.0F},    {"being launched", &launched, 0.0F},
  };
  for (const auto& c : cases) {
    // The tolerance leaves room for the integer halving of LAUNCH_CHARGE, which may drop a
    // remainder.
    EXPECT_NEAR(launcher_charge_shown(c.robot, here), c.expected, 1e-3) << c.name;
  }
}

TEST(StagePlan, TileKindsAndHighlights) {
  // The deep appears only as a start tile, because its highlighted cell does not depend on the
  // face picked for the tile. An absent tile queues nothing, but once unknown it is drawn like any
  // other unknown tile.
  const struct {
    const char* name;
    cw::TriangleTile tile;
    bool is_start;
    bool mark_start;
    LevelArea area;
    std::string expected;
  } cases[] = {
      {"plain", tile_at(0, 0, false), false, true, LevelArea::Shallow, "Q Tiles 1,4"},
      {"start, marked", tile_at(0, 0, false), true, true, LevelArea::Shallow, "Q Tiles 1,3"},
      {"start, not marked", tile_at(0, 0, false), true, false, LevelArea::Shallow, "Q Tiles 1,4"},
      {"absent", tile_at(0, 0, true, tk::Absent{}), false, true, LevelArea::Shallow, ""},
      {"unknown absent", tile_at(0, 0, true, tk::Absent{}, true), false, true, LevelArea::Shallow,
       "Q Tiles 0,0"},
      {"deep start", tile_at(0, 0, true), true, true, LevelArea::Deep, "Q DeepTiles 0,1"},
      {"scaffold plain", tile_at(0, 0, true), false, true, LevelArea::Scaffold, "Q Tiles 0,2"},
  };
  for (const auto& c : cases) {
    // A start at 9,9 is on no tile of this one-tile stage, so the highlight can come only from
    // `is_start` together with `mark_start`.
    const cw::LevelStage stage = stage_of({c.tile}, c.is_start ? c.tile.pos : cw::GridPos{9, 9});
    const std::string steps = record(plan(stage, c.area, c.mark_start, false).steps);
    // An empty expectation means no step before the final flushes; joining it with the separator
    // would leave a stray " | " in front.
    const std::string expected =
        c.expected.empty() ? k_final_flushes : c.expected + " | " + k_final_flushes;
    EXPECT_EQ(steps, expected) << c.name;
  }
}

TEST(StagePlan, ExitsGlowWhenOpenAndAreFlushedAroundTheGlow) {
  cw::TriangleTile open_exit = tile_at(0, 0, true, tk::Exit{true});
  // A copy of the open exit that differs only by its label, so the missing glow in the second case
  // comes from the switch and not from the tile kind.
  cw::TriangleTile closed_exit = open_exit;
  closed_exit.label = U'a';
  cw::LevelStage closed = stage_of({closed_exit});
  auto labels = std::make_shared<std::map<char32_t, cw::GridPos>>();
  (*labels)[U'a'] = closed_exit.pos;
  closed.label_tiles = labels;
  // The exit is closed through its label: the tile carries it, the label map leads to the tile's
  // position, and the toggle names it.
  closed.power_toggles = {U'a'};
  const struct {
    const char* name;
    cw::LevelStage stage;
    std::string expected;
  } cases[] = {
      {"open exit", stage_of({open_exit}),
       "Q Tiles 0,3 | F Tiles | F DeepTiles | Q Teleporter 1,0 | F Teleporter | " +
           k_final_flushes},
      {"switched closed", closed, "Q Tiles 0,3 | " + k_final_flushes},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(record(plan(c.stage, LevelArea::Shallow, true, true, every_decal()).steps),
              c.expected)
        << c.name;
  }
}

TEST(StagePlan, DecalsOnlyOnPlainAndUsableTiles) {
  const cw::TriangleTile usable = tile_at(0, 0, false, tk::Usable{cw::usable::TileId{U'a'}});
  const struct {
    const char* name;
    cw::TriangleTile tile;
    bool is_start;
    bool expect_decals;
  } cases[] = {
      {"plain", tile_at(0, 0, false), false, true},
      {"usable", usable, false, true},
      {"highlighted start", tile_at(0, 0, false), true, false},
      {"unknown", tile_at(0, 0, false, tk::Normal{}, true), false, false},
      {"launcher", tile_at(0, 0, false, tk::Launcher{}), false, false},
      {"exit", tile_at(0, 0, false, tk::Exit{true}), false, false},
  };
  for (const auto& c : cases) {
    const cw::LevelStage stage = stage_of({c.tile}, c.is_start ? c.tile.pos : cw::GridPos{9, 9});
    // Thresholds of 1 take chance out of the test, so a count of zero means that the rule refused
    // the tile. The answer has to be the same in the four areas, although their decals differ.
    for (const LevelArea area :
         {LevelArea::Scaffold, LevelArea::Shallow, LevelArea::Underground, LevelArea::Deep}) {
      std::size_t decals = 0;
      for (const StageStep& step : plan(stage, area, true, true, every_decal()).steps) {
        // Both sheets are counted because the deep has a decal sheet of its own; counting Decals
        // alone would miss it.
        if (step.kind == StageStep::Kind::Queue &&
            (step.sheet == TileSheet::Decals || step.sheet == TileSheet::DeepDecals)) {
          ++decals;
        }
      }
      EXPECT_EQ(decals > 0, c.expect_decals) << c.name << " in area " << static_cast<int>(area);
    }
    // Without decals asked for (the information panel), none at all.
    for (const StageStep& step :
         plan(stage, LevelArea::Shallow, false, false, every_decal()).steps) {
      EXPECT_FALSE(step.kind == StageStep::Kind::Queue && step.sheet == TileSheet::Decals)
          << c.name;
    }
  }
}

TEST(StagePlan, RecordedFlushOrder) {
  const cw::TriangleTile usable = tile_at(1, 0, true, tk::Usable{cw::usable::TileId{U'a'}});
  const struct {
    const char* name;
    std::vector<cw::TriangleTile> tiles;
    LevelArea area;
    std::string expected;
  } cases[] = {
      // A scaffold point-up tile always gets scenery, which is flushed before the next tile.
      {"scaffold scenery",
       {tile_at(0, 0, false)},
       LevelArea::Scaffold,
       "Q Tiles 1,2 | Q Decals 1,1 | Q Decals 1,0 | Q Decals 1,2 | F Tiles | F UsableIcons | "
       "F UsableMarks | F Decals | F DeepDecals | " +
           k_final_flushes},
      {"launcher flushes the tiles first",
       {tile_at(0, 0, false, tk::Launcher{})},
       LevelArea::Shallow,
       "F Tiles | L 0.00 | " + k_final_flushes},
      // Back row first: the row above is drawn before the row below it.
      {"rows back to front",
       {tile_at(0, 0, false), tile_at(0, 1, true)},
       LevelArea::Shallow,
       "Q Tiles 0,4 | Q Tiles 1,4 | " + k_final_flushes},
      {"usable tile picture, deep", {tile_at(0, 0, false), usable}, LevelArea::Deep, ""},
  };
  for (const auto& c : cases) {
    const cw::LevelStage stage = stage_of(c.tiles);
    // Decals are asked for in all the cases, but only the scaffold gets thresholds that let them
    // through. The other expectations can then be written without scenery.
    const DecalThresholds thresholds =
        c.area == LevelArea::Scaffold ? every_decal() : DecalThresholds{};
    const std::string steps = record(plan(stage, c.area, true, true, thresholds).steps);
    // An empty expectation marks the case whose exact cells are not spelled out: the deep's plain
    // tile may show one of several faces. It is checked only for a usable picture and the closing
    // flushes.
    if (c.expected.empty()) {
      // Usable pictures go onto the usable sheets before the final flushes.
      EXPECT_NE(steps.find("Q Usable"), std::string::npos) << steps;
      EXPECT_TRUE(steps.ends_with(k_final_flushes)) << steps;
    } else {
      EXPECT_EQ(steps, c.expected) << c.name;
    }
  }
}

// A field of plain tiles, `width` by `height`, pointing up and down in turn.
std::vector<cw::TriangleTile> field(int width, int height) {
  // The tip follows the parity of x + y, so neighbours in a row and tiles one above the other
  // point opposite ways: 0,0 is up, while 1,0 and 0,1 are down. Tests that sort tiles by tip
  // repeat this parity.
  std::vector<cw::TriangleTile> tiles;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) tiles.push_back(tile_at(x, y, (x + y) % 2 == 1));
  }
  return tiles;
}

// The deep's plain tiles show its several faces, picked per tile, so the same glowing seams are
// not stamped on tile after tile: every face of each tip turns up on a field of tiles, none
// covers half of them, most tiles differ from the next one of their tip along the row, and the
// choice is the same in every frame.
TEST(StagePlan, TheDeepsFacesChangeFromTileToTile) {
  const cw::LevelStage stage = stage_of(field(14, 6));
  const Planned first = plan(stage, LevelArea::Deep, false, false);
  std::map<cw::GridPos, std::pair<int, int>> cells;
  std::size_t tile = 0;
  for (const StageStep& step : first.steps) {
    // Decals are off and the tiles are plain, so one DeepTiles cell is queued per tile in drawing
    // order. The nth such step therefore belongs to the nth entry of `order`, which is what the
    // counter relies on.
    if (step.kind != StageStep::Kind::Queue || step.sheet != TileSheet::DeepTiles) continue;
    cells[first.order.at(tile++)->pos] = {step.instance.row, step.instance.col};
  }
  // Keys are positions, so a tile planned twice would shrink the map below 84 and fail here,
  // before the statistics are taken.
  ASSERT_EQ(cells.size(), 14U * 6U);
  for (const bool down : {false, true}) {
    SCOPED_TRACE(down ? "point-down" : "point-up");
    std::map<std::pair<int, int>, int> uses;
    int tiles = 0;
    int same_as_next = 0;
    int pairs = 0;
    for (const auto& [pos, cell] : cells) {
      if (((pos.x + pos.y) % 2 == 1) != down) continue;
      ++uses[cell];
      ++tiles;
      // The tile at x + 1 has the other tip, so the next one of the same tip is two columns on. A
      // row holds 7 tiles of a tip and gives 6 pairs, which makes 42 tiles and 36 pairs per tip
      // over the six rows.
      const auto next = cells.find({pos.x + 2, pos.y});
      if (next == cells.end()) continue;
      ++pairs;
      if (next->second == cell) ++same_as_next;
    }
    EXPECT_EQ(uses.size(), std::size_t{k_deep_faces});
    // Strictly less than half: of 42 tiles a face may cover 20 at most, and of 36 pairs no more
    // than 17 may match.
    for (const auto& [cell, count] : uses) {
      EXPECT_LT(count * 2, tiles) << "cell " << cell.first << "," << cell.second;
    }
    EXPECT_LT(same_as_next * 2, pairs);
  }
  // Planning the same stage again has to give the same text; a choice that depended on earlier
  // calls would make the floor flicker.
  EXPECT_EQ(record(plan(stage, LevelArea::Deep, false, false).steps), record(first.steps));
}

// The underground's lamp posts never stand on neighbouring tiles, nor across a corner from each
// other, even where every tile gets scenery; the field still has its lamps.
TEST(StagePlan, NoTwoLampsStandOnNeighbouringTiles) {
  // Several level ids are tried, since the scenery depends on the id and one lucky layout would
  // prove little. The inputs are filled in by hand because plan() fixes the id.
  for (const char* level : {"cc59", "9ea0", "4be7"}) {
    SCOPED_TRACE(level);
    static const compute::style::Style style = test_style();
    const cw::LevelStage stage = stage_of(field(14, 8));
    StageInputs in;
    in.stage = &stage;
    in.area = LevelArea::Underground;
    in.level_id = level;
    in.decals = true;
    in.style = &style;
    in.thresholds = every_decal();
    Planned p;
    plan_stage(in, p.steps, p.order);
    std::vector<cw::GridPos> lamps;
    std::size_t tile = 0;
    for (const StageStep& step : p.steps) {
      if (step.kind != StageStep::Kind::Queue) continue;
      // A floor cell opens a new tile and the decals queued after it belong to that tile, so the
      // current tile is at `tile - 1`. This holds because the field has only plain tiles, with one
      // Tiles cell each.
      if (step.sheet == TileSheet::Tiles) ++tile;
      if (step.sheet == TileSheet::Decals &&
          is_lamp(TileDecal{false, step.instance.row, step.instance.col})) {
        lamps.push_back(p.order.at(tile - 1)->pos);
      }
    }
    // Without this lower bound the distance check below would pass on a field with no lamps at
    // all.
    EXPECT_GE(lamps.size(), 4U);
    for (std::size_t i = 0; i < lamps.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        // Both distances have to be small for a clash: lamps at 3,2 and 5,3 are too close, while
        // 3,2 and 6,2 are far enough apart. Starting j below i compares a pair once and never a
        // lamp with itself.
        EXPECT_FALSE(std::abs(lamps[i].x - lamps[j].x) <= 2 &&
                     std::abs(lamps[i].y - lamps[j].y) <= 1)
            << "lamps at " << lamps[i].x << "," << lamps[i].y << " and " << lamps[j].x << ","
            << lamps[j].y;
      }
    }
  }
}

TEST(Shimmer, CoversEveryTileAndRepeatsPerLevelId) {
  // The stage includes an absent tile and an exit because the shimmer covers them too: four tiles
  // give four queued cells and one flush, hence the five steps expected below.
  const cw::LevelStage stage =
      stage_of({tile_at(0, 0, false), tile_at(1, 0, true, tk::Absent{}), tile_at(0, 1, true),
                tile_at(1, 1, false, tk::Exit{true})});
  const auto shimmer = [&](std::string_view id, LevelArea area, double time) {
    Planned p;
    plan_shimmer(stage, id, area, time, 0.4F, p.steps, p.order);
    return p.steps;
  };
  const std::vector<StageStep> first = shimmer("4c71", LevelArea::Shallow, 3.0);
  ASSERT_EQ(first.size(), 5U);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(first[i].kind, StageStep::Kind::Queue);
    EXPECT_EQ(first[i].sheet, TileSheet::Tiles);
    // Column 0 is the unknown cell of the Tiles sheet, so the shimmer does not give away a tile's
    // kind.
    EXPECT_EQ(first[i].instance.col, 0);
    EXPECT_GE(first[i].instance.alpha, 0.0F);
    EXPECT_LE(first[i].instance.alpha, 1.0F);
  }
  EXPECT_EQ(record({first.back()}), "F Tiles");
  const std::vector<StageStep> again = shimmer("4c71", LevelArea::Shallow, 3.0);
  const std::vector<StageStep> other = shimmer("cab9", LevelArea::Shallow, 3.0);
  bool differs = false;
  for (std::size_t i = 0; i < 4; ++i) {
    // Compared exactly, since the same id and time must give the same pulse. Another id need
    // differ on only one tile, because two patterns may agree on some of them.
    EXPECT_EQ(first[i].instance.alpha, again[i].instance.alpha) << i;
    differs = differs || first[i].instance.alpha != other[i].instance.alpha;
  }
  EXPECT_TRUE(differs) << "another level id pulses in another pattern";
  // The deep area's cells, scaled by the style's unknown alpha.
  const std::vector<StageStep> deep = shimmer("def4", LevelArea::Deep, 3.0);
  ASSERT_EQ(deep.size(), 5U);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(deep[i].sheet, TileSheet::DeepTiles);
    EXPECT_EQ(deep[i].instance.col, 2);
    // The pulse itself reaches at most 1, so after scaling by 0.4 the alpha cannot exceed 0.4.
    EXPECT_LE(deep[i].instance.alpha, 0.4F);
  }
  EXPECT_EQ(record({deep.back()}), "F DeepTiles");
}

TEST(Shimmer, PulsesOverTime) {
  const cw::LevelStage stage = stage_of({tile_at(0, 0, false)});
  std::vector<StageStep> a;
  std::vector<StageStep> b;
  // Shared by both calls because only the steps are compared; the order is never read.
  std::vector<const cw::TriangleTile*> order;
  plan_shimmer(stage, "9ea0", LevelArea::Shallow, 1.0, 0.4F, a, order);
  plan_shimmer(stage, "9ea0", LevelArea::Shallow, 2.5, 0.4F, b, order);
  // The flush comes last, so the first step is the stage's single tile and its alpha is the pulse
  // at that time.
  EXPECT_NE(a[0].instance.alpha, b[0].instance.alpha);
}

}  // namespace
}  // namespace tessarine::views::world::floor_tests
