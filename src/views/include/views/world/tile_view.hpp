// The floor of the level being played: every tile of every visible stage back to front, the
// start and exit highlights, the glow of an open exit, decals, launchers and usable tiles, the
// pulsing cells of a dark stage's unknown layout, the labels of variables holding a location,
// and the animation of the call in progress. The information panel draws its demonstration
// stages with a tile view of its own. The drawing order comes from the stage plan of
// tile_rules.hpp; this component only carries it out. Main thread.
#pragma once

#include <string_view>
#include <vector>

#include "draw/gfx_context.hpp"
#include "draw/line_spread_brush.hpp"
#include "draw/text_brush.hpp"
#include "views/component.hpp"
#include "views/frame.hpp"
#include "views/world/launcher_sprites.hpp"
#include "views/world/probe_sprites.hpp"
#include "views/world/sprite_sheet.hpp"
#include "views/world/stack_locations.hpp"
#include "views/world/tile_rules.hpp"

namespace tessarine::views::world {

// How a stage is dressed: the world marks the start tile and adds decals, the information
// panel's demonstrations do neither.
struct StageLook {
  TileDepths depths;
  bool mark_start = true;
  bool decals = true;
};

// The look of the world's stages and of the information panel's demonstrations.
inline constexpr StageLook k_world_look{
    .depths = {k_world_tile_depth, k_world_overlay_depth}, .mark_start = true, .decals = true};
inline constexpr StageLook k_panel_look{
    .depths = {k_panel_tile_depth, k_panel_overlay_depth}, .mark_start = false, .decals = false};

// The tile view component.
class TileView final : public Component {
 public:
  // Builds the sheets, the label text brush and the line-spread brush; a resource the GPU
  // refuses stops the program.
  explicit TileView(draw::GfxContext& graphics);

  // Draws into the graphics context's current views from now on.
  void update_targets(draw::GfxContext& graphics) override;

  // Draws the floor of the current level, or nothing while a full screen covers the world.
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

  // Draws one stage; `robot` is the robot standing on it (labels and its call animation are
  // drawn only then). Every sheet is flushed when it returns.
  void draw_level(draw::GfxContext& graphics, const FrameContext& frame,
                  const compute::world::LevelStage& stage, const compute::world::Bot* robot,
                  LevelArea area, std::string_view level_id, const StageLook& look);

  // The sheets of the game functions' call animations, which the information panel's
  // demonstrations draw their probe's call with.
  [[nodiscard]] CallSprites& call_sprites() { return call_sprites_; }

 private:
  SpriteSheet& sheet(TileSheet id);
  void run_steps(draw::GfxContext& graphics, const FrameContext& frame, LevelArea area);
  void draw_labels(draw::GfxContext& graphics, const FrameContext& frame,
                   const compute::world::LevelStage& stage);

  SpriteSheet tile_sheet_;
  SpriteSheet deep_tile_sheet_;
  draw::TextBrush label_text_;
  draw::LineSpreadBrush line_spread_;
  SpriteSheet teleporter_sheet_;
  SpriteSheet usable_icons_;
  SpriteSheet usable_marks_;
  CallSprites call_sprites_;
  SpriteSheet decal_sheet_;
  SpriteSheet deep_decal_sheet_;
  LauncherSprites launcher_sprites_;

  // Reused from frame to frame so drawing allocates nothing once warm.
  std::vector<StageStep> steps_;
  std::vector<const compute::world::TriangleTile*> order_;
  std::vector<LaunchBurst> bursts_;
  LocationList labels_;
  compute::font::TextSection label_section_;
};

}  // namespace tessarine::views::world
