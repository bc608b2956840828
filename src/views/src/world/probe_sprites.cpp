// The probe on screen, the call animations and the usable tiles. Main thread.
#include "views/world/probe_sprites.hpp"

#include <algorithm>

#include "embedded/picture_call_detect_3_bend_a.hpp"
#include "embedded/picture_call_detect_3_bend_b.hpp"
#include "embedded/picture_call_detect_3_row.hpp"
#include "embedded/picture_call_detect_a.hpp"
#include "embedded/picture_call_detect_b.hpp"
#include "embedded/picture_call_location.hpp"
#include "embedded/picture_call_scan_a.hpp"
#include "embedded/picture_call_scan_b.hpp"
#include "embedded/picture_call_scan_c.hpp"
#include "embedded/picture_call_use.hpp"
#include "embedded/picture_probe_body.hpp"
#include "embedded/picture_probe_shadow.hpp"
#include "embedded/picture_probe_teleport_in.hpp"
#include "embedded/picture_probe_teleport_out.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/depth_layers.hpp"

namespace tessarine::views::world {
namespace {

// The ten call sheets get these shared settings: bilinear filtering and no stencil test. The
// bodies in ProbeSprites and RobotSprites are filtered trilinearly instead, so their sheets cannot
// reuse this helper.
SheetParams call_params(PictureId id) {
  return sheet_params(id, gpu::Filter::Bilinear, k_stencil_none);
}

}  // namespace

// Members are paired by hand with their embedded bytes and their PictureId. sheet() must map the
// same id to the same member, because the frame choosers compute rows and columns from the
// geometry recorded under that id.
CallSprites::CallSprites(draw::GfxContext& graphics)
    : scan_a_(graphics, pictures::picture_call_scan_a_bytes(), call_params(PictureId::CallScanA)),
      scan_b_(graphics, pictures::picture_call_scan_b_bytes(), call_params(PictureId::CallScanB)),
      scan_c_(graphics, pictures::picture_call_scan_c_bytes(), call_params(PictureId::CallScanC)),
      location_(graphics, pictures::picture_call_location_bytes(),
                call_params(PictureId::CallLocation)),
      detect_a_(graphics, pictures::picture_call_detect_a_bytes(),
                call_params(PictureId::CallDetectA)),
      detect_b_(graphics, pictures::picture_call_detect_b_bytes(),
                call_params(PictureId::CallDetectB)),
      detect_3_row_(graphics, pictures::picture_call_detect_3_row_bytes(),
                    call_params(PictureId::CallDetect3Row)),
      detect_3_bend_a_(graphics, pictures::picture_call_detect_3_bend_a_bytes(),
                       call_params(PictureId::CallDetect3BendA)),
      detect_3_bend_b_(graphics, pictures::picture_call_detect_3_bend_b_bytes(),
                       call_params(PictureId::CallDetect3BendB)),
      use_(graphics, pictures::picture_call_use_bytes(), call_params(PictureId::CallUse)) {}

// The ten sheets are listed by address so that one loop reaches them. A sheet added to the class
// has to be entered here as well as in the constructor and in sheet().
void CallSprites::update_targets(draw::GfxContext& graphics) {
  for (SpriteSheet* s : {&scan_a_, &scan_b_, &scan_c_, &location_, &detect_a_, &detect_b_,
                         &detect_3_row_, &detect_3_bend_a_, &detect_3_bend_b_, &use_}) {
    s->update_targets(graphics);
  }
}

// Turns the id stored in a SpriteDraw into the sheet that owns the texture. The ids accepted here
// must cover whatever robot_call_draws() and probe_call_draws() can put in a list.
SpriteSheet& CallSprites::sheet(PictureId id) {
  switch (id) {
    case PictureId::CallScanA:
      return scan_a_;
    case PictureId::CallScanB:
      return scan_b_;
    case PictureId::CallScanC:
      return scan_c_;
    case PictureId::CallLocation:
      return location_;
    case PictureId::CallDetectA:
      return detect_a_;
    case PictureId::CallDetectB:
      return detect_b_;
    case PictureId::CallDetect3Row:
      return detect_3_row_;
    case PictureId::CallDetect3BendA:
      return detect_3_bend_a_;
    case PictureId::CallDetect3BendB:
      return detect_3_bend_b_;
    case PictureId::CallUse:
      return use_;
    default:
      break;
  }
  // Reached for an id without a case above. Control must not come back from this call, since there
  // is no sheet left to return.
  platform::fatal("call sheet asked for a picture it does not draw");
}

// Draws strictly in list order, one sheet draw per entry, so the chooser that built the list
// decides what is laid over what. An empty list draws nothing.
void CallSprites::draw_list(draw::GfxContext& graphics, const FrameContext& frame,
                            const SpriteList& list) {
  for (const SpriteDraw& draw : list) {
    sheet(draw.sheet)
        .draw_now(graphics, frame.view, frame.proj,
                  sprite_instance(draw.model, draw.row, draw.col, draw.alpha));
  }
}

// Needs no check for a running call: robot_call_draws() returns an empty list when the robot has
// no call or has one without an animation.
void CallSprites::draw_robot_call(draw::GfxContext& graphics, const FrameContext& frame,
                                  const compute::world::Bot& bot, float z) {
  draw_list(graphics, frame, robot_call_draws(frame.state.style, bot, z));
}

// The shadow differs from the other three sheets: it is filtered bilinearly and uses the floor
// stencil setting, while the body and both teleport sheets have no stencil test.
ProbeSprites::ProbeSprites(draw::GfxContext& graphics)
    : body_(graphics, pictures::picture_probe_body_bytes(),
            sheet_params(PictureId::ProbeBody, gpu::Filter::Trilinear, k_stencil_none)),
      shadow_(graphics, pictures::picture_probe_shadow_bytes(),
              sheet_params(PictureId::ProbeShadow, gpu::Filter::Bilinear, k_stencil_on_floor)),
      teleport_in_(
          graphics, pictures::picture_probe_teleport_in_bytes(),
          sheet_params(PictureId::ProbeTeleportIn, gpu::Filter::Trilinear, k_stencil_none)),
      teleport_out_(
          graphics, pictures::picture_probe_teleport_out_bytes(),
          sheet_params(PictureId::ProbeTeleportOut, gpu::Filter::Trilinear, k_stencil_none)) {}

void ProbeSprites::update_targets(draw::GfxContext& graphics) {
  body_.update_targets(graphics);
  shadow_.update_targets(graphics);
  teleport_in_.update_targets(graphics);
  teleport_out_.update_targets(graphics);
}

// Covers the four ids that probe_draws() emits. Call animations go through CallSprites, so a call
// id passed here ends in the fatal error below.
SpriteSheet& ProbeSprites::sheet(PictureId id) {
  switch (id) {
    case PictureId::ProbeBody:
      return body_;
    case PictureId::ProbeShadow:
      return shadow_;
    case PictureId::ProbeTeleportIn:
      return teleport_in_;
    case PictureId::ProbeTeleportOut:
      return teleport_out_;
    default:
      break;
  }
  platform::fatal("probe sheet asked for a picture it does not draw");
}

// Decides whether the probe stops bobbing: the result reaches probe_hover(), which then returns no
// offset. One ended run among the entries is enough, and with no entries the answer is false. The
// caller must supply a state whose code_input is set.
bool probe_still(const compute::State& state) {
  // A nonzero rate wins over any ended run, so the probe keeps hovering while the rate is not
  // zero.
  if (state.code_input->rate != 0) return false;
  return std::ranges::any_of(state.code_input->entries,
                             [](const auto& entry) { return run_has_ended(entry.second); });
}

// The tests run from cheap to specific and each one guards the next step: the level must be
// visible, it must have a probe, and the robot's stage must be among the level's stages.
void ProbeSprites::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  if (frame.state.front.level_hidden()) return;
  const compute::world::Level& level = frame.state.world->current();
  // Must precede the dereference in the draw_probe() call below, as a level can be without a
  // probe.
  if (!level.probe) return;
  // The stage looked up is the robot's, so the probe disappears together with the robot when that
  // stage is no longer listed.
  if (std::ranges::find(level.stages, level.bot.level) == level.stages.end()) return;
  // The robot's teleport timer is handed on as the probe's, which keeps both teleport animations
  // at the same point in time.
  draw_probe(graphics, frame, *level.probe, k_probe_depth, k_probe_shadow_depth,
             probe_still(frame.state), level.bot.teleport);
}

// Takes depths, stillness and timer as arguments, but reads the robot of the current level from
// the frame to choose between arriving and leaving.
void ProbeSprites::draw_probe(draw::GfxContext& graphics, const FrameContext& frame,
                              const compute::world::Probe& probe, float z_body, float z_shadow,
                              bool still, std::optional<double> teleport) {
  bool robot_leaving = false;
  if (teleport) {
    const compute::world::Bot& bot = frame.state.world->current().bot;
    // This is the same test robot_draws() uses for its own teleport sheet, so the robot and the
    // probe switch to the leaving animation together. It matters only during a teleport, hence the
    // guard around it.
    robot_leaving = !bot.moves && on_powered_exit(bot.level.get(), bot.tile_key);
  }
  // The list holds the shadow first, then either the teleport cell or the body, and the loop below
  // keeps that order.
  const SpriteList list = probe_draws(frame.state.style, probe, z_body, z_shadow, still, teleport,
                                      robot_leaving, frame.time);
  for (const SpriteDraw& draw : list) {
    sheet(draw.sheet)
        .draw_now(graphics, frame.view, frame.proj,
                  sprite_instance(draw.model, draw.row, draw.col, draw.alpha));
  }
}

// The call sheets belong to CallSprites, so they are borrowed here instead of being loaded a
// second time. The list is empty when the probe has no call with an animation.
void ProbeSprites::draw_api_call(CallSprites& calls, draw::GfxContext& graphics,
                                 const FrameContext& frame, const compute::world::Probe& probe,
                                 float z) {
  calls.draw_list(graphics, frame, probe_call_draws(frame.state.style, probe, z));
}

}  // namespace tessarine::views::world
