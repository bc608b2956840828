// The frame choosers of the robot, the probe, the call animations and the usable tiles: pure
// functions from a unit's record, the style and the time to the cells to draw (sheet, row,
// column, model matrix with its depth, alpha). The sprite components only queue and flush what
// these return, so every animation rule is checked here without a GPU. Main thread (pure; any
// thread could call them, but the stage records they read belong to the snapshot).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "picture_catalog.hpp"
#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute/world/codeable/probe.hpp"
#include "tessarine_compute/world/codeable/robot.hpp"
#include "tessarine_compute_common/matrix.hpp"

namespace tessarine::views::world {

namespace cw = compute::world;
using compute::common::Mat4;
using pictures::PictureId;

// The area of a level: it picks tile pictures, decals and shadows.
// ORDER: the level record's area number (0 to 3).
enum class LevelArea : std::uint8_t { Scaffold, Shallow, Underground, Deep };

// The area of a level's area number; numbers beyond the table count as Deep.
[[nodiscard]] LevelArea level_area(std::uint8_t area);

// One cell to draw: which sheet, which cell, where (the translation's z is the depth) and how
// opaque.
struct SpriteDraw {
  PictureId sheet = PictureId::RobotWalk;
  std::uint8_t row = 0;
  std::uint8_t col = 0;
  Mat4 model = compute::common::k_mat4_identity;
  float alpha = 1.0F;

  // The depth the cell is drawn at.
  [[nodiscard]] float depth() const { return model[14]; }
};

// A few cells, drawn (and flushed) in order; a fixed array so choosing allocates nothing.
struct SpriteList {
  std::array<SpriteDraw, 3> items{};
  std::uint8_t count = 0;

  void push(const SpriteDraw& draw) { items[count++] = draw; }
  [[nodiscard]] const SpriteDraw* begin() const { return items.data(); }
  [[nodiscard]] const SpriteDraw* end() const { return items.data() + count; }
  [[nodiscard]] bool empty() const { return count == 0; }
};

// ---- Matrices --------------------------------------------------------------------------------

// Translation by (x, y, z).
[[nodiscard]] Mat4 translation(float x, float y, float z = 0.0F);
// Scale by s on every axis.
[[nodiscard]] Mat4 uniform_scale(float s);
// A half turn about the x axis: upside down.
[[nodiscard]] Mat4 half_turn_x();
// A half turn about the y axis: left-right mirrored.
[[nodiscard]] Mat4 half_turn_y();
// A half turn in the plane.
[[nodiscard]] Mat4 half_turn_z();
// `m` applied about the horizontal line y = h: translation (0, h) x m x translation (0, -h).
[[nodiscard]] Mat4 about(float h, const Mat4& m);
// The half turn that shows a cell of an upside-down atlas row upright: about the middle of a
// cell of `sheet`; the identity for rows stored upright.
[[nodiscard]] Mat4 row_flip(PictureId sheet, std::uint8_t row);

// ---- Shared rules ----------------------------------------------------------------------------

// World units per style unit of the robot's and the probe's nudges.
inline constexpr float k_robot_style_unit = 0.0019F;
// World units per style unit of the call and launcher nudges.
inline constexpr float k_effect_style_unit = 0.0025F;

// Whether a unit facing `facing` stands on a point-down triangle.
[[nodiscard]] bool stands_point_down(cw::Facing facing);
// The facing one step counter-clockwise.
[[nodiscard]] cw::Facing counter_clockwise(cw::Facing facing);
// The facing `steps` steps clockwise.
[[nodiscard]] cw::Facing clockwise(cw::Facing facing, int steps);
// The grid position of the tile in front of a unit at `pos` facing `facing`.
[[nodiscard]] cw::GridPos tile_in_front(cw::GridPos pos, cw::Facing facing);
// A stage's place in the world, read from any of its tiles; (0, 0) for a stage without tiles.
[[nodiscard]] cw::Vec2 stage_offset(const cw::LevelStage* stage);
// The sprite origin of grid position `pos` on a stage at `offset`.
[[nodiscard]] cw::Vec2 tile_origin(cw::GridPos pos, cw::Vec2 offset);
// Whether the tile at `pos` of `stage` is an exit that is powered.
[[nodiscard]] bool on_powered_exit(const cw::LevelStage* stage, cw::GridPos pos);

// Whether an entry's run has ended: no current phase, and a result came after the run began.
[[nodiscard]] bool run_has_ended(const compute::codeinput::CodeEntryState& entry);

// The step (0 to 23) of a 24-step call animation after `elapsed` of `duration` time units.
[[nodiscard]] std::uint8_t call_step(double elapsed, double duration);

// Whether a call in progress is the game function with signature `signature`, compared field by
// field with the table's entry.
[[nodiscard]] bool call_is(const cw::ApiProcess& call, std::string_view signature);

// ---- Robot -----------------------------------------------------------------------------------

// The atlas row of a facing on the walking and scanning sheets.
[[nodiscard]] std::uint8_t robot_row(cw::Facing facing);

// The body nudge of a facing in world units.
[[nodiscard]] cw::Vec2 robot_walk_nudge(const compute::style::Style& style, cw::Facing facing);
// The shadow's nudge from the body of a facing, in world units.
[[nodiscard]] cw::Vec2 robot_shadow_nudge(const compute::style::Style& style, cw::Facing facing);

// A walking or standing frame: the body's translation, the facing whose nudges it used, its cell.
struct RobotFrame {
  Mat4 model = compute::common::k_mat4_identity;
  cw::Facing facing = cw::Facing::North;
  std::uint8_t row = 0;
  std::uint8_t col = 0;
};

// The walking frame of `bot` in `chain`: robo_fps frames a second from column 8, wrapping.
[[nodiscard]] RobotFrame walk_frame(const compute::style::Style& style, const cw::Bot& bot,
                                    const cw::MoveChain& chain, float z);
// The standing frame: facing the viewer on a powered exit, else the robot's own facing.
[[nodiscard]] RobotFrame idle_frame(const compute::style::Style& style, const cw::Bot& bot,
                                    float z);

// The scanning column at `q` (0 to 1) of the call: up through 0..7, hold 8, back down.
[[nodiscard]] std::uint8_t scan_column(double q);

// The scale of a launched robot `moved` milliseconds into its flight.
[[nodiscard]] double launch_scale(double moved, double max_scale);

// The frame (0 to last) of a teleport with `left` seconds of its animation left.
[[nodiscard]] std::uint8_t teleport_frame(double left, std::uint8_t frames);

// The robot's shadow and body at depth z, as drawn when it is not fallen.
[[nodiscard]] SpriteList robot_draws(const compute::style::Style& style, LevelArea area,
                                     const cw::Bot& bot, float z);

// How far a fallen robot has dropped `elapsed` seconds after its fall began.
[[nodiscard]] cw::Vec2 fall_offset(float elapsed, bool into_hole, cw::Facing facing);

// The shadow and body of a fallen robot, `since` seconds (f64) after the fall was first drawn.
[[nodiscard]] SpriteList robot_fall_draws(const compute::style::Style& style, LevelArea area,
                                          const cw::Bot& bot, double now, double fall_start);

// ---- Probe -----------------------------------------------------------------------------------

// The body view (0 to 11) of a facing.
[[nodiscard]] std::uint8_t probe_view(cw::Facing facing);

// The body view shown now: turning smoothly through the chain when the probe turns or moves.
[[nodiscard]] std::uint8_t probe_turn_view(const cw::Probe& probe);

// The probe's hover offset in world units at `time` (seconds), none when it hangs still.
[[nodiscard]] cw::Vec2 probe_hover(const compute::style::Style& style, double time, bool still);

// The probe's shadow and body, or its teleport beam.
[[nodiscard]] SpriteList probe_draws(const compute::style::Style& style, const cw::Probe& probe,
                                     float z_body, float z_shadow, bool still,
                                     std::optional<double> teleport, bool robot_leaving,
                                     double time);

// ---- Calls -----------------------------------------------------------------------------------

// The cells of the robot's call animation, in drawing order; empty for other calls.
[[nodiscard]] SpriteList robot_call_draws(const compute::style::Style& style, const cw::Bot& bot,
                                          float z);

// The cells of the probe's call animation; empty for other calls.
[[nodiscard]] SpriteList probe_call_draws(const compute::style::Style& style,
                                          const cw::Probe& probe, float z);

// ---- Usable tiles ----------------------------------------------------------------------------

// The pad and icon of a usable tile, on `UsableIcons` and `UsableMarks`.
[[nodiscard]] SpriteList usable_tile_draws(const cw::LevelStage& stage, LevelArea area,
                                           const std::map<cw::GridPos, std::uint64_t>& used,
                                           const cw::TriangleTile& tile, const cw::Usable& usable,
                                           float z);

}  // namespace tessarine::views::world
