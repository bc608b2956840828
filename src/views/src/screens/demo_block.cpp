// Demo scenes: their camera, their highlight and their drawing through the world components.
// Main thread.
#include "views/screens/demo_block.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "embedded/picture_forward_highlight.hpp"
#include "embedded/picture_left_highlight.hpp"
#include "embedded/picture_location_highlight.hpp"
#include "tessarine_compute/reference/demo_scene.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/embedded_image.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "views/depth_layers.hpp"
#include "views/world/sprite_frames.hpp"

namespace tessarine::views::screens {
namespace {

namespace markup = compute::markup;
namespace cw = compute::world;
namespace ref = compute::reference;

using DemoElement = markup::MarkupElement::Parts::Demo;

// The mipmap chain and the trilinear filter belong together: the highlight is drawn at whatever
// size the demo's camera gives, and shrinking it blends between the smaller levels.
draw::ImageBrush highlight_picture(draw::GfxContext& graphics, std::span<const std::byte> bytes) {
  const draw::Picture picture =
      draw::load_picture(graphics, {bytes, draw::Mipmaps::Chain, gpu::Format::Bc3RgbaSrgb},
                         draw::PictureWhen::Background);
  return {graphics, draw::brush_image(picture), draw::random_noise_seed(), gpu::Filter::Trilinear,
          gpu::Wrap::Clamp};
}

// The style's size and nudges of a decoration's highlight.
struct HighlightPlace {
  float size_factor = 0.0F;
  std::array<float, 2> nudge{};
};

// A decoration without a highlight gets a zero size and no nudge; draw() tests for None before it
// asks.
HighlightPlace highlight_place(const compute::style::Style& style,
                               markup::DemoDecoration decoration) {
  switch (decoration) {
    case markup::DemoDecoration::RoboLeft:
      return {style.robo_left_highlight_size_factor,
              {style.robo_left_highlight_nudge_x, style.robo_left_highlight_nudge_y}};
    case markup::DemoDecoration::RoboForward:
      return {style.robo_forward_highlight_size_factor,
              {style.robo_forward_highlight_nudge_x, style.robo_forward_highlight_nudge_y}};
    case markup::DemoDecoration::RoboForwardLocation:
      return {style.robo_forward_location_highlight_size_factor,
              {style.robo_forward_location_highlight_nudge_x,
               style.robo_forward_location_highlight_nudge_y}};
    case markup::DemoDecoration::None:
      break;
  }
  return {};
}

compute::common::GlRect device_rect(const compute::common::PixelRect& px, float w, float h) {
  return compute::common::to_gl(px, w, h);
}

}  // namespace

DemoScenes::DemoScenes(draw::GfxContext& graphics)
    : left_(highlight_picture(graphics, pictures::picture_left_highlight_bytes())),
      forward_(highlight_picture(graphics, pictures::picture_forward_highlight_bytes())),
      location_(highlight_picture(graphics, pictures::picture_location_highlight_bytes())) {}

DemoScenes::~DemoScenes() = default;

// These are only the brushes this class owns; retarget() adds the shared quad brush and the
// borrowed world components.
void DemoScenes::update_targets(draw::GfxContext& graphics) {
  left_.update_targets(graphics);
  forward_.update_targets(graphics);
  location_.update_targets(graphics);
}

// Every brush used by draw() has to match the targets now in graphics, so this runs after each
// swap of them. It dereferences the three world pointers without a test, so callers check them
// first.
void DemoScenes::retarget(draw::GfxContext& graphics) {
  graphics.quad_brush.update_targets(graphics.color_target, graphics.depth_target);
  update_targets(graphics);
  tiles_->update_targets(graphics);
  robots_->update_targets(graphics);
  probes_->update_targets(graphics);
}

// Draws the demo into the image target instead of the window: it swaps the colour and depth
// targets in graphics, draws through draw(), then puts the window's targets back. No step between
// the two swaps may return early, or graphics would be left pointing at the image.
void DemoScenes::draw_offscreen(draw::GfxContext& graphics, const FrameContext& frame,
                                const DemoElement& demo, std::int32_t scroll, DemoPlace place) {
  // The test is repeated here although draw() has it, because retarget() uses the pointers before
  // draw() is reached.
  if (tiles_ == nullptr || robots_ == nullptr || probes_ == nullptr) return;
  constexpr std::array<float, 4> k_transparent{0.0F, 0.0F, 0.0F, 0.0F};
  const gpu::RenderTargetHandle copy = graphics.image_target.target_view;
  // The depth target is kept between calls and made anew only when there is none or the image has
  // another size, since colour and depth targets bound together must match in size.
  if (!offscreen_depth_ || offscreen_depth_->width() != copy->width() ||
      offscreen_depth_->height() != copy->height()) {
    const gpu::TextureDesc desc{
        copy->width(), copy->height(), 1, gpu::Format::Depth24Stencil8,
        gpu::TextureUsage{.shader_resource = false, .render_target = true, .transfer_dst = false}};
    offscreen_depth_ =
        gpu::or_fatal(graphics.device->create_depth_target(gpu::or_fatal(
                          graphics.device->create_texture(desc, {}), "demo depth target")),
                      "demo depth target");
  }
  // Quads queued so far were meant for the window, so they are flushed while its targets are still
  // in place.
  graphics.quad_brush.flush(*graphics.device);
  // The window's colour target waits in graphics.stashed_color_target during the drawing, while
  // its depth target waits in a local variable.
  graphics.stashed_color_target = std::exchange(graphics.color_target, copy);
  gpu::DepthTargetHandle window_depth = std::exchange(graphics.depth_target, offscreen_depth_);
  // Clearing to zero alpha leaves the image transparent wherever the demo draws nothing. Depth
  // starts at 1, the far end, so that earlier contents hide nothing.
  graphics.device->clear_color(*graphics.color_target, k_transparent);
  graphics.device->clear_depth(*graphics.depth_target, 1.0F);
  graphics.device->clear_stencil(*graphics.depth_target, 0);
  retarget(graphics);
  draw(graphics, frame, demo, scroll, place);
  // The demo's own quads must reach the image before the targets change back, or they would land
  // in the window.
  graphics.quad_brush.flush(*graphics.device);
  // The stash is emptied as it is read, so it holds a target only while an offscreen draw is under
  // way.
  graphics.color_target = std::exchange(graphics.stashed_color_target, nullptr);
  graphics.depth_target = std::move(window_depth);
  retarget(graphics);
}

// The components are borrowed, not owned: they have to outlive their use here. Until all three are
// set, both draw methods do nothing.
void DemoScenes::use_world(world::TileView* tiles, world::RobotSprites* robots,
                           world::ProbeSprites* probes) {
  tiles_ = tiles;
  robots_ = robots;
  probes_ = probes;
}

// Anything but the first two values, None included, gets the location picture, so the caller has
// to rule out None.
draw::ImageBrush& DemoScenes::highlight(markup::DemoDecoration decoration) {
  if (decoration == markup::DemoDecoration::RoboLeft) return left_;
  if (decoration == markup::DemoDecoration::RoboForward) return forward_;
  return location_;
}

// Draws in a fixed order: the level, the highlight with its shadow, then the robot and the probe.
// All of it uses one camera worked out from the demo's rect and scroll, so the parts stay aligned.
void DemoScenes::draw(draw::GfxContext& graphics, const FrameContext& frame,
                      const DemoElement& demo, std::int32_t scroll, DemoPlace place) {
  if (tiles_ == nullptr || robots_ == nullptr || probes_ == nullptr || !demo.stage) return;
  const compute::State& state = frame.state;
  const auto w = static_cast<float>(state.width);
  const auto h = static_cast<float>(state.height);
  // An empty window is turned away before the divisions by its width below. The negated
  // comparisons catch NaN as well.
  if (!(w > 0.0F) || !(h > 0.0F) || !demo_visible(demo.rect, scroll, h)) return;
  const compute::style::Style& style = state.style;
  const cw::StageBounds bounds = cw::stage_bounds(*demo.stage);
  // A notice centres the demo on its own rect, in device units: x0 of 400 and x1 of 800 in a
  // window 1600 wide give 1200 / 1600 - 1 = -0.25. Elsewhere the code panel's edge serves as the
  // middle.
  const float middle_x =
      place == DemoPlace::Notice
          ? (static_cast<float>(demo.rect.x0) + static_cast<float>(demo.rect.x1)) / w - 1.0F
          : state.code_panel_edge;
  const DemoCamera camera =
      demo_camera(demo.rect, scroll, bounds, w, h, style.demo_tile_thickness, middle_x);
  // The projection is changed on a copy, so the caller's frame keeps its own for whatever is drawn
  // next.
  FrameContext scene = frame;
  scene.proj = world_projection(camera.centre_x, camera.eye_y, camera.zoom, w, h);

  const std::optional<cw::Bot> robot = ref::demo_robot(demo);
  const std::optional<cw::Probe> probe = ref::demo_probe(demo);
  // Demonstrations have a look of their own, whatever level is being played.
  constexpr world::LevelArea area = world::LevelArea::Shallow;
  // The robot is passed as a pointer into the local optional, or null when the demo has none.
  tiles_->draw_level(graphics, scene, *demo.stage, robot ? &*robot : nullptr, area, "demo",
                     world::k_panel_look);

  if (demo.decoration != markup::DemoDecoration::None) {
    draw::ImageBrush& picture = highlight(demo.decoration);
    const HighlightPlace at = highlight_place(style, demo.decoration);
    // The height is raised to at least 1, so a picture without rows can't cause a division by
    // zero.
    const float aspect =
        static_cast<float>(picture.width()) / static_cast<float>(std::max(picture.height(), 1U));
    const compute::common::PixelRect rect = demo_highlight_rect(
        camera, bounds, w, h, style.demo_tile_thickness, at.size_factor, at.nudge, aspect);
    // The stage's width in window pixels: a stage 4 units wide seen with a half width of 8 in a
    // 1600 pixel window takes 4 * 1600 / 16 = 400. The shadow's gap is a share of it and so grows
    // and shrinks with the demo.
    const float o = (bounds.max.x - bounds.min.x) * w / (2.0F * camera.half_width);
    const float gap = style.demo_highlight_shadow_gap * o;
    // Quads still waiting are drawn before the picture, which doesn't go through the quad brush.
    graphics.quad_brush.flush(*graphics.device);
    draw::ImageDrawParams shadow;
    // All four edges move by the same gap, so the shadow keeps the picture's size and falls to its
    // lower right.
    shadow.rect =
        device_rect({rect.left + gap, rect.top + gap, rect.right + gap, rect.bottom + gap}, w, h);
    shadow.z = k_demo_highlight_depth;
    shadow.new_color = std::array<float, 4>{style.overlay_shadow.red, style.overlay_shadow.green,
                                            style.overlay_shadow.blue, style.overlay_shadow.alpha};
    picture.draw(graphics, shadow);
    draw::ImageDrawParams shown;
    shown.rect = device_rect(rect, w, h);
    // The picture has the same depth as its shadow, so the order of the two draws matters: the
    // shadow goes first.
    shown.z = k_demo_highlight_depth;
    picture.draw(graphics, shown);
  }

  if (robot) robots_->draw_robot(graphics, scene, area, *robot, k_demo_unit_depth);
  if (probe) {
    world::ProbeSprites::draw_api_call(tiles_->call_sprites(), graphics, scene, *probe,
                                       k_demo_unit_depth);
    // A demonstrated probe holds still: it shows a pose, not a flight.
    probes_->draw_probe(graphics, scene, *probe, k_demo_unit_depth, k_demo_unit_depth,
                        /*still=*/true, std::nullopt);
  }
}

}  // namespace tessarine::views::screens
