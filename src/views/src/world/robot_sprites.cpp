// The robot on screen. Main thread.
#include "views/world/robot_sprites.hpp"

#include <algorithm>

#include "embedded/picture_robot_scan.hpp"
#include "embedded/picture_robot_shadow.hpp"
#include "embedded/picture_robot_teleport_in.hpp"
#include "embedded/picture_robot_teleport_out.hpp"
#include "embedded/picture_robot_walk.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/depth_layers.hpp"

namespace tessarine::views::world {

// Same pairing rule as in the other sprite classes: bytes, id and member must agree with sheet().
// The shadow alone is bilinear and uses the floor stencil setting.
RobotSprites::RobotSprites(draw::GfxContext& graphics)
    : shadow_(graphics, pictures::picture_robot_shadow_bytes(),
              sheet_params(PictureId::RobotShadow, gpu::Filter::Bilinear, k_stencil_on_floor)),
      walk_(graphics, pictures::picture_robot_walk_bytes(),
            sheet_params(PictureId::RobotWalk, gpu::Filter::Trilinear, k_stencil_none)),
      scan_(graphics, pictures::picture_robot_scan_bytes(),
            sheet_params(PictureId::RobotScan, gpu::Filter::Trilinear, k_stencil_none)),
      teleport_in_(
          graphics, pictures::picture_robot_teleport_in_bytes(),
          sheet_params(PictureId::RobotTeleportIn, gpu::Filter::Trilinear, k_stencil_none)),
      teleport_out_(
          graphics, pictures::picture_robot_teleport_out_bytes(),
          sheet_params(PictureId::RobotTeleportOut, gpu::Filter::Trilinear, k_stencil_none)) {}

// A sheet added to the class needs a line here too, besides its entry in the constructor and its
// case in sheet().
void RobotSprites::update_targets(draw::GfxContext& graphics) {
  shadow_.update_targets(graphics);
  walk_.update_targets(graphics);
  scan_.update_targets(graphics);
  teleport_in_.update_targets(graphics);
  teleport_out_.update_targets(graphics);
}

// Covers the five ids that robot_draws() and robot_fall_draws() emit. RobotScan also serves the
// idle pose, so it is needed even when no scan runs.
SpriteSheet& RobotSprites::sheet(PictureId id) {
  switch (id) {
    case PictureId::RobotShadow:
      return shadow_;
    case PictureId::RobotWalk:
      return walk_;
    case PictureId::RobotScan:
      return scan_;
    case PictureId::RobotTeleportIn:
      return teleport_in_;
    case PictureId::RobotTeleportOut:
      return teleport_out_;
    default:
      break;
  }
  // Must not return, because no sheet matches the id at this point.
  platform::fatal("robot sheet asked for a picture it does not draw");
}

// Entries are drawn in list order; the choosers put the shadow ahead of the body for that reason.
void RobotSprites::draw_list(draw::GfxContext& graphics, const FrameContext& frame,
                             const SpriteList& list) {
  for (const SpriteDraw& draw : list) {
    sheet(draw.sheet)
        .draw_now(graphics, frame.view, frame.proj,
                  sprite_instance(draw.model, draw.row, draw.col, draw.alpha));
  }
}

// Picks one of three outcomes: the falling robot, nothing, or the standing and moving robot
// through draw_robot(). fall_start_ is the state carried from frame to frame.
void RobotSprites::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  // Behind the facility, the title screen or the reference panel nothing is drawn, and a fall
  // in progress keeps the time it was first seen.
  if (frame.state.screens_in_front().level_hidden()) return;
  const compute::world::Level& level = frame.state.world->current();
  const compute::world::Bot& bot = level.bot;
  const LevelArea area = level_area(level.area);
  if (bot.fallen) {
    // Set once, on the first visible frame of a fall, and kept on later frames so that the elapsed
    // time grows.
    if (!fall_start_) fall_start_ = frame.time;
    // A fall seen first at 12.0 is drawn up to and including 13.0; after that the robot stays
    // hidden while bot.fallen holds.
    if (frame.time > *fall_start_ + 1.0) return;
    draw_list(graphics, frame,
              robot_fall_draws(frame.state.style, area, bot, frame.time, *fall_start_));
    return;
  }
  // Clears the clock once the robot is no longer fallen. Without this the next fall would count
  // from the old start and could be over before its first frame.
  fall_start_.reset();
  const auto stage = std::ranges::find(level.stages, bot.level);
  // The second test is needed because a null bot.level would match a null entry in the list, and
  // the outcome is read through the pointer below.
  if (stage == level.stages.end() || !*stage) return;
  // A solved stage shows no robot once the unlock scan has finished.
  if ((*stage)->outcome == compute::world::StageOutcome::Success &&
      !frame.state.screens_in_front().unread_notices) {
    return;
  }
  draw_robot(graphics, frame, area, bot, k_robot_depth);
}

// Leaves the depth and the robot to the caller, and applies none of the visibility tests made in
// draw().
void RobotSprites::draw_robot(draw::GfxContext& graphics, const FrameContext& frame, LevelArea area,
                              const compute::world::Bot& bot, float z) {
  draw_list(graphics, frame, robot_draws(frame.state.style, area, bot, z));
}

}  // namespace tessarine::views::world
