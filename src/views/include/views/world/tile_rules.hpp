// The rules of the floor view as plain functions: which part of the world shows right of the
// code panel and which stages fall inside it, how deep a tile lies, which cell and alpha a tile
// takes, how strongly an open exit glows, the pulsing cells of a dark stage, and the whole
// sequence of queues and flushes that draws one stage. The tile view only carries these steps
// out on its sheets, so every rule is checked here without a GPU. Main thread (pure).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute/world/codeable/robot.hpp"
#include "tessarine_compute/world/level_stage.hpp"
#include "views/depth_layers.hpp"
#include "views/world/decals.hpp"
#include "views/world/sprite_frames.hpp"
#include "views/world/sprite_sheet.hpp"

namespace tessarine::views::world {

// The pair of depths a stage is drawn at.
struct TileDepths {
  float tile_z = k_world_tile_depth;
  float overlay_z = k_world_overlay_depth;
};

// A rectangle of the world in world units.
struct WorldRect {
  float left = 0.0F;
  float right = 0.0F;
  float bottom = 0.0F;
  float top = 0.0F;

  friend bool operator==(const WorldRect&, const WorldRect&) = default;
};

// The part of the world a window of `width` x `height` pixels shows right of a code panel that
// covers `panel_fraction` of its width, for a camera centred on (cx, cy) with half height `zoom`.
[[nodiscard]] WorldRect visible_world(float width, float height, float cx, float cy, float zoom,
                                      float panel_fraction);

// Whether a stage with `bounds` reaches into `rect`, allowing one tile's width and height of
// margin so that a tile half in view is drawn.
[[nodiscard]] bool stage_visible(const compute::world::StageBounds& bounds, const WorldRect& rect);

// The depth of a tile at `tile_z`: rows further up lie further back, and a point-down tile a
// hair behind the point-up tiles of its row.
[[nodiscard]] float tile_depth(const compute::world::TriangleTile& tile, float tile_z);

// The sheets of the tile view that a stage plan queues on and flushes.
enum class TileSheet : std::uint8_t {
  Tiles,
  DeepTiles,
  Teleporter,
  UsableIcons,
  UsableMarks,
  Decals,
  DeepDecals,
};

// One cell on one of the tile view's sheets.
struct TileCell {
  TileSheet sheet = TileSheet::Tiles;
  std::uint8_t row = 0;
  std::uint8_t col = 0;
  float alpha = 1.0F;

  friend bool operator==(const TileCell&, const TileCell&) = default;
};

// How many plain faces each tip of the deep's basalt has on its sheet: the first in rows 0 and 1,
// the others in rows 3 (point-down) and 4 (point-up).
inline constexpr std::uint8_t k_deep_faces = 4;

// Which of the deep's plain faces tile `tile` of level `level_id` shows (below k_deep_faces):
// picked by a hash of the level id and the tile's world position, as its decals are, so a tile
// keeps its face in every frame while the glowing seams change from tile to tile.
[[nodiscard]] std::uint8_t deep_face(std::string_view level_id,
                                     const compute::world::TriangleTile& tile);

// The floor cell of a tile in `area`; a plain deep tile shows its `face`.
[[nodiscard]] TileCell tile_cell(LevelArea area, bool point_down, bool unknown, bool highlighted,
                                 float deep_unknown_alpha, std::uint8_t face);

// The alpha of an open exit's glow at `time` seconds: a pulse about the style's middle value,
// weaker in the deep and stronger (at most 1) on the scaffold.
[[nodiscard]] float exit_glow_alpha(LevelArea area, double time, float mid_alpha,
                                    float phase_speed);

// What a launcher tile shows of the robot on it: the charge as a fraction of a full one.
[[nodiscard]] float launcher_charge_shown(const compute::world::Bot* robot,
                                          compute::world::GridPos pos);

// One step of drawing a stage: queue a cell, flush a sheet, or hand a launcher tile to the
// launcher drawing (which flushes what it needs itself).
struct StageStep {
  enum class Kind : std::uint8_t { Queue, Flush, Launcher };
  Kind kind = Kind::Queue;
  TileSheet sheet = TileSheet::Tiles;
  SpriteInstance instance{};                           // Queue
  const compute::world::TriangleTile* tile = nullptr;  // Launcher
  std::uint8_t direction = 0;                          // Launcher
  float charge = 0.0F;                                 // Launcher
  float z = 0.0F;                                      // Launcher
};

// What drawing one stage depends on.
struct StageInputs {
  const compute::world::LevelStage* stage = nullptr;
  const compute::world::Bot* robot = nullptr;  // the robot standing on this stage, if any
  LevelArea area = LevelArea::Shallow;
  std::string_view level_id;
  TileDepths depths;
  bool mark_start = true;  // the start tile is highlighted
  bool decals = true;      // plain and usable tiles get their decals
  double time = 0.0;       // the frame's clock, seconds
  const compute::style::Style* style = nullptr;
  DecalThresholds thresholds;
};

// The whole sequence of queues and flushes that draws a stage's floor, back rows first, ending
// with every sheet flushed. `steps` and `order` are reused buffers (cleared here).
void plan_stage(const StageInputs& in, std::vector<StageStep>& steps,
                std::vector<const compute::world::TriangleTile*>& order);

// The pulsing cells of the unknown layout of a dark stage: every tile, absent ones included,
// back rows first, with alphas from a generator seeded by the level id, then one flush.
void plan_shimmer(const compute::world::LevelStage& stage, std::string_view level_id,
                  LevelArea area, double time, float deep_unknown_alpha,
                  std::vector<StageStep>& steps,
                  std::vector<const compute::world::TriangleTile*>& order);

}  // namespace tessarine::views::world
