// The probe on screen and the animations of game-function calls: the probe's shadow, its
// hovering body that turns through twelve views and its teleport beams; the sheets of the call
// animations (scans, uses, locations, detections) drawn on the tiles a call concerns; and the
// pad and icon of a usable tile. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "draw/gfx_context.hpp"
#include "tessarine_compute/world/codeable/probe.hpp"
#include "tessarine_compute/world/codeable/robot.hpp"
#include "views/component.hpp"
#include "views/frame.hpp"
#include "views/world/sprite_frames.hpp"
#include "views/world/sprite_sheet.hpp"

namespace tessarine::views::world {

// The sheets of the call animations; the tile view owns one set.
class CallSprites {
 public:
  // Builds the ten sheets; a resource the GPU refuses stops the program.
  explicit CallSprites(draw::GfxContext& graphics);

  // Draws into the graphics context's current views from now on.
  void update_targets(draw::GfxContext& graphics);

  // Draws the animation of the robot's call in progress, if it has one.
  void draw_robot_call(draw::GfxContext& graphics, const FrameContext& frame,
                       const compute::world::Bot& bot, float z);

  // Draws cells chosen for these sheets, each flushed at once.
  void draw_list(draw::GfxContext& graphics, const FrameContext& frame, const SpriteList& list);

 private:
  SpriteSheet& sheet(PictureId id);

  SpriteSheet scan_a_;
  SpriteSheet scan_b_;
  SpriteSheet scan_c_;
  SpriteSheet location_;
  SpriteSheet detect_a_;
  SpriteSheet detect_b_;
  SpriteSheet detect_3_row_;
  SpriteSheet detect_3_bend_a_;
  SpriteSheet detect_3_bend_b_;
  SpriteSheet use_;
};

// The probe component.
class ProbeSprites final : public Component {
 public:
  // Builds the four sheets; a resource the GPU refuses stops the program.
  explicit ProbeSprites(draw::GfxContext& graphics);

  // Draws into the graphics context's current views from now on.
  void update_targets(draw::GfxContext& graphics) override;

  // Draws the current level's probe; nothing while the facility, the title screen or the
  // reference panel is in front, or while the robot runs a dark stage.
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

  // Draws one probe's shadow and body (or its teleport beam) at the given depths.
  void draw_probe(draw::GfxContext& graphics, const FrameContext& frame,
                  const compute::world::Probe& probe, float z_body, float z_shadow, bool still,
                  std::optional<double> teleport);

  // Draws the animation of the probe's call in progress with the sheets of `calls`.
  static void draw_api_call(CallSprites& calls, draw::GfxContext& graphics,
                            const FrameContext& frame, const compute::world::Probe& probe, float z);

 private:
  SpriteSheet& sheet(PictureId id);

  SpriteSheet body_;
  SpriteSheet shadow_;
  SpriteSheet teleport_in_;
  SpriteSheet teleport_out_;
};

// Whether the probe hangs still: the run is paused until the player unpauses, and the
// statistics show or some entry's run has ended.
[[nodiscard]] bool probe_still(const compute::State& state);

}  // namespace tessarine::views::world
