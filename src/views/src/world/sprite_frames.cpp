// The frame choosers of the robot, the probe, the call animations and the usable tiles. Pure
// functions; main thread.
#include "views/world/sprite_frames.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute_common/easing.hpp"
#include "views/depth_layers.hpp"

namespace tessarine::views::world {
namespace {

namespace easing = compute::common;
using compute::common::mat4_mul;
using compute::style::Style;

// Row, column, height and flip data come from the picture table, so the choosers below follow a
// sheet whose layout changes there.
const pictures::SheetGeometry& geometry(PictureId sheet) {
  return pictures::picture_info(sheet).geometry;
}

// A diagonal matrix.
Mat4 diagonal(float x, float y, float z) {
  return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
}

// Cell `step` of a stepped sheet, read in rows of the sheet's column count.
SpriteDraw stepped(PictureId sheet, std::uint32_t step) {
  // On a sheet with 8 columns, step 13 lands in row 1, column 5. The step must lie within the
  // sheet, as nothing here limits it.
  const std::uint32_t cols = geometry(sheet).cols;
  SpriteDraw draw;
  draw.sheet = sheet;
  draw.row = static_cast<std::uint8_t>(step / cols);
  draw.col = static_cast<std::uint8_t>(step % cols);
  return draw;
}

// The f32 view of the robot's shadow and body nudges, in the table order of Facing.
struct FacingNudges {
  float walk_x;
  float walk_y;
  float shadow_x;
  float shadow_y;
};

// Collects both nudge pairs of one facing in raw style units; robot_walk_nudge() and
// robot_shadow_nudge() scale them. NorthWest leaves the switch for the final return, so there is a
// result on every path.
FacingNudges nudges(const Style& s, cw::Facing facing) {
  switch (facing) {
    case cw::Facing::North:
      return {s.robo_walk_n_nudge_x, s.robo_walk_n_nudge_y, s.robo_shadow_n_nudge_x,
              s.robo_shadow_n_nudge_y};
    case cw::Facing::NorthEast:
      return {s.robo_walk_ne_nudge_x, s.robo_walk_ne_nudge_y, s.robo_shadow_ne_nudge_x,
              s.robo_shadow_ne_nudge_y};
    case cw::Facing::SouthEast:
      return {s.robo_walk_se_nudge_x, s.robo_walk_se_nudge_y, s.robo_shadow_se_nudge_x,
              s.robo_shadow_se_nudge_y};
    case cw::Facing::South:
      return {s.robo_walk_s_nudge_x, s.robo_walk_s_nudge_y, s.robo_shadow_s_nudge_x,
              s.robo_shadow_s_nudge_y};
    case cw::Facing::SouthWest:
      return {s.robo_walk_sw_nudge_x, s.robo_walk_sw_nudge_y, s.robo_shadow_sw_nudge_x,
              s.robo_shadow_sw_nudge_y};
    case cw::Facing::NorthWest:
      break;
  }
  return {s.robo_walk_nw_nudge_x, s.robo_walk_nw_nudge_y, s.robo_shadow_nw_nudge_x,
          s.robo_shadow_nw_nudge_y};
}

// Returns the raw style number. The caller multiplies it by k_effect_style_unit.
float scan_nudge_y(const Style& s, cw::Facing facing) {
  switch (facing) {
    case cw::Facing::North:
      return s.scan_n_nudge_y;
    case cw::Facing::NorthEast:
      return s.scan_ne_nudge_y;
    case cw::Facing::SouthEast:
      return s.scan_se_nudge_y;
    case cw::Facing::South:
      return s.scan_s_nudge_y;
    case cw::Facing::SouthWest:
      return s.scan_sw_nudge_y;
    case cw::Facing::NorthWest:
      break;
  }
  return s.scan_nw_nudge_y;
}

// The robot's shadow at its position plus the body and shadow nudges of `facing`.
SpriteDraw robot_shadow(const Style& style, LevelArea area, const cw::Bot& bot, cw::Facing facing,
                        float z, cw::Vec2 extra = {}) {
  // The shadow's nudge is relative to the body's, so the two are added: changing a walk nudge in
  // the style moves body and shadow together. `extra` is the fall offset and is zero otherwise.
  const cw::Vec2 walk = robot_walk_nudge(style, facing);
  const cw::Vec2 shadow = robot_shadow_nudge(style, facing);
  SpriteDraw draw;
  draw.sheet = PictureId::RobotShadow;
  // Row 1 holds the shadow for the deep area; the other areas share row 0.
  draw.row = area == LevelArea::Deep ? 1 : 0;
  draw.model = translation(bot.pos.x + (walk.x + shadow.x) + extra.x,
                           bot.pos.y + (walk.y + shadow.y) + extra.y, z);
  return draw;
}

// The sheet and placement of the location triangle on a tile of the given orientation.
SpriteDraw location_draw(cw::Vec2 origin, bool point_down, float z) {
  SpriteDraw draw;
  draw.sheet = PictureId::CallLocation;
  // Half the cell height is the pivot, so the turned triangle stays within the same tile.
  const float middle = geometry(draw.sheet).height * 0.5F;
  draw.model = translation(origin.x, origin.y, z);
  // The picture is used as it is for a tile pointing up and turned half round for one pointing
  // down. use_draw() has it the other way about.
  if (point_down) draw.model = mat4_mul(draw.model, about(middle, half_turn_z()));
  return draw;
}

// The use rings on a tile of the given orientation at `step`.
SpriteDraw use_draw(const Style& style, cw::Vec2 origin, bool point_down, std::uint8_t step,
                    float z) {
  SpriteDraw draw = stepped(PictureId::CallUse, step);
  const float middle = geometry(draw.sheet).height * 0.5F;
  // Some rows of a sheet are stored flipped according to its geometry, and this turn undoes that
  // for the chosen row.
  const Mat4 flip =
      geometry(draw.sheet).flipped(draw.row) ? half_turn_x() : Mat4(easing::k_mat4_identity);
  // The ring picture fits a tile pointing down without a turn, so that branch adds no more than
  // its nudge and the row flip.
  if (point_down) {
    draw.model = mat4_mul(translation(origin.x, origin.y, z),
                          translation(0.0F, style.use_point_down_nudge_y * k_effect_style_unit));
    if (geometry(draw.sheet).flipped(draw.row)) {
      draw.model = mat4_mul(draw.model, about(middle, half_turn_x()));
    }
  } else {
    // On a tile pointing up, the flip acts first, then the half turn, both about the cell's
    // middle; the nudge and the tile position follow. Nudging before the turn would reverse the
    // nudge.
    draw.model =
        mat4_mul(mat4_mul(translation(origin.x, origin.y, z),
                          translation(0.0F, style.use_point_up_nudge_y * k_effect_style_unit)),
                 about(middle, mat4_mul(half_turn_z(), flip)));
  }
  return draw;
}

// A stepped cell on a tile with turn `turn` about the cell's middle, after the row's flip.
SpriteDraw turned_step(PictureId sheet, std::uint8_t step, cw::Vec2 origin, float lift,
                       const Mat4& turn, float z) {
  // The matrices apply from right to left: row flip, turn, lift, tile position. The lift comes
  // after the turn, so a positive value moves the cell up whatever the turn.
  SpriteDraw draw = stepped(sheet, step);
  const float middle = geometry(sheet).height * 0.5F;
  const Mat4 flip =
      geometry(sheet).flipped(draw.row) ? half_turn_x() : Mat4(easing::k_mat4_identity);
  draw.model = mat4_mul(mat4_mul(translation(origin.x, origin.y, z), translation(0.0F, lift)),
                        about(middle, mat4_mul(turn, flip)));
  return draw;
}

// The detect-three placement of one facing: the sheet, its scale and its offset from the tile.
struct DetectThree {
  PictureId sheet;
  // The scales are 1 or -1 in both tables, so they mirror the cell without resizing it.
  float sx;
  float sy;
  float dx;
  float dy;
};

// ORDER: as Facing; the right-veering call, then the left-veering one.
constexpr std::array<DetectThree, 6> k_detect_three_right{{
    {PictureId::CallDetect3BendA, -1, 1, 0.3175F, 0.81F},
    {PictureId::CallDetect3Row, -1, 1, 1.27F, 0},
    {PictureId::CallDetect3BendB, 1, 1, 0.9525F, -0.83F},
    {PictureId::CallDetect3BendA, 1, -1, -0.3175F, -0.015F},
    {PictureId::CallDetect3Row, 1, -1, -1.27F, 0.815F},
    {PictureId::CallDetect3BendB, -1, -1, -0.9525F, 1.645F},
}};
// Each entry is the right-hand table's entry for the facing mirrored east to west, with sx and dx
// negated. NorthEast here, for example, matches SouthWest's mirror rule applied to NorthWest
// above: same sheet, sy and dy. Change the two tables together.
constexpr std::array<DetectThree, 6> k_detect_three_left{{
    {PictureId::CallDetect3BendA, 1, 1, -0.3175F, 0.81F},
    {PictureId::CallDetect3BendB, 1, -1, 0.9525F, 1.645F},
    {PictureId::CallDetect3Row, -1, -1, 1.27F, 0.815F},
    {PictureId::CallDetect3BendA, -1, -1, 0.3175F, -0.015F},
    {PictureId::CallDetect3BendB, -1, 1, -0.9525F, -0.83F},
    {PictureId::CallDetect3Row, 1, 1, -1.27F, 0},
}};

// Mirrors about the cell's own origin, not its middle, and then shifts by dx and dy. The offsets
// make up for where the mirrored cell lands, so a sign and its offset cannot be changed
// separately.
SpriteDraw detect_three_draw(const DetectThree& d, cw::Vec2 origin, std::uint8_t step, float z) {
  SpriteDraw draw = stepped(d.sheet, step);
  draw.model = mat4_mul(translation(origin.x + d.dx, origin.y + d.dy, z), diagonal(d.sx, d.sy, 1));
  // Multiplied on the right so that the stored flip is undone before the mirroring.
  draw.model = mat4_mul(draw.model, row_flip(d.sheet, draw.row));
  return draw;
}

}  // namespace

// Values 0 to 3 convert directly and anything larger counts as Deep, so 7 gives Deep and no
// out-of-range enumerator is produced.
LevelArea level_area(std::uint8_t area) {
  return area > 3 ? LevelArea::Deep : static_cast<LevelArea>(area);
}

// The offset sits in the last four elements, which fixes the multiplication order used in this
// file: in mat4_mul(a, b), b acts on the cell first.
Mat4 translation(float x, float y, float z) {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

Mat4 uniform_scale(float s) {
  return diagonal(s, s, s);
}
// Turns the cell upside down: y and z change sign, x stays.
Mat4 half_turn_x() {
  return diagonal(1, -1, -1);
}
// Swaps left and right: x and z change sign, y stays.
Mat4 half_turn_y() {
  return diagonal(-1, 1, -1);
}
// Turns the cell within its own plane: x and y change sign, so depth is unaffected.
Mat4 half_turn_z() {
  return diagonal(-1, -1, 1);
}

// Moves the point at height h to the origin, applies m and moves it back. Without the shifts a
// flip would throw the cell to the other side of its origin.
Mat4 about(float h, const Mat4& m) {
  return mat4_mul(mat4_mul(translation(0.0F, h), m), translation(0.0F, -h));
}

// Gives the identity for rows that are stored upright, so callers can multiply by it
// unconditionally.
Mat4 row_flip(PictureId sheet, std::uint8_t row) {
  const pictures::SheetGeometry& g = geometry(sheet);
  if (!g.flipped(row)) return easing::k_mat4_identity;
  return about(g.height * 0.5F, half_turn_x());
}

// Three alternate facings, so one turn step switches the answer. The call choosers use it as the
// orientation of the tile the robot or probe stands on.
bool stands_point_down(cw::Facing facing) {
  return facing == cw::Facing::North || facing == cw::Facing::SouthEast ||
         facing == cw::Facing::SouthWest;
}

// Five clockwise steps on a ring of six equal one step back.
cw::Facing counter_clockwise(cw::Facing facing) {
  return clockwise(facing, 5);
}

// The added 6 keeps the index positive for negative step counts, because % keeps the sign: index 1
// with -3 steps gives (1 - 3 + 6) % 6 = 4. Index 5 with 2 steps wraps to 1.
cw::Facing clockwise(cw::Facing facing, int steps) {
  const int index = (static_cast<int>(facing) + steps % 6 + 6) % 6;
  return static_cast<cw::Facing>(index);
}

// FACING_STEPS is indexed by the facing's number, so it must keep the enumerators' order. The
// result need not be a tile that exists.
cw::GridPos tile_in_front(cw::GridPos pos, cw::Facing facing) {
  const cw::GridPos step = cw::FACING_STEPS[static_cast<std::size_t>(facing)];
  return {pos.x + step.x, pos.y + step.y};
}

// Takes the offset of the first tile for the whole stage, which relies on the stage's tiles
// sharing one offset. A null stage or one without tiles gives zero.
cw::Vec2 stage_offset(const cw::LevelStage* stage) {
  if (stage == nullptr || !stage->tiles || stage->tiles->empty()) return {};
  return stage->tiles->begin()->second.level_offset;
}

// Scales grid coordinates by the tile size and adds the stage's offset. All effect placements
// start from this point.
cw::Vec2 tile_origin(cw::GridPos pos, cw::Vec2 offset) {
  return {static_cast<float>(pos.x) * cw::k_tile_width + offset.x,
          static_cast<float>(pos.y) * cw::k_tile_height + offset.y};
}

// False for a null stage or one without tiles, so callers can pass a raw pointer unchecked.
bool on_powered_exit(const cw::LevelStage* stage, cw::GridPos pos) {
  return stage != nullptr && stage->tiles && stage->is_powered(pos.x, pos.y);
}

// Three conditions together: no phase is left, the run was not halted, and finished_at is set,
// with a negative value counting as not finished.
bool run_has_ended(const compute::codeinput::CodeEntryState& entry) {
  return !entry.phase && !entry.halted && entry.finished_at >= 0.0;
}

// Maps progress to steps 0 to 23: 500 of 1000 gives 12. Progress at or past the end would give 24,
// which the clamp brings back to 23. A zero duration is caught by the first two branches, so
// nothing divides by it.
std::uint8_t call_step(double elapsed, double duration) {
  double n = 0.0;
  if (elapsed <= 0.0) {
    n = 0.0;
  } else if (elapsed >= duration) {
    n = 24.0;
  } else {
    n = easing::ease_linear(elapsed, 0.0, 24.0, duration);
  }
  return static_cast<std::uint8_t>(std::floor(std::clamp(n, 0.0, 23.0)));
}

// Looks the signature up in the list of known calls and compares that entry with the running call.
// A signature not in the list gives false, so a misspelled one in a chooser silently draws
// nothing.
bool call_is(const cw::ApiProcess& call, std::string_view signature) {
  for (const compute::robo_api::Api& api : compute::robo_api::all_apis()) {
    if (api.signature == signature) return api == call.api;
  }
  return false;
}

// The sheets start with South in row 0 and go round clockwise, so North is row 3.
std::uint8_t robot_row(cw::Facing facing) {
  static constexpr std::array<std::uint8_t, 6> k_rows{3, 4, 5, 0, 1, 2};
  return k_rows[static_cast<std::size_t>(facing)];
}

cw::Vec2 robot_walk_nudge(const Style& style, cw::Facing facing) {
  const FacingNudges n = nudges(style, facing);
  return {n.walk_x * k_robot_style_unit, n.walk_y * k_robot_style_unit};
}

cw::Vec2 robot_shadow_nudge(const Style& style, cw::Facing facing) {
  const FacingNudges n = nudges(style, facing);
  return {n.shadow_x * k_robot_style_unit, n.shadow_y * k_robot_style_unit};
}

// Chooses facing and cell for a moving or falling robot. The column follows the time moved in
// milliseconds: at a robo_fps of 24, 500 ms give frame 12 and, with the starting shift of 8,
// column 20.
RobotFrame walk_frame(const Style& style, const cw::Bot& bot, const cw::MoveChain& chain, float z) {
  const double n = std::floor(static_cast<double>(style.robo_fps) * chain.moved / 1000.0);
  cw::Facing facing = bot.facing;
  // A forward call is drawn in two parts: during the first move the robot still shows the facing
  // one step counter-clockwise, and from the second move on its own.
  if (chain.reason == cw::MoveReason::ApiCallForward) {
    bool own = false;
    if (chain.moved > 0.0) {
      double sum = 0.0;
      std::optional<std::size_t> within;
      for (std::size_t i = 0; i < chain.moves.size(); ++i) {
        sum += static_cast<double>(chain.moves[i].time);
        // Finds the move in progress by adding up durations. With two moves of 300 ms, a time of
        // 200 falls in the first and 300 already in the second, because the test is strict.
        if (sum > chain.moved) {
          within = i;
          break;
        }
      }
      // No match means the chain has run its full time. The robot then shows its own facing if
      // there was a second move to reach.
      own = within ? *within > 0 : chain.moves.size() >= 2;
    }
    if (!own) facing = counter_clockwise(bot.facing);
  }
  // Negative and NaN counts become 0, since converting them to an unsigned column would not be
  // defined.
  const double frames = n < 0.0 || std::isnan(n) ? 0.0 : n;
  RobotFrame frame;
  frame.facing = facing;
  frame.row = robot_row(facing);
  frame.col = static_cast<std::uint8_t>(std::fmod(frames + 8.0, 24.0));
  const cw::Vec2 nudge = robot_walk_nudge(style, facing);
  frame.model = translation(bot.pos.x + nudge.x, bot.pos.y + nudge.y, z);
  return frame;
}

// Pose for a robot without moves. On a powered exit it is turned to face South whatever its real
// facing; row and nudge both follow the facing shown, not bot.facing.
RobotFrame idle_frame(const Style& style, const cw::Bot& bot, float z) {
  RobotFrame frame;
  frame.facing =
      !bot.moves && on_powered_exit(bot.level.get(), bot.tile_key) ? cw::Facing::South : bot.facing;
  frame.row = robot_row(frame.facing);
  frame.col = 0;
  const cw::Vec2 nudge = robot_walk_nudge(style, frame.facing);
  frame.model = translation(bot.pos.x + nudge.x, bot.pos.y + nudge.y, z);
  return frame;
}

// Plays columns 0 to 8 in the first quarter, holds 8 through the middle half and plays back in the
// last quarter. A progress of 0.1 gives 3.2, so column 3, and 0.9 gives column 3 again.
std::uint8_t scan_column(double q) {
  double c = 8.0;
  if (q < 0.25) {
    c = std::floor(std::max(q * 4.0 * 8.0, 0.0));
  } else if (q > 0.75) {
    c = std::floor(std::max((1.0 - q) * 4.0 * 8.0, 0.0));
  }
  return static_cast<std::uint8_t>(std::min(c, 8.0));
}

// Grows from 1 to max_scale over the first 500 ms and shrinks back over the next 500. Both halves
// meet at max_scale, so there is no jump at the top, and outside the second the scale is 1.
double launch_scale(double moved, double max_scale) {
  if (moved < 500.0) {
    if (moved <= 0.0) return 1.0;
    return easing::ease_sine_out(moved, 1.0, max_scale - 1.0, 500.0);
  }
  const double m = moved - 500.0;
  if (m <= 0.0) return max_scale;
  if (m >= 500.0) return 1.0;
  return easing::ease_sine_in(m, max_scale, 1.0 - max_scale, 500.0);
}

// `left` counts down, so it is turned into progress first: with 26 frames and half the time left
// the result is 13. Too much time left gives frame 0 and a negative value the last frame. `frames`
// must be at least 1 for the clamp to be valid.
std::uint8_t teleport_frame(double left, std::uint8_t frames) {
  const double p = std::max(cw::TELEPORT_SECONDS - left, 0.0) / cw::TELEPORT_SECONDS;
  const double count = frames;
  double i = 0.0;
  if (p <= 0.0) {
    i = 0.0;
  } else if (p >= 1.0) {
    i = count;
  } else {
    i = easing::ease_linear(p, 0.0, count, 1.0);
  }
  return static_cast<std::uint8_t>(std::floor(std::clamp(i, 0.0, count - 1.0)));
}

// The cases are tried in order of precedence: teleport, running scan, standing still, moving. The
// first that fits builds the whole list.
SpriteList robot_draws(const Style& style, LevelArea area, const cw::Bot& bot, float z) {
  SpriteList list;
  if (bot.teleport) {
    // Leaving applies when the robot rests on a powered exit; any other teleport is an arrival.
    const bool out = !bot.moves && on_powered_exit(bot.level.get(), bot.tile_key);
    const PictureId sheet = out ? PictureId::RobotTeleportOut : PictureId::RobotTeleportIn;
    // The leaving sheet has 27 frames and the arriving one 26, the same counts probe_draws() uses.
    // A teleporting robot gets no shadow.
    SpriteDraw draw = stepped(sheet, teleport_frame(*bot.teleport, out ? 27 : 26));
    draw.model =
        mat4_mul(translation(bot.pos.x - 0.0076F, bot.pos.y - (out ? 0.1045F : 0.1235F), z),
                 row_flip(sheet, draw.row));
    list.push(draw);
    return list;
  }
  if (!bot.moves && bot.api_process && call_is(*bot.api_process, "robo_scan()")) {
    const cw::ApiProcess& call = *bot.api_process;
    // A call with no delay counts as complete. This avoids dividing by zero and gives column 0.
    const double q = call.delay == 0 ? 1.0 : call.done / static_cast<double>(call.delay);
    list.push(robot_shadow(style, area, bot, bot.facing, z));
    SpriteDraw body;
    body.sheet = PictureId::RobotScan;
    body.row = robot_row(bot.facing);
    body.col = scan_column(q);
    const cw::Vec2 nudge = robot_walk_nudge(style, bot.facing);
    body.model = translation(bot.pos.x + nudge.x, bot.pos.y + nudge.y, z);
    list.push(body);
    return list;
  }
  if (!bot.moves) {
    const RobotFrame frame = idle_frame(style, bot, z);
    list.push(robot_shadow(style, area, bot, frame.facing, z));
    // Column 0 of the scan sheet is the standing pose. A scan begins and ends on the same column,
    // so the change between standing and scanning does not jump.
    list.push({PictureId::RobotScan, frame.row, 0, frame.model, 1.0F});
    return list;
  }
  const RobotFrame frame = walk_frame(style, bot, *bot.moves, z);
  if (bot.moves->reason == cw::MoveReason::Launched) {
    const double scale = launch_scale(bot.moves->moved, style.launch_max_scale);
    // The shadow is left out while the robot is drawn at 1.1 times its size or more, and comes
    // back as it lands.
    if (static_cast<float>(scale) < 1.1F)
      list.push(robot_shadow(style, area, bot, frame.facing, z));
    // The scale acts before the placement, so the robot grows about its cell's origin and its
    // position does not shift.
    list.push({PictureId::RobotWalk, frame.row, frame.col,
               mat4_mul(frame.model, uniform_scale(static_cast<float>(scale))), 1.0F});
    return list;
  }
  list.push(robot_shadow(style, area, bot, frame.facing, z));
  list.push({PictureId::RobotWalk, frame.row, frame.col, frame.model, 1.0F});
  return list;
}

// Returns the displacement after `elapsed` seconds, reaching -100 vertically at one second. Into a
// hole the fall is quadratic and straight down: -25 at half a second. Otherwise it starts more
// slowly and drifts sideways.
cw::Vec2 fall_offset(float elapsed, bool into_hole, cw::Facing facing) {
  // Indexed by Facing: eastern facings drift right, western ones left, and North and South not at
  // all.
  static constexpr std::array<float, 6> k_drift{0.0F, 0.4F, 0.25F, 0.0F, -0.25F, -0.4F};
  cw::Vec2 offset;
  if (into_hole) {
    offset.y = elapsed <= 0.0F   ? 0.0F
               : elapsed >= 1.0F ? -100.0F
                                 : easing::ease_quad_in_f32(elapsed, 0.0F, -100.0F, 1.0F);
    return offset;
  }
  offset.y = elapsed <= 0.0F   ? 0.0F
             : elapsed >= 1.0F ? -100.0F
                               : easing::ease_expo_in_f32(elapsed, 0.0F, -100.0F, 1.0F);
  const float drift = k_drift[static_cast<std::size_t>(facing)];
  // The drift is complete after a third of a second, while the exponential drop has hardly begun,
  // so the robot slides clear before it plunges.
  offset.x = elapsed <= 0.0F     ? 0.0F
             : elapsed >= 0.333F ? drift
                                 : easing::ease_cubic_out_f32(elapsed, 0.0F, drift, 0.333F);
  return offset;
}

// Uses the fall clock kept by RobotSprites. Body and shadow receive the same offset and fall
// together.
SpriteList robot_fall_draws(const Style& style, LevelArea area, const cw::Bot& bot, double now,
                            double fall_start) {
  const float elapsed = static_cast<float>(now) - static_cast<float>(fall_start);
  // Counts as a hole when the stage has no tiles, the tile is not found or its kind is Absent. Any
  // other tile selects the sideways fall.
  bool into_hole = true;
  if (bot.level && bot.level->tiles) {
    const auto found = bot.level->tiles->find(bot.tile_key);
    into_hole = found == bot.level->tiles->end() ||
                std::holds_alternative<cw::tile_kind::Absent>(found->second.variant);
  }
  const cw::Vec2 drop = fall_offset(elapsed, into_hole, bot.facing);
  // For the three southern facings the depth is taken one tile height lower, so the robot is
  // sorted with the row in front of it rather than its own.
  const bool below = bot.facing == cw::Facing::SouthEast || bot.facing == cw::Facing::South ||
                     bot.facing == cw::Facing::SouthWest;
  const float y = below ? bot.pos.y - cw::k_tile_height : bot.pos.y;
  const float z = row_depth(y, k_world_tile_depth);
  // A made-up chain lets walk_frame() keep the legs moving. The Launched reason leaves the facing
  // as it is, and no launch scale is applied here.
  cw::MoveChain chain;
  chain.reason = cw::MoveReason::Launched;
  chain.moved = (now - fall_start) * 1000.0;
  const RobotFrame frame = walk_frame(style, bot, chain, z);
  SpriteList list;
  list.push(robot_shadow(style, area, bot, frame.facing, z, drop));
  list.push({PictureId::RobotWalk, frame.row, frame.col,
             mat4_mul(frame.model, translation(drop.x, drop.y)), 1.0F});
  return list;
}

// The probe sheet holds twelve views round the circle. The six facings use unevenly spaced ones,
// so a facing cannot be turned into a view by arithmetic.
std::uint8_t probe_view(cw::Facing facing) {
  static constexpr std::array<std::uint8_t, 6> k_views{4, 6, 9, 10, 11, 3};
  return k_views[static_cast<std::size_t>(facing)];
}

// Gives the view to show partway through a turn, always within 0 to 11. A probe that is still or
// launched shows the settled view of its facing.
std::uint8_t probe_turn_view(const cw::Probe& probe) {
  if (!probe.moves || probe.moves->reason == cw::MoveReason::Launched) {
    return probe_view(probe.facing);
  }
  const cw::MoveChain& chain = *probe.moves;
  float from = 0.0F;
  float to = probe_view(probe.facing);
  if (chain.reason == cw::MoveReason::ApiCallForward) {
    from = probe_view(counter_clockwise(probe.facing));
    // Unwraps the circle so that the turn goes up through the views. From view 11 to view 3 the
    // target becomes 15; halfway is 13, which ends as view 1.
    if (to < from) to += 12.0F;
  } else {
    // Other chains start from the facing two steps clockwise and run down through the views. Here
    // the start is unwrapped: from 4 to 11 becomes from 16 to 11.
    from = probe_view(clockwise(probe.facing, 2));
    if (from < to) from += 12.0F;
  }
  // The turn is spread over the combined time of all moves. A total of zero is settled by the
  // first two branches below and does not reach the easing call.
  double total = 0.0;
  for (const cw::Move& move : chain.moves) total += static_cast<double>(move.time);
  const float moved = static_cast<float>(chain.moved);
  float value = 0.0F;
  if (chain.moved <= 0.0) {
    value = from;
  } else if (chain.moved >= total) {
    value = to;
  } else {
    value = easing::ease_linear_f32(moved, from, to - from, static_cast<float>(total));
  }
  // Brings the unwrapped value back to 0..11; the added 12 keeps a negative value from staying
  // negative.
  const auto rounded = static_cast<int>(std::round(value));
  return static_cast<std::uint8_t>(((rounded % 12) + 12) % 12);
}

// The two results are in different units: x is already multiplied by k_robot_style_unit, while y
// stays in style units because probe_draws() adds probe_height before scaling.
cw::Vec2 probe_hover(const Style& style, double time, bool still) {
  if (still) return {};
  const auto by = static_cast<float>(std::sin(static_cast<double>(style.probe_bob_y_freq) * time)) *
                  style.probe_bob_y_size;
  const auto bx = static_cast<float>(std::sin(static_cast<double>(style.probe_bob_x_freq) * time)) *
                  style.probe_bob_x_size * k_robot_style_unit;
  return {bx, by};
}

// Builds the shadow, then either a teleport cell or the body. The shadow has its own depth and
// ignores the hover, so the probe bobs above a fixed shadow.
SpriteList probe_draws(const Style& style, const cw::Probe& probe, float z_body, float z_shadow,
                       bool still, std::optional<double> teleport, bool robot_leaving,
                       double time) {
  const float s = style.probe_scale;
  SpriteList list;
  SpriteDraw shadow;
  shadow.sheet = PictureId::ProbeShadow;
  // Scaling about half the cell height keeps the shadow in place when probe_scale changes.
  shadow.model = mat4_mul(translation(probe.pos.x, probe.pos.y, z_shadow),
                          about(geometry(shadow.sheet).height * 0.5F, uniform_scale(s)));
  list.push(shadow);

  const cw::Vec2 hover = probe_hover(style, time, still);
  const float ox = probe.pos.x + hover.x;
  const float oy = (hover.y + style.probe_height) * k_robot_style_unit + probe.pos.y;
  if (teleport) {
    const PictureId sheet =
        robot_leaving ? PictureId::ProbeTeleportOut : PictureId::ProbeTeleportIn;
    SpriteDraw draw = stepped(sheet, teleport_frame(*teleport, robot_leaving ? 27 : 26));
    const Mat4 flip =
        geometry(sheet).flipped(draw.row) ? half_turn_x() : Mat4(easing::k_mat4_identity);
    // Flip and scale act about the cell's middle before the placement; the vertical correction
    // differs because the two teleport sheets do.
    draw.model = mat4_mul(translation(ox, oy - (robot_leaving ? 0.1577F : 0.0646F), z_body),
                          about(geometry(sheet).height * 0.5F, mat4_mul(uniform_scale(s), flip)));
    list.push(draw);
    return list;
  }
  // The turn view is used directly as the step in the body sheet.
  SpriteDraw body = stepped(PictureId::ProbeBody, probe_turn_view(probe));
  const Mat4 flip =
      geometry(body.sheet).flipped(body.row) ? half_turn_x() : Mat4(easing::k_mat4_identity);
  body.model = mat4_mul(translation(ox, oy, z_body), about(geometry(body.sheet).height * 0.5F,
                                                           mat4_mul(uniform_scale(s), flip)));
  list.push(body);
  return list;
}

// Matches the running call by signature and builds its cells. A robot without a call, or with one
// not named below, gives an empty list.
SpriteList robot_call_draws(const Style& style, const cw::Bot& bot, float z) {
  SpriteList list;
  if (!bot.api_process) return list;
  const cw::ApiProcess& call = *bot.api_process;
  const std::uint8_t step = call_step(call.done, static_cast<double>(call.delay));
  const cw::Vec2 offset = stage_offset(bot.level.get());
  const cw::GridPos own = bot.tile_key;
  const bool down = stands_point_down(bot.facing);
  const cw::Vec2 here = tile_origin(own, offset);
  // The tile ahead is worked out from the grid, so the effect is placed even if no tile is there.
  const cw::Vec2 front = tile_origin(tile_in_front(own, bot.facing), offset);
  const Mat4 none = easing::k_mat4_identity;
  if (call_is(call, "robo_use()")) {
    list.push(use_draw(style, here, down, step, z));
  } else if (call_is(call, "robo_scan()")) {
    const bool north_south = bot.facing == cw::Facing::North || bot.facing == cw::Facing::South;
    Mat4 turn = none;
    // South and NorthWest use their pictures unturned; the others turn one of the same two
    // pictures. North and South share CallScanB and the four slanted facings CallScanA.
    switch (bot.facing) {
      case cw::Facing::North:
      case cw::Facing::SouthEast:
        turn = half_turn_z();
        break;
      case cw::Facing::NorthEast:
        turn = half_turn_y();
        break;
      case cw::Facing::SouthWest:
        turn = half_turn_x();
        break;
      case cw::Facing::South:
      case cw::Facing::NorthWest:
        break;
    }
    list.push(turned_step(north_south ? PictureId::CallScanB : PictureId::CallScanA, step, front,
                          scan_nudge_y(style, bot.facing) * k_effect_style_unit, turn, z));
  } else if (call_is(call, "robo_location()")) {
    list.push(location_draw(here, down, z));
  } else if (call_is(call, "robo_forward_location()")) {
    // Tiles that share an edge point opposite ways, so the tile ahead gets the reverse of the
    // robot's own orientation.
    list.push(location_draw(front, !down, z));
  } else if (call_is(call, "robo_detect_adjacent()")) {
    const auto at = [&](std::int32_t dx, std::int32_t dy) {
      return tile_origin({own.x + dx, own.y + dy}, offset);
    };
    // A tile pointing down has its third neighbour above, at y + 1, and one pointing up has it
    // below, at y - 1. The side neighbours are the same tiles in both cases, but their pictures
    // are turned differently.
    if (down) {
      list.push(turned_step(PictureId::CallDetectA, step, at(0, 1), 0.0F, none, z));
      list.push(turned_step(PictureId::CallDetectB, step, at(1, 0), 0.0F, half_turn_z(), z));
      list.push(turned_step(PictureId::CallDetectB, step, at(-1, 0), 0.0F, half_turn_x(), z));
    } else {
      list.push(turned_step(PictureId::CallDetectB, step, at(1, 0), 0.0F, half_turn_y(), z));
      list.push(turned_step(PictureId::CallDetectA, step, at(0, -1), 0.0F, half_turn_z(), z));
      list.push(turned_step(PictureId::CallDetectB, step, at(-1, 0), 0.0F, none, z));
    }
  } else if (call_is(call, "robo_detect_3()")) {
    // The table already contains the mirroring and offset for the facing, so the origin passed is
    // the robot's own tile.
    list.push(detect_three_draw(k_detect_three_right[static_cast<std::size_t>(bot.facing)], here,
                                step, z));
  } else if (call_is(call, "robo_detect_3l()")) {
    list.push(detect_three_draw(k_detect_three_left[static_cast<std::size_t>(bot.facing)], here,
                                step, z));
  }
  return list;
}

// The probe's calls act on the tile it is over, so there is no tile ahead to work out, unlike in
// robot_call_draws().
SpriteList probe_call_draws(const Style& style, const cw::Probe& probe, float z) {
  SpriteList list;
  if (!probe.api_process) return list;
  const cw::ApiProcess& call = *probe.api_process;
  const std::uint8_t step = call_step(call.done, static_cast<double>(call.delay));
  const bool down = stands_point_down(probe.facing);
  const cw::Vec2 here = tile_origin(probe.tile_key, stage_offset(probe.level.get()));
  if (call_is(call, "probo_use()")) {
    list.push(use_draw(style, here, down, step, z));
  } else if (call_is(call, "probo_scan()")) {
    // The picture fits a tile pointing down and is turned half round for one pointing up. The
    // height adjustment borrows the South or North scan nudge accordingly.
    if (down) {
      list.push(turned_step(PictureId::CallScanC, step, here,
                            style.scan_s_nudge_y * k_effect_style_unit, easing::k_mat4_identity,
                            z));
    } else {
      list.push(turned_step(PictureId::CallScanC, step, here,
                            style.scan_n_nudge_y * k_effect_style_unit, half_turn_z(), z));
    }
  } else if (call_is(call, "probo_location()")) {
    list.push(location_draw(here, down, z));
  }
  return list;
}

// Builds a pad and, where there is something to show, a mark on it. The kinds not tested below
// keep pad 0 and get no mark. The two sheets used are not among those of the robot, probe or call
// classes, whose sheet() would end in a fatal error.
SpriteList usable_tile_draws(const cw::LevelStage& stage, LevelArea area,
                             const std::map<cw::GridPos, std::uint64_t>& used,
                             const cw::TriangleTile& tile, const cw::Usable& usable, float z) {
  std::uint8_t pad = 0;
  std::optional<std::uint8_t> icon;
  cw::Vec2 extra{0.0275F, 0.0875F};
  if (std::holds_alternative<cw::usable::TileId>(usable)) {
    pad = 0;
    icon = 0;
  } else if (const auto* power = std::get_if<cw::usable::PowerSwitch>(&usable)) {
    bool on = power->initially_on;
    // The live state is read from the tile that carries the switch's label. initially_on stands
    // when no tile has that label.
    if (const auto carrier = stage.tile_by_label(power->label)) {
      on = stage.is_powered(carrier->pos.x, carrier->pos.y);
    }
    pad = on ? 0 : 1;
    icon = on ? 5 : 6;
  } else if (const auto* store = std::get_if<cw::usable::Direction>(&usable)) {
    // The use count is the index of the next direction. With two directions, one use shows
    // directions[1]; after two uses the store is spent, its pad changes and the mark goes. A tile
    // not in the map counts as unused.
    const auto found = used.find(tile.pos);
    const std::uint64_t n = found == used.end() ? 0 : found->second;
    const bool spent = n >= store->directions.size();
    pad = spent ? 1 : 0;
    if (!spent) {
      // The arrows replace the default `extra`, since each needs its own shift to look centred on
      // the pad.
      switch (store->directions[n]) {
        case cw::StoreDirection::Up:
          icon = 1;
          extra = {0.025F, 0.095F};
          break;
        case cw::StoreDirection::Right:
          icon = 2;
          extra = {0.0375F, 0.085F};
          break;
        case cw::StoreDirection::Down:
          icon = 3;
          extra = {0.025F, 0.0725F};
          break;
        case cw::StoreDirection::Left:
          icon = 4;
          extra = {0.015F, 0.085F};
          break;
      }
    }
  }
  const cw::Vec2 o = tile_origin(tile.pos, tile.level_offset);
  // The pad and mark offsets depend on which way the tile points, because the middle of the
  // triangle lies at a different height.
  const cw::Vec2 pad_nudge =
      tile.point_down ? cw::Vec2{-0.01F, 0.38F} : cw::Vec2{-0.0025F, 0.1475F};
  const cw::Vec2 icon_nudge =
      tile.point_down ? cw::Vec2{-0.025F, 0.3975F} : cw::Vec2{-0.0175F, 0.165F};
  SpriteList list;
  SpriteDraw pad_draw;
  pad_draw.sheet = PictureId::UsableIcons;
  pad_draw.col = pad;
  // Three looks: Scaffold uses row 0, Deep row 2 and the remaining areas row 1.
  pad_draw.row = area == LevelArea::Scaffold ? 0 : area == LevelArea::Deep ? 2 : 1;
  pad_draw.model = mat4_mul(translation(o.x + pad_nudge.x, o.y + pad_nudge.y, z),
                            row_flip(pad_draw.sheet, pad_draw.row));
  list.push(pad_draw);
  if (icon) {
    SpriteDraw icon_draw;
    icon_draw.sheet = PictureId::UsableMarks;
    icon_draw.col = *icon;
    // The small depth difference keeps the mark from sharing the pad's depth.
    icon_draw.model =
        translation(o.x + icon_nudge.x + extra.x, o.y + icon_nudge.y + extra.y, z - 2.1739132e-5F);
    list.push(icon_draw);
  }
  return list;
}

}  // namespace tessarine::views::world
