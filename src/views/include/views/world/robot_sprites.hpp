// The robot on screen: its shadow and its body standing, walking, turning, scanning, being
// thrown, teleporting or falling, drawn over the tiles from the robot's record in the newest
// snapshot. The only state kept is when the robot was first seen fallen. Main thread.
#pragma once

#include <optional>

#include "draw/gfx_context.hpp"
#include "tessarine_compute/world/codeable/robot.hpp"
#include "views/component.hpp"
#include "views/frame.hpp"
#include "views/world/sprite_frames.hpp"
#include "views/world/sprite_sheet.hpp"

namespace tessarine::views::world {

// The robot component of the renderer.
class RobotSprites final : public Component {
 public:
  // Builds the five sheets; a resource the GPU refuses stops the program.
  explicit RobotSprites(draw::GfxContext& graphics);

  // Draws into the graphics context's current views from now on.
  void update_targets(draw::GfxContext& graphics) override;

  // Draws the current level's robot; nothing while the facility, the title screen or the
  // reference panel is in front, on a dark stage, or on a solved stage once the unlock scan
  // has ended.
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

  // Queues and flushes the shadow and body of one robot at depth z with the frame's view and
  // projection.
  void draw_robot(draw::GfxContext& graphics, const FrameContext& frame, LevelArea area,
                  const compute::world::Bot& bot, float z);

  // When the robot was first drawn fallen; absent while it is not fallen.
  [[nodiscard]] std::optional<double> fall_start() const { return fall_start_; }

 private:
  void draw_list(draw::GfxContext& graphics, const FrameContext& frame, const SpriteList& list);
  SpriteSheet& sheet(PictureId id);

  SpriteSheet shadow_;
  SpriteSheet walk_;
  SpriteSheet scan_;
  SpriteSheet teleport_in_;
  SpriteSheet teleport_out_;
  std::optional<double> fall_start_;
};

}  // namespace tessarine::views::world
