// The frame choosers as tables, without a GPU: the robot's walk, scan, teleport, launch and
// fall; the probe's turning views and hover; every row of the call tables; the launcher's
// charge, fade and burst steps with its state machine; the usable tile pads. Test thread.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

#include "tessarine_compute/robo_api.hpp"
#include "views/depth_layers.hpp"
#include "views/world/launcher_sprites.hpp"
#include "views/world/sprite_frames.hpp"

namespace tessarine::views::world {
namespace {

using cw::Facing;
using cw::GridPos;

// The style document's values of the numbers these rules read; the nudges are left at zero
// where a case does not look at them.
compute::style::Style game_style() {
  // The nudges and sizes here are style units, not world units. The expectations below scale them,
  // by 0.0019 for the robot and probe bodies and by 0.0025 for call animations, so a changed
  // number here also changes written-out results such as 260 x 0.0019.
  compute::style::Style s;
  // Frames a second for the walk. The walk and fall cases have their columns worked out from 36,
  // so another rate breaks those tables.
  s.robo_fps = 36;
  s.launch_max_scale = 1.4F;
  s.robo_walk_n_nudge_x = 0;
  s.robo_walk_n_nudge_y = -10;
  s.robo_walk_ne_nudge_x = 0;
  s.robo_walk_ne_nudge_y = 10;
  s.robo_walk_se_nudge_x = 0;
  s.robo_walk_se_nudge_y = 10;
  s.robo_walk_s_nudge_x = 0;
  s.robo_walk_s_nudge_y = 0;
  s.robo_walk_sw_nudge_x = 0;
  s.robo_walk_sw_nudge_y = 10;
  s.robo_walk_nw_nudge_x = 0;
  s.robo_walk_nw_nudge_y = 10;
  s.robo_shadow_n_nudge_x = 0;
  s.robo_shadow_n_nudge_y = -49;
  s.robo_shadow_ne_nudge_x = 0;
  s.robo_shadow_ne_nudge_y = -34;
  s.robo_shadow_se_nudge_x = -5;
  s.robo_shadow_se_nudge_y = -39;
  s.robo_shadow_s_nudge_x = 0;
  s.robo_shadow_s_nudge_y = -34;
  s.robo_shadow_sw_nudge_x = 7;
  s.robo_shadow_sw_nudge_y = -34;
  s.robo_shadow_nw_nudge_x = 0;
  s.robo_shadow_nw_nudge_y = -34;
  s.probe_height = 260;
  s.probe_scale = 0.8F;
  s.probe_bob_y_size = 15;
  s.probe_bob_y_freq = 2;
  s.probe_bob_x_size = 2;
  s.probe_bob_x_freq = 3;
  s.use_point_down_nudge_y = -5;
  s.use_point_up_nudge_y = 0;
  s.scan_n_nudge_y = -3;
  s.scan_ne_nudge_y = -6;
  s.scan_se_nudge_y = -4;
  s.scan_s_nudge_y = -6;
  s.scan_sw_nudge_y = -4;
  s.scan_nw_nudge_y = -6;
  s.launch_sw_nudge_x = 125;
  s.launch_sw_nudge_y = -91;
  s.launch_charge_se_nudge_y = 13;
  s.launch_n_nudge_y = -27;
  s.launch_animation_units = 400;
  return s;
}

constexpr cw::Vec2 k_offset{10.0F, 20.0F};

// A stage of normal tiles around the origin at offset k_offset, with the exits given.
cw::SharedStage stage_with(std::initializer_list<std::pair<GridPos, cw::TileKind>> special = {}) {
  // The grid covers x from -3 to 3 and y from -2 to 2. The neighbours of (0, 0) and (1, 1) that
  // the call tables name lie inside it.
  auto tiles = std::make_shared<cw::TileMap>();
  for (int x = -3; x <= 3; ++x) {
    for (int y = -2; y <= 2; ++y) {
      cw::TriangleTile tile;
      tile.pos = {x, y};
      tile.level_offset = k_offset;
      // An even coordinate sum points down: (0, 0) and (1, 1) do, (1, 0) does not. The test also
      // holds for negative sums, because a remainder of -1 is still not 0.
      tile.point_down = (x + y) % 2 == 0;
      (*tiles)[tile.pos] = tile;
    }
  }
  // Sets just the kind, so the position, offset and point direction from the loop stay. A position
  // outside the grid would have none of those set.
  for (const auto& [pos, kind] : special) (*tiles)[pos].variant = kind;
  auto stage = std::make_shared<cw::LevelStage>();
  stage->tiles = tiles;
  // No labels by default, so no switch finds its exit through this stage. The usable-tile test
  // puts its own label map on a copy.
  stage->label_tiles = std::make_shared<const std::map<char32_t, GridPos>>();
  return stage;
}

// The position (1, 2) is fixed, and later expectations spell out its y as 2.0. The tile key keeps
// its default, so tests that need a certain tile set it themselves. The default stage is built
// anew for each call that leaves it out.
cw::Bot bot_facing(Facing facing, cw::SharedStage stage = stage_with()) {
  cw::Bot bot;
  bot.facing = facing;
  bot.pos = {1.0F, 2.0F};
  bot.level = std::move(stage);
  return bot;
}

// The signature must be known, brackets included, because value() does not return for an empty
// lookup. Progress is done over delay: 200 of 400 puts the call halfway.
cw::ApiProcess call_of(std::string_view signature, double done, std::uint64_t delay) {
  cw::ApiProcess call;
  call.api = compute::robo_api::api_by_signature_text(signature).value();
  call.done = done;
  call.delay = delay;
  return call;
}

// The time in moved counts from the start of the whole chain, while each entry of times is one
// move's own length. With {300, 300}, a moved of 360 is 60 into the second move. Positions are
// left at their defaults, as the choosers are tested on time and reason.
cw::MoveChain chain_of(cw::MoveReason reason, double moved,
                       std::initializer_list<std::uint64_t> times) {
  cw::MoveChain chain;
  chain.reason = reason;
  chain.moved = moved;
  for (const std::uint64_t time : times) chain.moves.push_back({{}, time});
  return chain;
}

// Element 5 is the y scale and element 0 the x scale; 12, 13 and 14 are the translation in x, y
// and depth. A half turn in the plane makes both scales negative, so it counts as upside down and
// mirrored at once.
bool upside_down(const Mat4& m) {
  return m[5] < 0.0F;
}
bool mirrored(const Mat4& m) {
  return m[0] < 0.0F;
}

TEST(RobotFrames, WalkStartsAtColumnEightAndWraps) {
  const auto style = game_style();
  const cw::Bot bot = bot_facing(Facing::NorthEast);
  const struct {
    double moved;
    std::uint8_t col;
  } cases[] = {{0, 8},   {-50, 8}, {27.7, 8},  {28, 9},   {420, 23},
               {445, 0}, {500, 2}, {1000, 20}, {1445, 12}};
  for (const auto& c : cases) {
    const RobotFrame frame =
        walk_frame(style, bot, chain_of(cw::MoveReason::ApiCallLeft, c.moved, {275}), 0.5F);
    EXPECT_EQ(frame.col, c.col) << c.moved;
    EXPECT_EQ(frame.row, 4);
    // The depth passed in must come through unchanged as the z translation.
    EXPECT_EQ(frame.model[14], 0.5F);
  }
}

// The bot's facing is already the one it ends with, here South, so the first move has to show the
// one before it, SouthEast. The index of the current move decides and stops at the last move: past
// the end of {100, 100} it is the second move and shows South, but past the end of {100} it is
// still the first and shows SouthEast.
TEST(RobotFrames, AForwardWalkFacesBackUntilItsSecondMove) {
  const auto style = game_style();
  const cw::Bot bot = bot_facing(Facing::South);
  const struct {
    const char* name;
    double moved;
    std::initializer_list<std::uint64_t> times;
    Facing facing;
  } cases[] = {
      {"not started", 0, {100, 100}, Facing::SouthEast},
      {"within the first move", 50, {100, 100}, Facing::SouthEast},
      {"within the second move", 150, {100, 100}, Facing::South},
      {"past the end of two moves", 250, {100, 100}, Facing::South},
      {"past the end of one move", 250, {100}, Facing::SouthEast},
  };
  for (const auto& c : cases) {
    const RobotFrame frame =
        walk_frame(style, bot, chain_of(cw::MoveReason::ApiCallForward, c.moved, c.times), 0.5F);
    EXPECT_EQ(frame.facing, c.facing) << c.name;
    EXPECT_EQ(frame.row, robot_row(c.facing)) << c.name;
  }
  // The rows run clockwise from South: South 0, SouthWest 1, NorthWest 2, North 3, NorthEast 4,
  // SouthEast 5.
  const std::pair<Facing, std::uint8_t> rows[] = {{Facing::North, 3},     {Facing::NorthEast, 4},
                                                  {Facing::SouthEast, 5}, {Facing::South, 0},
                                                  {Facing::SouthWest, 1}, {Facing::NorthWest, 2}};
  for (const auto& [facing, row] : rows) EXPECT_EQ(robot_row(facing), row);
}

TEST(RobotFrames, ScanRunsUpHoldsAndRunsBack) {
  const struct {
    double q;
    std::uint8_t col;
  } cases[] = {{0.0, 0},  {0.1, 3}, {0.24, 7}, {0.25, 8}, {0.5, 8},
               {0.75, 8}, {0.9, 3}, {1.0, 0},  {1.5, 0},  {-0.5, 0}};
  for (const auto& c : cases) EXPECT_EQ(scan_column(c.q), c.col) << c.q;

  // Through the component's chooser: a scan call halfway shows column 8 of the facing's row.
  const auto style = game_style();
  cw::Bot bot = bot_facing(Facing::NorthWest);
  // 137.5 of 275 is a share of 0.5, in the middle of the hold. Row 2 below is NorthWest's row.
  bot.api_process = call_of("robo_scan()", 137.5, 275);
  const SpriteList list = robot_draws(style, LevelArea::Shallow, bot, k_robot_depth);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.items[0].sheet, PictureId::RobotShadow);
  EXPECT_EQ(list.items[1].sheet, PictureId::RobotScan);
  EXPECT_EQ(list.items[1].row, 2);
  EXPECT_EQ(list.items[1].col, 8);
}

// The teleport value is seconds left, counting down from 0.55, so 0.9 is held at the first frame
// and 0.0 is the last. Frames lie seven to a row: frame 25 is 3 x 7 + 4, frame 13 is 1 x 7 + 6 and
// frame 26 is 3 x 7 + 5.
TEST(RobotFrames, TeleportFramesWithOddRowsTurnedUpright) {
  const auto style = game_style();
  const GridPos exit_at{0, 0};
  const struct {
    const char* name;
    double left;
    bool on_powered_exit;
    PictureId sheet;
    std::uint8_t row;
    std::uint8_t col;
  } cases[] = {
      {"just started", 0.55, false, PictureId::RobotTeleportIn, 0, 0},
      {"before it starts", 0.9, false, PictureId::RobotTeleportIn, 0, 0},
      {"done", 0.0, false, PictureId::RobotTeleportIn, 3, 4},          // frame 25
      {"halfway in", 0.275, false, PictureId::RobotTeleportIn, 1, 6},  // frame 13
      {"leaving: just started", 0.55, true, PictureId::RobotTeleportOut, 0, 0},
      {"leaving: done", 0.0, true, PictureId::RobotTeleportOut, 3, 5},  // frame 26
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tile under the robot picks the sheet: a powered exit means it is leaving, and an
    // unpowered one still plays the arrival. This is why the tile key must be set to the exit's
    // position before drawing.
    cw::Bot bot = bot_facing(
        Facing::North, c.on_powered_exit ? stage_with({{exit_at, cw::tile_kind::Exit{true}}})
                                         : stage_with({{exit_at, cw::tile_kind::Exit{false}}}));
    bot.tile_key = exit_at;
    bot.teleport = c.left;
    const SpriteList list = robot_draws(style, LevelArea::Shallow, bot, 0.5F);
    ASSERT_EQ(list.count, 1);  // no shadow while teleporting
    EXPECT_EQ(list.items[0].sheet, c.sheet);
    EXPECT_EQ(list.items[0].row, c.row);
    EXPECT_EQ(list.items[0].col, c.col);
    EXPECT_EQ(upside_down(list.items[0].model), c.row % 2 == 1);
    // Negating y alone would hang the cell below its origin, so the translation also rises by the
    // cell height, 1.2046. Halfway in, that is 2 - 0.1235 + 1.2046 = 3.0811; when leaving is done,
    // 2 - 0.1045 + 1.2046 = 3.1001.
    if (c.row % 2 == 1) {
      // Turned about the cell's middle: the cell's top lands where its bottom was.
      EXPECT_NEAR(list.items[0].model[13],
                  bot.pos.y - (c.on_powered_exit ? 0.1045F : 0.1235F) + 1.2046F, 1e-5);
    }
  }
}

// The scale follows half a sine wave over 1000 units: 1 + 0.4 x sin(pi x moved / 1000). At 250
// that is 1 + 0.4 x 0.7071 = 1.2828, and at 500 it peaks at 1.4. At 1500 the sine would give 0.6,
// so the time has to stop at the end, where the scale is 1. The shadow shows near the ground and
// is back somewhere between 900 and 950.
TEST(RobotFrames, LaunchScaleAndTheShadowRule) {
  const auto style = game_style();
  const struct {
    double moved;
    float scale;
    bool shadow;
  } cases[] = {{0, 1.0F, true},          {250, 1.2828427F, false}, {500, 1.4F, false},
               {750, 1.2828427F, false}, {900, 1.1236068F, false}, {950, 1.0625738F, true},
               {1000, 1.0F, true},       {1500, 1.0F, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moved);
    EXPECT_NEAR(launch_scale(c.moved, 1.4), c.scale, 1e-6);
    cw::Bot bot = bot_facing(Facing::North);
    bot.moves = chain_of(cw::MoveReason::Launched, c.moved, {1000});
    const SpriteList list = robot_draws(style, LevelArea::Deep, bot, 0.5F);
    ASSERT_EQ(list.count, c.shadow ? 2 : 1);
    if (c.shadow) {
      EXPECT_EQ(list.items[0].row, 1);  // the deep shadow
    }
    // The body is the last item whether or not a shadow comes before it, so counting from the end
    // works for lists of one and of two.
    EXPECT_NEAR(list.end()[-1].model[0], c.scale, 1e-6);
  }
}

// A hole drops the robot straight down by 100 e squared. Off an edge the drop is exponential, 100
// x 2^(10(e - 1)): at 0.5 that is 100 / 32 = 3.125, and from 1 second on it stays at 100. An edge
// also adds a sideways drift, to the right for the east facings and to the left for the west ones.
TEST(RobotFrames, FallsDropIntoHolesAndDriftOffEdges) {
  const struct {
    const char* name;
    float elapsed;
    bool hole;
    Facing facing;
    float dx;
    float dy;
  } cases[] = {
      {"hole at 0", 0.0F, true, Facing::NorthEast, 0.0F, 0.0F},
      {"hole at 0.5: -100 e^2", 0.5F, true, Facing::NorthEast, 0.0F, -25.0F},
      {"hole at 0.9", 0.9F, true, Facing::North, 0.0F, -81.0F},
      {"hole at 1", 1.0F, true, Facing::North, 0.0F, -100.0F},
      {"edge at 0.5, NorthEast", 0.5F, false, Facing::NorthEast, 0.4F, -3.125F},
      {"edge at 0.333, SouthWest", 0.333F, false, Facing::SouthWest, -0.25F, -0.9820F},
      {"edge at 1.2, NorthWest", 1.2F, false, Facing::NorthWest, -0.4F, -100.0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const cw::Vec2 offset = fall_offset(c.elapsed, c.hole, c.facing);
    EXPECT_NEAR(offset.x, c.dx, 1e-4);
    EXPECT_NEAR(offset.y, c.dy, 1e-3);
  }
  // A fall drawn through the chooser: at the depth of the floor row it fell from.
  const auto style = game_style();
  // An absent tile at the robot's place makes this a fall into a hole, so the drop is the squared
  // one.
  cw::Bot bot = bot_facing(Facing::South, stage_with({{{0, 0}, cw::tile_kind::Absent{}}}));
  bot.fallen = true;
  // The fall began at 10.0 and it is now 10.5, so e is 0.5 and the robot is 25 lower. The shadow
  // comes first and the body second.
  const SpriteList list = robot_fall_draws(style, LevelArea::Shallow, bot, 10.5, 10.0);
  ASSERT_EQ(list.count, 2);
  // The depth comes from the y before the fall, 2.0, and not from the fallen y of -23. Using the
  // fallen y would shift the depth by 25 / 23000, about 0.0011, far outside the tolerance.
  EXPECT_NEAR(list.items[1].depth(), (2.0F - 0.83F) / 23000.0F + 21.0F / 23.0F, 1e-6);
  EXPECT_NEAR(list.items[1].model[13], 2.0F + 0.0019F * 0.0F - 25.0F, 1e-4);
  EXPECT_EQ(list.items[1].col, 2);  // floor(36 x 500 / 1000) = 18 frames from column 8
}

// The views form a ring of 12, and a left turn counts down through it. From North's 4 to
// SouthWest's 11 is five steps by way of 0, so the 600 of both moves gives each step 120. The
// facing is already the final one, and the start is worked out from the move reason. Past the end
// the view stays at 11.
TEST(ProbeFrames, ALeftTurnPassesThroughTheViewsBetween) {
  cw::Probe probe;
  probe.facing = Facing::SouthWest;  // turned left from North
  const struct {
    double moved;
    std::uint8_t view;
  } cases[] = {{0, 4}, {120, 3}, {240, 2}, {360, 1}, {480, 0}, {600, 11}, {700, 11}};
  for (const auto& c : cases) {
    probe.moves = chain_of(cw::MoveReason::ApiCallLeft, c.moved, {300, 300});
    EXPECT_EQ(probe_turn_view(probe), c.view) << c.moved;
  }
  // A forward move from the facing before: North to NorthEast is 4 to 6.
  probe.facing = Facing::NorthEast;
  probe.moves = chain_of(cw::MoveReason::ApiCallForward, 100, {200});
  EXPECT_EQ(probe_turn_view(probe), 5);
  // South (10) to... wrapping forward: NorthWest (3) after SouthWest (11) is 11 -> 15.
  probe.facing = Facing::NorthWest;
  probe.moves = chain_of(cw::MoveReason::ApiCallForward, 100, {200});
  EXPECT_EQ(probe_turn_view(probe), 1);  // 13 mod 12
  // With no moves the view is the facing's own, which is what the table below checks.
  probe.moves.reset();
  // The facings are not evenly spaced on the ring: clockwise from North the gaps are 2, 3, 1, 1, 4
  // and 1, which add up to 12. Turns of equal length therefore pass through different numbers of
  // views.
  const std::pair<Facing, std::uint8_t> views[] = {{Facing::North, 4},      {Facing::NorthEast, 6},
                                                   {Facing::SouthEast, 9},  {Facing::South, 10},
                                                   {Facing::SouthWest, 11}, {Facing::NorthWest, 3}};
  for (const auto& [facing, view] : views) {
    probe.facing = facing;
    EXPECT_EQ(probe_turn_view(probe), view);
  }
}

// The view number splits into cells four to a row: NorthEast's 6 is row 1, column 2, and
// SouthEast's 9 is row 2, column 1. Row 1 is the one turned upright when drawn; rows 0 and 2 are
// drawn as they are.
TEST(ProbeFrames, BodyViewsOfTheStoredUpsideDownRowAreTurned) {
  const auto style = game_style();
  cw::Probe probe;
  probe.pos = {2.0F, 3.0F};
  const struct {
    Facing facing;
    std::uint8_t row;
    std::uint8_t col;
    bool turned;
  } cases[] = {{Facing::North, 1, 0, true},
               {Facing::NorthEast, 1, 2, true},
               {Facing::SouthEast, 2, 1, false},
               {Facing::NorthWest, 0, 3, false}};
  for (const auto& c : cases) {
    probe.facing = c.facing;
    // Still, no teleport and time zero, so hover and beams do not affect the body and the view
    // alone decides the cell.
    const SpriteList list =
        probe_draws(style, probe, k_probe_depth, k_probe_shadow_depth, true, {}, false, 0.0);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.items[0].sheet, PictureId::ProbeShadow);
    EXPECT_EQ(list.items[0].depth(), k_probe_shadow_depth);
    const SpriteDraw& body = list.items[1];
    EXPECT_EQ(body.row, c.row);
    EXPECT_EQ(body.col, c.col);
    EXPECT_EQ(upside_down(body.model), c.turned);
    // The size is compared without its sign, so this check does not depend on how the turn treats
    // the x axis.
    EXPECT_NEAR(std::abs(body.model[0]), 0.8F, 1e-6);
    EXPECT_EQ(body.depth(), k_probe_depth);
  }
}

// Each axis is sin(time x frequency) x size. The x result is already scaled by 0.0019, while the y
// result stays in style units, as does the height of 260: at time 1 y is sin(2) x 15. A still
// probe gets zero on both axes, and so does time 0.
TEST(ProbeFrames, HoverStillOrBobbing) {
  const auto style = game_style();
  const struct {
    double time;
    bool still;
    float bx;
    float by;
  } cases[] = {{1.0, true, 0.0F, 0.0F},
               {1.0, false, static_cast<float>(std::sin(3.0)) * 2.0F * 0.0019F,
                static_cast<float>(std::sin(2.0)) * 15.0F},
               {0.0, false, 0.0F, 0.0F}};
  for (const auto& c : cases) {
    const cw::Vec2 hover = probe_hover(style, c.time, c.still);
    EXPECT_FLOAT_EQ(hover.x, c.bx);
    EXPECT_FLOAT_EQ(hover.y, c.by);
  }
  cw::Probe probe;
  probe.pos = {2.0F, 3.0F};
  probe.facing = Facing::SouthEast;  // view 9: a row stored upright
  const SpriteList list = probe_draws(style, probe, 0.5F, 0.6F, true, {}, false, 0.0);
  // The body is scaled by 0.8 about a point 0.16055 above its origin, which adds 0.16055 x 0.2 =
  // 0.0321 to the translation. With that taken off, what is left is the position plus the scaled
  // height: 3 + 0.494.
  EXPECT_NEAR(list.items[1].model[13] - 0.16055F * (1.0F - 0.8F), 3.0F + 260.0F * 0.0019F, 1e-5);
}

// The frame numbers match the robot's, but the sheets are laid out differently. Arrival has six
// columns, so frame 25 is 4 x 6 + 1; leaving has seven, so frame 26 is 3 x 7 + 5. Unlike the
// robot, the probe keeps its shadow while it teleports.
TEST(ProbeFrames, TeleportBeamsFollowTheRobot) {
  const auto style = game_style();
  cw::Probe probe;
  const struct {
    double left;
    bool leaving;
    PictureId sheet;
    std::uint8_t row;
    std::uint8_t col;
  } cases[] = {{0.55, false, PictureId::ProbeTeleportIn, 0, 0},
               {0.0, false, PictureId::ProbeTeleportIn, 4, 1},   // frame 25
               {0.0, true, PictureId::ProbeTeleportOut, 3, 5}};  // frame 26
  for (const auto& c : cases) {
    // Here the caller passes in the seconds left and whether the robot is leaving; the probe in
    // this test has no stage to read them from.
    const SpriteList list = probe_draws(style, probe, 0.5F, 0.6F, true, c.left, c.leaving, 0.0);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.items[1].sheet, c.sheet);
    EXPECT_EQ(list.items[1].row, c.row);
    EXPECT_EQ(list.items[1].col, c.col);
    EXPECT_EQ(upside_down(list.items[1].model), c.row % 2 == 1);
  }
}

// A call has 24 steps, the whole part of 24 x elapsed / duration held to 0 to 23: 399 of 400 is
// 23.94 and gives 23. A duration of zero must give the last step and not divide.
TEST(CallFrames, StepsFollowTheCallsTime) {
  const struct {
    double elapsed;
    double duration;
    std::uint8_t step;
  } cases[] = {{0, 400, 0},    {-3, 400, 0},   {200, 400, 12}, {399, 400, 23},
               {400, 400, 23}, {900, 400, 23}, {5, 0, 23}};
  for (const auto& c : cases) EXPECT_EQ(call_step(c.elapsed, c.duration), c.step) << c.elapsed;
}

// One expected cell of a call animation.
struct CallCell {
  PictureId sheet;
  GridPos tile;
  std::uint8_t row;
  std::uint8_t col;
  // Both flags are signs of the finished matrix, after the turn that odd rows get. On row 3 that
  // turn flips y once already, so a picture shown as stored has true here, and one meant to stand
  // upside down has false.
  bool upside_down;
  bool mirrored;
};

// The robot stays on (0, 0) in all these cases, so its facing, not the tile's own flag, decides
// whether the tile counts as pointing down: North, SouthEast and SouthWest do, and the other three
// point up. Step 12 on four columns is row 3, column 0. Location calls show row 0, which needs no
// turn, so their flags read directly.
TEST(CallFrames, RobotCallTable) {
  const auto style = game_style();
  const float z = k_world_overlay_depth;
  // Halfway through every call: step 12, row 3 (stored upside down), column 0.
  const struct {
    const char* name;
    std::string_view signature;
    Facing facing;
    std::vector<CallCell> cells;
  } cases[] = {
      {"use on a point-down tile",
       "robo_use()",
       Facing::North,
       {{PictureId::CallUse, {0, 0}, 3, 0, true, false}}},
      {"use on a point-up tile: a left-right mirror",
       "robo_use()",
       Facing::South,
       {{PictureId::CallUse, {0, 0}, 3, 0, false, true}}},
      {"scan North: half turn in the plane",
       "robo_scan()",
       Facing::North,
       {{PictureId::CallScanB, {0, 1}, 3, 0, false, true}}},
      {"scan NorthEast: mirrored",
       "robo_scan()",
       Facing::NorthEast,
       {{PictureId::CallScanA, {1, 0}, 3, 0, true, true}}},
      {"scan SouthEast: half turn in the plane",
       "robo_scan()",
       Facing::SouthEast,
       {{PictureId::CallScanA, {1, 0}, 3, 0, false, true}}},
      {"scan South: as stored",
       "robo_scan()",
       Facing::South,
       {{PictureId::CallScanB, {0, -1}, 3, 0, true, false}}},
      {"scan SouthWest: upside down",
       "robo_scan()",
       Facing::SouthWest,
       {{PictureId::CallScanA, {-1, 0}, 3, 0, false, false}}},
      {"scan NorthWest: as stored",
       "robo_scan()",
       Facing::NorthWest,
       {{PictureId::CallScanA, {-1, 0}, 3, 0, true, false}}},
      {"location on a point-down tile points down",
       "robo_location()",
       Facing::SouthEast,
       {{PictureId::CallLocation, {0, 0}, 0, 0, true, true}}},
      {"location on a point-up tile as stored",
       "robo_location()",
       Facing::NorthEast,
       {{PictureId::CallLocation, {0, 0}, 0, 0, false, false}}},
      {"forward location: the tile in front, pointing up",
       "robo_forward_location()",
       Facing::North,
       {{PictureId::CallLocation, {0, 1}, 0, 0, false, false}}},
      {"detect adjacent from a point-down tile",
       "robo_detect_adjacent()",
       Facing::North,
       {{PictureId::CallDetectA, {0, 1}, 3, 0, true, false},
        {PictureId::CallDetectB, {1, 0}, 3, 0, false, true},
        {PictureId::CallDetectB, {-1, 0}, 3, 0, false, false}}},
      {"detect adjacent from a point-up tile",
       "robo_detect_adjacent()",
       Facing::South,
       {{PictureId::CallDetectB, {1, 0}, 3, 0, true, true},
        {PictureId::CallDetectA, {0, -1}, 3, 0, false, true},
        {PictureId::CallDetectB, {-1, 0}, 3, 0, true, false}}},
      {"a move draws nothing", "robo_forward()", Facing::North, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cw::Bot bot = bot_facing(c.facing);
    bot.api_process = call_of(c.signature, 200, 400);
    const SpriteList list = robot_call_draws(style, bot, z);
    // Stops the case on a wrong count, because the loop below indexes the list by the expected
    // cells.
    ASSERT_EQ(list.count, c.cells.size());
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      SCOPED_TRACE(i);
      const CallCell& cell = c.cells[i];
      const SpriteDraw& draw = list.items[i];
      EXPECT_EQ(draw.sheet, cell.sheet);
      EXPECT_EQ(draw.row, cell.row);
      EXPECT_EQ(draw.col, cell.col);
      EXPECT_EQ(upside_down(draw.model), cell.upside_down);
      EXPECT_EQ(mirrored(draw.model), cell.mirrored);
      EXPECT_EQ(draw.depth(), z);
      // Compares x alone, which places the cell on the right tile. The y translation also holds
      // nudges and the lift of turned cells, which the probe's table checks.
      EXPECT_NEAR(draw.model[12], tile_origin(cell.tile, k_offset).x, 1e-4);
    }
  }
  // No call, no animation.
  EXPECT_TRUE(robot_call_draws(style, bot_facing(Facing::North), z).empty());
}

// The two calls are reflections of each other: a left row equals the right row of the facing
// mirrored east to west, with sx and dx negated. Right NorthEast (-1, 1, 1.27, 0) becomes left
// NorthWest (1, 1, -1.27, 0). A change to one half needs the same change in the other.
TEST(CallFrames, DetectThreeTable) {
  const auto style = game_style();
  const float z = k_world_overlay_depth;
  const struct {
    Facing facing;
    bool left;
    PictureId sheet;
    float sx;
    float sy;
    float dx;
    float dy;
  } cases[] = {
      {Facing::North, false, PictureId::CallDetect3BendA, -1, 1, 0.3175F, 0.81F},
      {Facing::NorthEast, false, PictureId::CallDetect3Row, -1, 1, 1.27F, 0},
      {Facing::SouthEast, false, PictureId::CallDetect3BendB, 1, 1, 0.9525F, -0.83F},
      {Facing::South, false, PictureId::CallDetect3BendA, 1, -1, -0.3175F, -0.015F},
      {Facing::SouthWest, false, PictureId::CallDetect3Row, 1, -1, -1.27F, 0.815F},
      {Facing::NorthWest, false, PictureId::CallDetect3BendB, -1, -1, -0.9525F, 1.645F},
      {Facing::North, true, PictureId::CallDetect3BendA, 1, 1, -0.3175F, 0.81F},
      {Facing::NorthEast, true, PictureId::CallDetect3BendB, 1, -1, 0.9525F, 1.645F},
      {Facing::SouthEast, true, PictureId::CallDetect3Row, -1, -1, 1.27F, 0.815F},
      {Facing::South, true, PictureId::CallDetect3BendA, -1, -1, 0.3175F, -0.015F},
      {Facing::SouthWest, true, PictureId::CallDetect3BendB, -1, 1, -0.9525F, -0.83F},
      {Facing::NorthWest, true, PictureId::CallDetect3Row, 1, 1, -1.27F, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.facing) << (c.left ? " left" : ""));
    cw::Bot bot = bot_facing(c.facing);
    // 375 of 750 is step 12 again, so all rows test the same moment.
    bot.api_process = call_of(c.left ? "robo_detect_3l()" : "robo_detect_3()", 375, 750);
    const SpriteList list = robot_call_draws(style, bot, z);
    ASSERT_EQ(list.count, 1);
    const SpriteDraw& draw = list.items[0];
    EXPECT_EQ(draw.sheet, c.sheet);
    // Step 12: row 4, column 0 on the three-column row sheet (upright); row 3, column 0 on the
    // bend sheets (stored upside down, so turned).
    const bool row_sheet = c.sheet == PictureId::CallDetect3Row;
    EXPECT_EQ(draw.row, row_sheet ? 4 : 3);
    EXPECT_EQ(draw.col, 0);
    // The bend sheets' stored flip multiplies into the y sign. South's sy of -1 on a bend sheet
    // therefore ends as +1 in the matrix, while the row sheet keeps sy as it is.
    const float turn = row_sheet ? 1.0F : -1.0F;
    EXPECT_EQ(draw.model[0], c.sx);
    EXPECT_EQ(draw.model[5], c.sy * turn);
    EXPECT_NEAR(draw.model[12], tile_origin({0, 0}, k_offset).x + c.dx, 1e-5);
    const float middle = pictures::picture_info(c.sheet).geometry.height * 0.5F;
    // Flipping about the cell's middle maps y to height - y, so the translation gains one full
    // height, taken in the direction of sy. The row sheet is not flipped on this step and gets no
    // lift.
    const float lift = row_sheet ? 0.0F : c.sy * 2.0F * middle;
    EXPECT_NEAR(draw.model[13], tile_origin({0, 0}, k_offset).y + c.dy + lift, 1e-4);
    EXPECT_EQ(draw.depth(), z);
  }
}

// The lift is the style nudge x 0.0025, plus a tile height when the picture is turned over: use
// pointing down is -5 x 0.0025 + 0.825 = 0.8125. The tile is (1, 1) throughout, so here too the
// facing decides between down and up.
TEST(CallFrames, ProbeCallTable) {
  const auto style = game_style();
  const struct {
    const char* name;
    std::string_view signature;
    Facing facing;
    PictureId sheet;
    std::uint8_t row;
    bool upside_down;
    bool mirrored;
    float lift;
  } cases[] = {
      {"use, point down", "probo_use()", Facing::SouthEast, PictureId::CallUse, 3, true, false,
       -5 * 0.0025F + 0.825F},
      {"use, point up", "probo_use()", Facing::NorthWest, PictureId::CallUse, 3, false, true, 0},
      {"scan, point down", "probo_scan()", Facing::North, PictureId::CallScanC, 3, true, false,
       -6 * 0.0025F + 0.825F},
      {"scan, point up", "probo_scan()", Facing::South, PictureId::CallScanC, 3, false, true,
       -3 * 0.0025F},
      {"location, point down", "probo_location()", Facing::SouthWest, PictureId::CallLocation, 0,
       true, true, 0.815F},
      {"location, point up", "probo_location()", Facing::NorthEast, PictureId::CallLocation, 0,
       false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cw::Probe probe;
    probe.facing = c.facing;
    probe.tile_key = {1, 1};
    probe.level = stage_with();
    probe.api_process = call_of(c.signature, 200, 400);
    const SpriteList list = probe_call_draws(style, probe, 0.5F);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.items[0].sheet, c.sheet);
    EXPECT_EQ(list.items[0].row, c.row);
    EXPECT_EQ(upside_down(list.items[0].model), c.upside_down);
    EXPECT_EQ(mirrored(list.items[0].model), c.mirrored);
    EXPECT_NEAR(list.items[0].model[13], tile_origin({1, 1}, k_offset).y + c.lift, 1e-5);
  }
  // A probe on a stage without tiles takes the offset (0, 0) instead of stopping the program.
  cw::Probe lost;
  lost.facing = Facing::NorthEast;
  lost.tile_key = {2, 0};
  lost.level = std::make_shared<cw::LevelStage>();
  lost.api_process = call_of("probo_location()", 10, 25);
  const SpriteList list = probe_call_draws(style, lost, 0.5F);
  ASSERT_EQ(list.count, 1);
  // With an offset of zero, x is the column times 0.635, so column 2 lands at 1.27.
  EXPECT_FLOAT_EQ(list.items[0].model[12], 2 * 0.635F);
  // The robot's calls draw nothing for the probe, nor do moves.
  lost.api_process = call_of("robo_scan()", 10, 25);
  EXPECT_TRUE(probe_call_draws(style, lost, 0.5F).empty());
}

// Charge steps are the whole part of 24 x charge, held to 0 to 23, so 0.99 gives 23 and an
// overcharge of 3 does too. Burst steps run from 1 to 7 as 1 plus the whole part of 7 x moved /
// 400: 200 gives 1 + 3 = 4, and 400 would give 8 but is held at 7.
TEST(LauncherFrames, ChargeAndBurstSteps) {
  const struct {
    float charge;
    std::uint8_t step;
  } charges[] = {{0.0F, 0},  {0.01F, 0}, {0.5F, 12}, {0.99F, 23},
                 {1.0F, 23}, {3.0F, 23}, {-1.0F, 0}};
  for (const auto& c : charges) EXPECT_EQ(charge_step(c.charge), c.step) << c.charge;

  const struct {
    double moved;
    std::uint8_t step;
  } bursts[] = {{-5, 1}, {0, 1}, {200, 4}, {400.0 * 6 / 7, 7}, {399, 7}, {400, 7}, {800, 7}};
  for (const auto& c : bursts) EXPECT_EQ(burst_step(c.moved, 400), c.step) << c.moved;

  const auto style = game_style();
  const Mat4 tile = translation(3, 4, 0.9F);
  const struct {
    // Direction 0 has the Up sheet to itself; 1 and 2 share the Side sheet, and for the charge 2
    // is the mirrored one. Cells lie four to a row, so a charge of 0.2 is step 4, which is row 1,
    // column 0.
    std::uint8_t direction;
    float charge;
    PictureId sheet;
    std::uint8_t row;
    std::uint8_t col;
    bool mirrored;
  } cells[] = {
      {0, 0.5F, PictureId::LauncherChargeUp, 3, 0, false},
      {1, 0.5F, PictureId::LauncherChargeSide, 3, 0, false},
      {2, 0.5F, PictureId::LauncherChargeSide, 3, 0, true},
      {0, 1.0F, PictureId::LauncherChargeUp, 5, 3, false},
      {0, 0.2F, PictureId::LauncherChargeUp, 1, 0, false},
      {1, 0.05F, PictureId::LauncherChargeSide, 0, 1, false},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(::testing::Message() << int{c.direction} << " " << c.charge);
    const auto draw = charge_draw(style, c.direction, tile, c.charge);
    ASSERT_TRUE(draw.has_value());
    EXPECT_EQ(draw->sheet, c.sheet);
    EXPECT_EQ(draw->row, c.row);
    EXPECT_EQ(draw->col, c.col);
    // Odd rows are stored upside down and drawn turned back: the cell shows upright, its
    // y axis flipped by the turn and its x axis only by the mirror.
    EXPECT_EQ(draw->model[5] < 0.0F, c.row % 2 == 1) << "turned back";
    EXPECT_EQ(mirrored(draw->model), c.mirrored);
    EXPECT_FLOAT_EQ(draw->depth(), 0.9F);
  }
  // A charge of exactly zero draws nothing, although charge_step gives it step 0 just as it does
  // 0.01.
  EXPECT_FALSE(charge_draw(style, 0, tile, 0.0F).has_value());

  // The two burst sheets have different widths. Step 4 is row 1, column 0 on the four columns of
  // Up, but row 2, column 0 on the two columns of Side.
  const struct {
    std::uint8_t direction;
    double moved;
    PictureId sheet;
    std::uint8_t row;
    std::uint8_t col;
  } burst_cells[] = {{0, 0, PictureId::LauncherBurstUp, 0, 1},
                     {0, 200, PictureId::LauncherBurstUp, 1, 0},
                     {1, 200, PictureId::LauncherBurstSide, 2, 0},
                     {2, 400, PictureId::LauncherBurstSide, 3, 1}};
  for (const auto& c : burst_cells) {
    const SpriteDraw draw = burst_draw(style, {c.moved, tile, c.direction});
    EXPECT_EQ(draw.sheet, c.sheet);
    EXPECT_EQ(draw.row, c.row);
    EXPECT_EQ(draw.col, c.col);
    EXPECT_EQ(draw.model[5] < 0.0F, c.row % 2 == 1);
    // The burst mirrors direction 1, the opposite of the charge, which mirrors direction 2.
    EXPECT_EQ(mirrored(draw.model), c.direction == 1);
  }
}

// One ChargeState serves all launchers and is stepped once per launcher and frame, so the order of
// the calls matters. A fade loses 1 of charge per 0.333 s / speed: from 0.6 it takes 0.1998 s at
// speed 1 and reaches 0.3 after 0.0999 s. A speed of 0 counts as 1, or the fade would not end.
TEST(LauncherFrames, FadesBySpeedAndTheLastChargerTakesOver) {
  const Mat4 tile = compute::common::k_mat4_identity;
  const GridPos first{1, 0};
  const GridPos second{3, 0};
  const auto world_at = [](double time, double speed, std::optional<double> launch = {}) {
    LauncherWorld world;
    world.time = time;
    world.speed_factor = speed;
    world.launch_moved = launch;
    return world;
  };
  const struct {
    const char* name;
    double speed;
    double at;  // seconds after the charge stopped
    float value;
  } fades[] = {
      {"speed 1: full at the start", 1, 0.0, 0.6F},
      {"speed 1: halfway", 1, 0.0999, 0.3F},
      {"speed 1: gone after 0.333 x 0.6", 1, 0.2, 0.0F},
      {"speed 10: halfway ten times sooner", 10, 0.00999, 0.3F},
      {"speed 10: gone", 10, 0.02, 0.0F},
      {"stopped world fades at speed 1", 0, 0.0999, 0.3F},
  };
  for (const auto& c : fades) {
    SCOPED_TRACE(c.name);
    ChargeState state;
    LauncherShow show = step_launcher(state, first, 0.6F, tile, 0, world_at(5.0, c.speed));
    EXPECT_EQ(state.phase, ChargePhase::Charging);
    EXPECT_EQ(show.chevrons, 0.6F);
    // The first step without charge starts the fade, and its time is where the fade counts from.
    // It still shows the full 0.6.
    show = step_launcher(state, first, 0.0F, tile, 0, world_at(6.0, c.speed));
    EXPECT_EQ(state.phase, ChargePhase::Fading);
    EXPECT_FLOAT_EQ(show.chevrons.value(), 0.6F);
    show = step_launcher(state, first, 0.0F, tile, 0, world_at(6.0 + c.at, c.speed));
    EXPECT_NEAR(show.chevrons.value(), c.value, 1e-3);
    // The step that reaches zero goes back to Idle but still returns a value of 0, so value()
    // above holds on that step.
    EXPECT_EQ(state.phase, c.value == 0.0F ? ChargePhase::Idle : ChargePhase::Fading);
  }

  // A second launcher that starts charging takes over: the first one shows nothing at once.
  ChargeState state;
  (void)step_launcher(state, first, 0.8F, tile, 0, world_at(1.0, 1));
  // Still fading here: from 0.8 the fade would take about 0.27 s. At 1.2 the first launcher would
  // still show about 0.5, so its empty result below comes from the takeover and not from time
  // running out.
  EXPECT_TRUE(step_launcher(state, first, 0.0F, tile, 0, world_at(1.1, 1)).chevrons);
  (void)step_launcher(state, second, 0.2F, tile, 0, world_at(1.2, 1));
  const LauncherShow old = step_launcher(state, first, 0.0F, tile, 0, world_at(1.2, 1));
  EXPECT_FALSE(old.chevrons);
  EXPECT_FALSE(old.burst);
  EXPECT_EQ(state.tile, second);

  // Thrown: a burst while the launch is young, then a fade from full over 0.333 s / speed.
  ChargeState thrown;
  (void)step_launcher(thrown, first, 0.3F, tile, 2, world_at(2.0, 1));
  // A launch at 100 is within the 400 units of the burst animation, so the burst replaces the fade
  // and carries the launch's progress and the launcher's direction.
  const LauncherShow burst = step_launcher(thrown, first, 0.0F, tile, 2, world_at(2.1, 1, 100.0));
  ASSERT_TRUE(burst.burst);
  EXPECT_EQ(burst.burst->moved, 100.0);
  EXPECT_EQ(burst.burst->direction, 2);
  EXPECT_FALSE(burst.chevrons);
  // 450 is past the burst's 400, so the fade starts on this step. It starts from 1 and not from
  // the charge of 0.3 the launcher had reached.
  LauncherShow after = step_launcher(thrown, first, 0.0F, tile, 2, world_at(2.5, 1, 450.0));
  EXPECT_FLOAT_EQ(after.chevrons.value(), 1.0F);
  after = step_launcher(thrown, first, 0.0F, tile, 2, world_at(2.5 + 0.333 / 2, 1, 600.0));
  EXPECT_NEAR(after.chevrons.value(), 0.5F, 1e-4);
  // 0.4 s after the fade began at 2.5, past its 0.333 s, so it has ended.
  after = step_launcher(thrown, first, 0.0F, tile, 2, world_at(2.9, 1, 800.0));
  EXPECT_EQ(after.chevrons.value(), 0.0F);
  EXPECT_EQ(thrown.phase, ChargePhase::Idle);
}

TEST(UsableTiles, PadsAndMarksByKindAreaAndUse) {
  const auto powered_stage = stage_with({{{2, 0}, cw::tile_kind::Exit{true}}});
  // A copy of the stage, so the powered exit at (2, 0) stays while the labels are replaced. Label
  // a leads to that exit; q has no entry and makes its switch fall back on its initial state.
  auto labelled = std::make_shared<cw::LevelStage>(*powered_stage);
  labelled->label_tiles = std::make_shared<const std::map<char32_t, GridPos>>(
      std::map<char32_t, GridPos>{{U'a', {2, 0}}});
  cw::TriangleTile tile;
  tile.pos = {1, 1};
  tile.point_down = true;
  tile.level_offset = k_offset;
  // One use is counted on this tile, and all cases share the count. A direction store reads it as
  // an index: {Up, Left} has Left next and shows mark 4, while {Up} is used up and shows its pad
  // without a mark.
  const std::map<GridPos, std::uint64_t> used{{{1, 1}, 1}};
  const struct {
    const char* name;
    cw::Usable usable;
    LevelArea area;
    std::uint8_t pad_row;
    // Column 0 is the active pad and column 1 the switched-off or spent one; the row follows the
    // area.
    std::uint8_t pad_col;
    std::optional<std::uint8_t> icon;
  } cases[] = {
      {"location store", cw::usable::TileId{U'x'}, LevelArea::Scaffold, 0, 0, 0},
      {"switch of a powered exit", cw::usable::PowerSwitch{U'a', false}, LevelArea::Shallow, 1, 0,
       5},
      {"switch without an exit, initially off", cw::usable::PowerSwitch{U'q', false},
       LevelArea::Deep, 2, 1, 6},
      {"direction store with one used",
       cw::usable::Direction{{cw::StoreDirection::Up, cw::StoreDirection::Left}},
       LevelArea::Underground, 1, 0, 4},
      {"spent direction store", cw::usable::Direction{{cw::StoreDirection::Up}},
       LevelArea::Underground, 1, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SpriteList list = usable_tile_draws(*labelled, c.area, used, tile, c.usable, 0.9F);
    ASSERT_EQ(list.count, c.icon ? 2 : 1);
    EXPECT_EQ(list.items[0].sheet, PictureId::UsableIcons);
    EXPECT_EQ(list.items[0].row, c.pad_row);
    EXPECT_EQ(list.items[0].col, c.pad_col);
    EXPECT_EQ(upside_down(list.items[0].model), c.pad_row == 1);
    if (c.icon) {
      EXPECT_EQ(list.items[1].sheet, PictureId::UsableMarks);
      EXPECT_EQ(list.items[1].col, *c.icon);
      // The mark shares the pad's place, so its depth must be strictly smaller; equal depths fail
      // here.
      EXPECT_LT(list.items[1].depth(), list.items[0].depth());
    }
  }
}

// A run has ended when it has a finish time, is not halted and has no phase. The steps change one
// field at a time and leave the finish time set, which shows that a finish time left over from an
// earlier run is not enough.
TEST(RunEnded, OneRuleOverPhaseAndResult) {
  compute::codeinput::CodeEntryState entry;
  EXPECT_FALSE(run_has_ended(entry));  // never run
  entry.finished_at = 12.0;
  EXPECT_TRUE(run_has_ended(entry));
  entry.halted = true;
  EXPECT_FALSE(run_has_ended(entry));  // reset since
  entry.halted = false;
  entry.phase = compute::codeinput::PhaseView{};
  EXPECT_FALSE(run_has_ended(entry));  // running again
}

}  // namespace
}  // namespace tessarine::views::world
