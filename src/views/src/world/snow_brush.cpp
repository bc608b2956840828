// Snow layers: the motion of the flake field, its instance records and the two-pass drawing.
// Main thread.
#include "views/world/snow_brush.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <span>
#include <string>
#include <utility>

#include "embedded/picture_snow_flake.hpp"
#include "embedded/snow_flake_frag.hpp"
#include "embedded/snow_flake_vert.hpp"
#include "embedded/snow_post_frag.hpp"
#include "embedded/snow_post_vert.hpp"
#include "gpu/pso_builder.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute_common/easing.hpp"
#include "tessarine_compute_common/embedded_image.hpp"

namespace tessarine::views::world {
namespace {

// Sets the filter and leaves the remaining sampler fields at their defaults. The flake picture and
// the offscreen snow are read with different filters, so the brush makes two samplers.
gpu::SamplerHandle make_sampler(gpu::Device& device, gpu::Filter filter) {
  gpu::SamplerDesc desc;
  desc.filter = filter;
  return gpu::or_fatal(device.create_sampler(desc));
}

// Created without contents and sized for a single record. Dynamic usage fits how draw() works: it
// rewrites the record before each use.
gpu::BufferHandle make_instance_buffer(gpu::Device& device, std::uint32_t bytes) {
  return gpu::or_fatal(
      device.create_buffer({gpu::BufferRole::Vertex, gpu::BufferUsage::Dynamic, bytes, bytes}, {}));
}

// Describes one float field of an instance record. The offset comes from offsetof and follows the
// struct when fields move, but the component count is typed by hand and must match the field's
// width.
gpu::VertexAttribute f32(const char* name, std::uint8_t components, std::size_t offset) {
  return {name, {gpu::ScalarType::F32, components}, static_cast<std::uint32_t>(offset)};
}

}  // namespace

// The rectangle has y pointing up, so a proper one has its bottom below its top: with top 1 and
// bottom -1 the difference is -2 and passes. Empty or inverted rectangles, no layers and zero
// alpha all count as invisible.
bool snow_visible(const SnowParams& params) {
  const auto [left, top, right, bottom] = params.rect;
  return params.layers > 0.0F && params.alpha > 0.0F && right - left > 0.0F && bottom - top < 0.0F;
}

// Outside its time span the tween holds its end values. The checks also keep a duration of zero
// away from the easing function: at the start time the result is `from`, and at any later time it
// is `to`.
double SpeedTween::value_at(double now) const {
  const double t = now - start;
  if (t <= 0.0) return from;
  if (t >= duration) return to;
  // A missing easing function means linear. The third argument is the change in value, not the
  // final value.
  return (easing != nullptr ? easing : compute::common::ease_linear)(t, from, to - from, duration);
}

// Compares with both an absolute and a relative tolerance, so rounding noise does not restart the
// tween. Neighbouring doubles near 1000 differ by about 1.1e-13, which exceeds epsilon but not
// epsilon times 1000, so they count as equal.
bool snow_speed_changed(double speed, double to) {
  if (speed == to) return false;
  // Infinities need their own answer. The difference would be infinite and so would the relative
  // tolerance, and infinity is not greater than infinity, so the change would go unnoticed. Two
  // equal infinities have already returned above.
  if (std::isinf(speed) || std::isinf(to)) return true;
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  const double difference = std::abs(speed - to);
  return difference > epsilon && difference > epsilon * std::max(std::abs(speed), std::abs(to));
}

// Begins at a steady speed of 1. SnowBrush passes minus infinity as the time, which makes the
// first gap in advance() infinite and sends that call into the restart branch.
SnowMotion SnowMotion::start(double now) {
  SnowMotion motion;
  motion.last_draw = now;
  motion.speed_tween = {now, 0.0, 1.0, 1.0, compute::common::ease_linear};
  return motion;
}

// Call once per drawn frame: it moves last_draw, adds to fall_distance and returns the speed for
// this frame. shader_seconds() reflects the frame only after this has run.
double SnowMotion::advance(double now, double target) {
  // A clock that steps backwards counts as no time passed, so the flakes do not rise again.
  const double dt = std::max(now - last_draw, 0.0);
  double current = target;
  if (dt < k_snow_restart_gap) {
    // Read from the old tween before it may be replaced. A changed target therefore leaves this
    // frame's speed alone and shows from the next frame on.
    current = speed_tween.value_at(now);
    // The comparison is with the tween's target, not with the current speed. Otherwise the tween
    // would restart on each frame until it had arrived.
    if (snow_speed_changed(target, speed_tween.to)) {
      // Starting halfway between the old target and the current value keeps a quick reversal
      // from crawling back from where the last tween had got to.
      const double duration =
          target > speed_tween.to ? k_snow_speed_up_seconds : k_snow_slow_down_seconds;
      // With an old target of 2, a current speed of 1 and a new target of 0, the new tween runs
      // from 1.5 to 0.
      speed_tween = {now, duration, (speed_tween.to + current) * 0.5, target,
                     compute::common::ease_cubic_out};
    }
    // Summing distance step by step keeps the pattern continuous when the speed changes.
    // Multiplying the total time by the current speed would make the flakes jump.
    fall_distance += dt * current;
  } else {
    // After a pause the layer starts again from its initial pattern at the target speed.
    speed_tween = {now, 0.0, target, target, compute::common::ease_linear};
    fall_distance = 0.0;
  }
  // Updated on both branches, so that the next gap is measured from this frame.
  last_draw = now;
  return current;
}

// The wrap is done in double before narrowing. A float loses fine steps as its value grows, and
// the motion would become jerky after a long run.
float SnowMotion::shader_seconds() const {
  return static_cast<float>(std::fmod(fall_distance, k_snow_distance_wrap));
}

FlakeInstance flake_instance(const SnowParams& params, float seconds, const SnowLook& look) {
  FlakeInstance instance;
  instance.corners = {params.rect.left, params.rect.top, params.rect.right, params.rect.bottom};
  instance.seconds = seconds;
  instance.speed = look.base_speed;
  instance.resolution = look.fx_resolution;
  instance.adjust = {params.adjust_factor * params.pan[0] / look.zoom,
                     params.adjust_factor * params.pan[1]};
  instance.size = params.size;
  instance.spacing = params.spacing;
  // The layer's opacity is capped at 0.8 of the request: an alpha of 0.5 becomes 0.4.
  instance.alpha = params.alpha * 0.8F;
  instance.layers = params.layers;
  instance.sideways = look.sideways;
  instance.smoothness = params.smoothness;
  instance.color = look.color;
  instance.distance_exponent = params.distance_exponent;
  return instance;
}

// Record for the second pass. It takes the animated speed returned by advance(), whereas the flake
// record carries the style's base speed.
SnowPostInstance snow_post_instance(const SnowParams& params, double speed, const SnowLook& look) {
  SnowPostInstance instance;
  const auto [left, top, right, bottom] = params.rect;
  instance.corners = {left, top, right, bottom};
  // Maps screen coordinates from -1..1 to texture coordinates 0..1, so -1 gives 0 and 0 gives 0.5.
  // The second pass thereby reads the same part of the offscreen target that the flakes were drawn
  // to.
  instance.tex_corners = {(left + 1.0F) * 0.5F, (top + 1.0F) * 0.5F, (right + 1.0F) * 0.5F,
                          (bottom + 1.0F) * 0.5F};
  instance.z = params.z;
  instance.aspect = look.aspect;
  instance.speed = static_cast<float>(speed);
  instance.sideways = look.sideways;
  instance.size = params.size;
  instance.max_blur_samples = params.blur_samples;
  return instance;
}

// The attribute list mirrors FlakeInstance. distance_exponent is an unsigned integer, so it is
// spelled out in full instead of going through f32().
gpu::PipelineInit flake_pipeline_init() {
  gpu::PipelineInit init;
  // The buffer advances per instance and there is no per-vertex data, so the four strip vertices
  // share one record and the shader has to tell the corners apart by vertex index.
  init.vertex_buffers.push_back(
      {sizeof(FlakeInstance),
       gpu::StepRate::Instance,
       {f32("corners", 4, offsetof(FlakeInstance, corners)),
        f32("v_seconds", 1, offsetof(FlakeInstance, seconds)),
        f32("v_speed", 1, offsetof(FlakeInstance, speed)),
        f32("v_resolution", 2, offsetof(FlakeInstance, resolution)),
        f32("v_adjust", 2, offsetof(FlakeInstance, adjust)),
        f32("v_size", 1, offsetof(FlakeInstance, size)),
        f32("v_spacing", 1, offsetof(FlakeInstance, spacing)),
        f32("v_alpha", 1, offsetof(FlakeInstance, alpha)),
        f32("v_layers", 1, offsetof(FlakeInstance, layers)),
        f32("v_sideways", 1, offsetof(FlakeInstance, sideways)),
        f32("v_smoothness", 1, offsetof(FlakeInstance, smoothness)),
        f32("v_color", 3, offsetof(FlakeInstance, color)),
        {"v_distance_exponent",
         {gpu::ScalarType::U32, 1},
         static_cast<std::uint32_t>(offsetof(FlakeInstance, distance_exponent))}}});
  init.textures.push_back({"flake"});
  // No blending: a flake texel replaces what the cleared target held.
  init.color_target = gpu::ColorTarget{"out_color", gpu::Format::Rgba8Srgb, {}, std::nullopt};
  return init;
}

// Unlike the flake pass, this one blends its result over the scene and takes part in the depth
// test.
gpu::PipelineInit snow_post_pipeline_init() {
  gpu::PipelineInit init;
  init.vertex_buffers.push_back(
      {sizeof(SnowPostInstance),
       gpu::StepRate::Instance,
       {f32("corners", 4, offsetof(SnowPostInstance, corners)),
        f32("tex_corners", 4, offsetof(SnowPostInstance, tex_corners)),
        f32("z", 1, offsetof(SnowPostInstance, z)),
        f32("v_aspect", 1, offsetof(SnowPostInstance, aspect)),
        f32("v_speed", 1, offsetof(SnowPostInstance, speed)),
        f32("v_sideways", 1, offsetof(SnowPostInstance, sideways)),
        f32("v_size", 1, offsetof(SnowPostInstance, size)),
        f32("v_max_blur_samples", 1, offsetof(SnowPostInstance, max_blur_samples))}});
  init.textures.push_back({"snow"});
  init.color_target = gpu::ColorTarget{"out_color", gpu::Format::Rgba8Srgb, {}, gpu::k_alpha_blend};
  // Less-or-equal lets snow pass at a depth equal to what is already stored. No stencil state is
  // set.
  init.depth_stencil = gpu::DepthStencilTarget{
      gpu::Format::Depth24Stencil8, gpu::DepthTest{gpu::Compare::LessEqual, true}, std::nullopt};
  return init;
}

// The layer starts from its initial pattern with the first frame drawn, however long after the
// brush was made: what it shows follows the frames' times alone.
SnowBrush::SnowBrush(draw::GfxContext& graphics)
    : motion_(SnowMotion::start(-std::numeric_limits<double>::infinity())) {
  gpu::Device& device = *graphics.device;
  flake_ = draw::load_embedded_texture(device, pictures::picture_snow_flake_bytes(),
                                       draw::Mipmaps::BaseOnly, gpu::Format::Bc3RgbaSrgb);
  flake_sampler_ = make_sampler(device, gpu::Filter::Bilinear);
  flake_instances_ = make_instance_buffer(device, sizeof(FlakeInstance));
  // The offscreen snow is read with nearest filtering, while the flake picture above uses
  // bilinear.
  snow_sampler_ = make_sampler(device, gpu::Filter::Nearest);
  post_instances_ = make_instance_buffer(device, sizeof(SnowPostInstance));

  gpu::PsoBuilder flake;
  flake.vertex_shader = std::string(assets::snow_flake_vert_text());
  flake.fragment_shader = std::string(assets::snow_flake_frag_text());
  flake.primitive = gpu::Primitive::TriangleStrip;
  flake.init = flake_pipeline_init();
  // build() is called on a moved builder, so the builder must not be used after this line.
  flake_pso_ = gpu::or_fatal(std::move(flake).build(device), "SnowBrush pso");

  gpu::PsoBuilder post;
  post.vertex_shader = std::string(assets::snow_post_vert_text());
  post.fragment_shader = std::string(assets::snow_post_frag_text());
  post.primitive = gpu::Primitive::TriangleStrip;
  post.init = snow_post_pipeline_init();
  post_pso_ = gpu::or_fatal(std::move(post).build(device), "SnowBrush post pso");

  // draw() reads the targets from the members, so they have to be filled before the first frame.
  update_targets(graphics);
}

// Keeps its own handles to the three targets. Call it again whenever the context gets new ones, or
// draw() goes on using the old set.
void SnowBrush::update_targets(const draw::GfxContext& graphics) {
  fx_target_ = graphics.fx_target;
  color_target_ = graphics.color_target;
  depth_target_ = graphics.depth_target;
}

// Renders the flakes into the effects target first, then lays that picture over the scene. The
// motion, both records and the clear must be done before the first pass.
void SnowBrush::draw(draw::GfxContext& graphics, const FrameContext& frame,
                     const SnowParams& params) {
  // Returning ahead of advance() leaves last_draw untouched. A layer hidden for at least
  // k_snow_restart_gap therefore restarts from its initial pattern when it shows again.
  if (!snow_visible(params)) return;
  gpu::Device& device = *graphics.device;
  const double speed = motion_.advance(frame.time, params.speed);

  const compute::State& state = frame.state;
  SnowLook look;
  look.base_speed = state.style.snow_base_speed;
  look.sideways = state.style.snow_sideways;
  look.color = {state.style.snow_color.red, state.style.snow_color.green,
                state.style.snow_color.blue};
  look.zoom = state.zoom;
  // The window height is a divisor here and must not be zero.
  look.aspect = frame.window_size[0] / frame.window_size[1];
  look.fx_resolution = {static_cast<float>(fx_target_.target_view->width()),
                        static_cast<float>(fx_target_.target_view->height())};

  // shader_seconds() has to follow the advance() call above, otherwise the flakes would lag a
  // frame behind the speed sent to the second pass.
  const FlakeInstance flake = flake_instance(params, motion_.shader_seconds(), look);
  const SnowPostInstance post = snow_post_instance(params, speed, look);
  gpu::or_fatal(device.update_buffer(*flake_instances_, 0, std::as_bytes(std::span(&flake, 1))));
  gpu::or_fatal(device.update_buffer(*post_instances_, 0, std::as_bytes(std::span(&post, 1))));
  // Clears to fully transparent black. The flake pass may cover only part of the target, and
  // leftovers from an earlier use would otherwise be blended into the scene.
  device.clear_color(*fx_target_.target_view, {0.0F, 0.0F, 0.0F, 0.0F});

  gpu::DrawSlice slice;
  // Four strip vertices make one rectangle; both passes use this slice.
  slice.count = 4;
  slice.instances = 1;
  {
    // First pass: flake picture in, effects target out. No depth target is bound, in line with a
    // pipeline that declares none.
    const gpu::Buffer* buffers[] = {flake_instances_.get()};
    const gpu::TextureBinding textures[] = {{flake_.view.get(), flake_sampler_.get()}};
    gpu::DrawBindings bindings;
    bindings.vertex_buffers = buffers;
    bindings.textures = textures;
    bindings.color_target = fx_target_.target_view.get();
    device.draw(*flake_pso_, bindings, slice);
  }
  {
    // Second pass: reads through the shader view what the first pass wrote through the target
    // view, then writes to the scene with depth bound. Swapping the passes would show a cleared
    // target.
    const gpu::Buffer* buffers[] = {post_instances_.get()};
    const gpu::TextureBinding textures[] = {{fx_target_.shader_view.get(), snow_sampler_.get()}};
    gpu::DrawBindings bindings;
    bindings.vertex_buffers = buffers;
    bindings.textures = textures;
    bindings.color_target = color_target_.get();
    bindings.depth_target = depth_target_.get();
    device.draw(*post_pso_, bindings, slice);
  }
}

}  // namespace tessarine::views::world
