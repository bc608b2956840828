// The floor view's rules and the stage plan. Main thread (pure).
#include "views/world/tile_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "tessarine_compute_common/rect.hpp"
#include "views/depth_layers.hpp"

namespace tessarine::views::world {
namespace {

namespace tk = compute::world::tile_kind;

// A launch throws the robot only after this many time units of its chain.
constexpr double k_launch_lead_in = 1000.0;

// Queuing only appends the sprite to its sheet's list; nothing shows until a flush step for the
// same sheet runs. The place of the flushes in a plan therefore decides what is drawn over what.
StageStep queue_step(TileSheet sheet, const SpriteInstance& instance) {
  StageStep step;
  step.kind = StageStep::Kind::Queue;
  step.sheet = sheet;
  step.instance = instance;
  return step;
}

StageStep flush_step(TileSheet sheet) {
  StageStep step;
  step.kind = StageStep::Kind::Flush;
  step.sheet = sheet;
  return step;
}

// Lists the stage's tiles with their depths, largest depth first; ties keep the map's order.
void sort_back_to_front(const compute::world::TileMap& tiles, float tile_z,
                        std::vector<const compute::world::TriangleTile*>& order) {
  order.clear();
  // The list points at the map's own tiles, so the map must stay alive and unchanged until the
  // plan built from it has been carried out.
  for (const auto& [pos, tile] : tiles) order.push_back(&tile);
  std::ranges::stable_sort(order, [tile_z](const auto* a, const auto* b) {
    return tile_depth(*a, tile_z) > tile_depth(*b, tile_z);
  });
}

// Whole units, rounded down: 1234.9 gives 1234, while 0.7 and negative values give 0. The negated
// test also sends NaN to 0, which `down <= 0.0` would let through to the cast.
std::uint64_t clamp_to_u64(double ms) {
  const double down = std::floor(ms);
  if (!(down > 0.0)) return 0;
  // As a double this literal is 2^64, the first value that no longer fits, and casting such a
  // value would be undefined.
  if (down >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(down);
}

TileSheet usable_sheet(PictureId id) {
  return id == PictureId::UsableIcons ? TileSheet::UsableIcons : TileSheet::UsableMarks;
}

}  // namespace

// `zoom` is half the visible height in world units and the aspect ratio scales the width: at zoom
// 2 in a 1600 by 900 window, the top is cy + 2 and the right edge about cx + 3.56. Only the left
// edge depends on the panel, so a stage wholly behind it can be skipped. `height` must not be
// zero.
WorldRect visible_world(float width, float height, float cx, float cy, float zoom,
                        float panel_fraction) {
  const auto panel_px =
      static_cast<float>(static_cast<double>(width) * static_cast<double>(panel_fraction));
  const float aspect = width / height;
  WorldRect rect;
  rect.left = cx + zoom * aspect * compute::common::gl_x(panel_px, width);
  rect.right = cx + zoom * aspect;
  rect.bottom = cy - zoom;
  rect.top = cy + zoom;
  return rect;
}

// An overlap test of two boxes, with the stage's box widened by one tile on every side, so a stage
// less than a tile outside the view still counts as visible. Touching edges count too.
bool stage_visible(const compute::world::StageBounds& bounds, const WorldRect& rect) {
  using compute::world::k_tile_height;
  using compute::world::k_tile_width;
  return bounds.max.x + k_tile_width >= rect.left && bounds.min.x - k_tile_width <= rect.right &&
         bounds.max.y + k_tile_height >= rect.bottom && bounds.min.y - k_tile_height <= rect.top;
}

// The level offset goes into the row's height, so a shifted tile is sorted by where it is drawn.
// The nudge keeps the two orientations within one row at different depths.
float tile_depth(const compute::world::TriangleTile& tile, float tile_z) {
  const float y =
      static_cast<float>(tile.pos.y) * compute::world::k_tile_height + tile.level_offset.y;
  float z = row_depth(y, tile_z);
  if (tile.point_down) z += k_point_down_nudge;
  return z;
}

// The face comes from a hash of the level id and the tile's origin, so it needs no storage and is
// the same in each frame. Changing what is written to the hasher, or its order, would change the
// faces of existing levels.
std::uint8_t deep_face(std::string_view level_id, const compute::world::TriangleTile& tile) {
  const compute::world::Vec2 origin = tile_origin(tile.pos, tile.level_offset);
  FxHasher hasher;
  hasher.write_text(level_id);
  hasher.write_f32(origin.x);
  hasher.write_f32(origin.y);
  // A word of its own, so the face is drawn apart from the tile's decals.
  hasher.write_u64(k_deep_faces);
  Xoshiro256pp generator(hasher.finish());
  return static_cast<std::uint8_t>(generator.next_u64() % k_deep_faces);
}

// The states are ranked: unknown hides highlighting, and highlighting hides a deep tile's face.
// Outside the deep area the face and `deep_unknown_alpha` are ignored.
TileCell tile_cell(LevelArea area, bool point_down, bool unknown, bool highlighted,
                   float deep_unknown_alpha, std::uint8_t face) {
  TileCell cell;
  cell.row = point_down ? 0 : 1;
  if (area == LevelArea::Deep) {
    cell.sheet = TileSheet::DeepTiles;
    if (unknown) {
      cell.col = 2;
      cell.alpha = deep_unknown_alpha;
    } else if (highlighted) {
      cell.col = 1;
    } else if (face % k_deep_faces != 0) {
      // The remaining faces have rows of their own: a remainder of 3 on a tile that points down
      // gives row 3, column 2. Remainder 0 keeps the plain row chosen above.
      cell.row = point_down ? 3 : 4;
      cell.col = static_cast<std::uint8_t>(face % k_deep_faces - 1);
    }
    return cell;
  }
  cell.sheet = TileSheet::Tiles;
  if (unknown) {
    cell.col = 0;
  } else if (area == LevelArea::Scaffold) {
    cell.col = highlighted ? 1 : 2;
  } else {
    cell.col = highlighted ? 3 : 4;
  }
  return cell;
}

// The sine swings around `mid_alpha` and peaks at 1: with 0.75 it runs from 0.5 to 1. The deep
// area shifts that to 0.4 to 0.9.
float exit_glow_alpha(LevelArea area, double time, float mid_alpha, float phase_speed) {
  const float g = (1.0F - mid_alpha) * std::sin(static_cast<float>(time) * phase_speed) + mid_alpha;
  switch (area) {
    case LevelArea::Deep:
      return g - 0.1F;
    case LevelArea::Scaffold:
      // The raised wave would reach 1.1 at its peak, so it is capped.
      return std::min(g + 0.1F, 1.0F);
    default:
      return g;
  }
}

// Zero unless the robot stands on this very tile and carries a charge. A running API process takes
// precedence over a move as the source of the elapsed time; with neither, `elapsed` stays empty
// and `fraction` has to work without it.
float launcher_charge_shown(const compute::world::Bot* robot, compute::world::GridPos pos) {
  if (robot == nullptr || !(robot->tile_key == pos) || !robot->launcher_charge) return 0.0F;
  std::optional<std::uint64_t> elapsed;
  const bool launched =
      robot->moves && robot->moves->reason == compute::world::MoveReason::Launched;
  if (robot->api_process) {
    elapsed = clamp_to_u64(robot->api_process->done);
  } else if (robot->moves) {
    // For a launch the time counts from the end of the lead-in: 1500 units moved give 500, and 400
    // give 0.
    const double moved =
        launched ? std::max(robot->moves->moved - k_launch_lead_in, 0.0) : robot->moves->moved;
    elapsed = clamp_to_u64(moved);
  }
  const float charge = robot->launcher_charge->fraction(elapsed, launched);
  // Clamping does not remove a NaN, so it is turned into 0 first.
  if (std::isnan(charge)) return 0.0F;
  return std::clamp(charge, 0.0F, 1.0F);
}

// Turns one stage into an ordered list of steps without drawing anything. Launcher steps keep
// pointers to the stage's tiles, so the stage must outlive the plan. Both buffers are emptied
// before the inputs are checked, so missing input leaves an empty plan and not the last stage's.
void plan_stage(const StageInputs& in, std::vector<StageStep>& steps,
                std::vector<const compute::world::TriangleTile*>& order) {
  steps.clear();
  order.clear();
  if (in.stage == nullptr || in.style == nullptr || !in.stage->tiles) return;
  const compute::world::LevelStage& stage = *in.stage;
  const compute::style::Style& style = *in.style;
  sort_back_to_front(*stage.tiles, in.depths.tile_z, order);
  for (const compute::world::TriangleTile* tile_ptr : order) {
    const compute::world::TriangleTile& tile = *tile_ptr;
    const bool absent = std::holds_alternative<tk::Absent>(tile.variant);
    // An absent tile that is also unknown is still drawn, as an unknown one.
    if (absent && !tile.unknown) continue;
    const float z = tile_depth(tile, in.depths.tile_z);
    const compute::world::Vec2 origin = tile_origin(tile.pos, tile.level_offset);
    const Mat4 at = translation(origin.x, origin.y, z);
    const bool is_exit = std::holds_alternative<tk::Exit>(tile.variant);
    const bool highlighted = is_exit || (in.mark_start && tile.pos == stage.bot_initial.pos);
    const auto* launcher = std::get_if<tk::Launcher>(&tile.variant);
    if (launcher != nullptr) {
      // A launcher is drawn as soon as its step runs, while ordinary tiles wait in their queue.
      // Flushing first puts the tiles sorted before it on the screen ahead of it.
      steps.push_back(flush_step(TileSheet::Tiles));
      StageStep step;
      step.kind = StageStep::Kind::Launcher;
      step.tile = &tile;
      step.direction = static_cast<std::uint8_t>(launcher->side);
      step.charge = launcher_charge_shown(in.robot, tile.pos);
      step.z = z;
      steps.push_back(step);
    } else {
      const TileCell cell = tile_cell(in.area, tile.point_down, tile.unknown, highlighted,
                                      style.deep_unknown_alpha, deep_face(in.level_id, tile));
      steps.push_back(queue_step(cell.sheet, sprite_instance(at, cell.row, cell.col, cell.alpha)));
    }
    bool glowed = false;
    if (!tile.unknown && stage.is_powered(tile.pos.x, tile.pos.y)) {
      // The glow goes over the floor, so the tiles queued so far, this one included, must be drawn
      // before it.
      steps.push_back(flush_step(TileSheet::Tiles));
      steps.push_back(flush_step(TileSheet::DeepTiles));
      const float alpha = exit_glow_alpha(in.area, in.time, style.teleporter_mid_alpha,
                                          style.teleporter_phase_speed);
      // The teleporter sheet has its rows the other way round from the tile sheets: row 1 points
      // down here.
      steps.push_back(queue_step(TileSheet::Teleporter,
                                 sprite_instance(at, tile.point_down ? 1 : 0, 0, alpha)));
      // Flushed at once, so that tiles later in the order are drawn after this glow.
      steps.push_back(flush_step(TileSheet::Teleporter));
      glowed = true;
    }
    const auto* usable = std::get_if<tk::Usable>(&tile.variant);
    // A glow takes the place of the usable's own icons and marks.
    if (usable != nullptr && !glowed) {
      for (const SpriteDraw& draw :
           usable_tile_draws(stage, in.area, stage.used_directions, tile, usable->usable, z)) {
        steps.push_back(queue_step(usable_sheet(draw.sheet),
                                   sprite_instance(draw.model, draw.row, draw.col, draw.alpha)));
      }
    }
    // Exits, a marked start and unknown tiles stay free of decals.
    if (in.decals && !highlighted && !tile.unknown) {
      const DecalChoice choice =
          floor_decals(in.thresholds, in.level_id, in.area, *stage.tiles, tile);
      // On a usable tile the decal gets a depth of its own, apart from the `z` handed to the
      // usable's draws. This holds even when a glow replaced them.
      const float decal_z = usable != nullptr ? z - k_usable_decal_nudge : z;
      const Mat4 decal_at = translation(origin.x, origin.y, decal_z);
      for (const auto& decal : choice.decals) {
        if (!decal) continue;
        steps.push_back(queue_step(decal->deep ? TileSheet::DeepDecals : TileSheet::Decals,
                                   sprite_instance(decal_at, decal->row, decal->col)));
      }
      // Scenery must be complete before the next tile is planned, so these sheets are flushed
      // here, this tile's decals included.
      if (choice.scaffold_scenery) {
        for (const TileSheet sheet :
             {TileSheet::Tiles, TileSheet::UsableIcons, TileSheet::UsableMarks, TileSheet::Decals,
              TileSheet::DeepDecals}) {
          steps.push_back(flush_step(sheet));
        }
      }
    }
  }
  // Draws whatever is still queued, floor first, then usables, then decals. The teleporter sheet
  // is not listed because each glow is flushed where it is queued.
  for (const TileSheet sheet : {TileSheet::Tiles, TileSheet::DeepTiles, TileSheet::UsableIcons,
                                TileSheet::UsableMarks, TileSheet::Decals, TileSheet::DeepDecals}) {
    steps.push_back(flush_step(sheet));
  }
}

// The generator is seeded from the level id alone, so each frame draws the same numbers and only
// `time` moves the shimmer.
void plan_shimmer(const compute::world::LevelStage& stage, std::string_view level_id,
                  LevelArea area, double time, float deep_unknown_alpha,
                  std::vector<StageStep>& steps,
                  std::vector<const compute::world::TriangleTile*>& order) {
  steps.clear();
  order.clear();
  if (!stage.tiles) return;
  FxHasher hasher;
  hasher.write_text(level_id);
  Xoshiro256pp generator(hasher.finish());
  sort_back_to_front(*stage.tiles, k_world_tile_depth, order);
  const bool deep = area == LevelArea::Deep;
  for (const compute::world::TriangleTile* tile : order) {
    // Each tile takes exactly two numbers, in sorted order. Skipping a tile before these draws, or
    // swapping them, would change the shimmer of the tiles after it.
    const float a = generator.uniform_f32(0.5F, 1.0F);
    const double phase = generator.uniform_f64(0.0, 100.0);
    const auto s = static_cast<float>(std::sin(time + phase));
    // The sine is mapped to 0 to 1 and scaled by the tile's own strength: strength 0.8 and sine
    // 0.5 give 0.6.
    const float alpha = a * (s * 0.5F + 0.5F);
    const compute::world::Vec2 origin = tile_origin(tile->pos, tile->level_offset);
    const Mat4 at = translation(origin.x, origin.y, tile_depth(*tile, k_world_tile_depth));
    const auto row = static_cast<std::uint8_t>(tile->point_down ? 0 : 1);
    if (deep) {
      // Column 2 here and column 0 below are the unknown cells that `tile_cell` picks, so a dark
      // stage looks like unknown floor.
      steps.push_back(queue_step(TileSheet::DeepTiles,
                                 sprite_instance(at, row, 2, alpha * deep_unknown_alpha)));
    } else {
      steps.push_back(
          queue_step(TileSheet::Tiles, sprite_instance(at, row, 0, std::clamp(alpha, 0.0F, 1.0F))));
    }
  }
  steps.push_back(flush_step(deep ? TileSheet::DeepTiles : TileSheet::Tiles));
}

}  // namespace tessarine::views::world
