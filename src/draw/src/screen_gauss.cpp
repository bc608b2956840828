// The screen blur's pipeline, its ping-pong targets and the blurred backdrop sequence. Main
// thread.
#include "draw/screen_gauss.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "draw/quad.hpp"
#include "draw/textured_quad.hpp"
#include "embedded/screen_gauss_frag.hpp"
#include "embedded/screen_gauss_vert.hpp"
#include "gpu/pso_builder.hpp"
#include "platform/fatal.hpp"

namespace tessarine::draw {
namespace {

// The full-screen quad: top left, top right, bottom right, bottom left.
constexpr float k_corners[] = {-1.0F, 1.0F, 1.0F, 1.0F, 1.0F, -1.0F, -1.0F, -1.0F};

// The props as the constant buffer holds them, padded to the block's rounded size.
struct PaddedProps {
  GaussProps props;
  float padding = 0.0F;
};
// draw uploads a whole PaddedProps into a buffer of k_gauss_props_bytes, so a field added to
// GaussProps must be matched here by the padding and the constant.
static_assert(sizeof(PaddedProps) == k_gauss_props_bytes);

// The fragment source of program `index` (see gauss_program_index): the shared source with
// its two choices defined after the version line.
std::string gauss_fragment_source(std::size_t index) {
  // Bit 1 of the index chooses blurring and bit 0 the second source: index 3 defines both as 1,
  // index 2 only GAUSS_BLUR. gauss_program_index builds its result from the same two bits, so the
  // two functions must change together.
  std::string defines = index >= 2 ? "#define GAUSS_BLUR 1\n" : "#define GAUSS_BLUR 0\n";
  defines += index % 2 == 1 ? "#define GAUSS_SM 1\n" : "#define GAUSS_SM 0\n";
  return gpu::with_defines(assets::screen_gauss_frag_text(), defines);
}

}  // namespace

gpu::PipelineInit gauss_pipeline_init() {
  using gpu::GlslType;
  gpu::PipelineInit init;
  init.vertex_buffers.push_back(
      {8, gpu::StepRate::Vertex, {{"position", {gpu::ScalarType::F32, 2}, 0}}});
  init.constant_blocks.push_back(
      {"props",
       k_gauss_props_bytes,
       {{"resolution", GlslType::Vec2, offsetof(GaussProps, resolution)},
        {"blur_direction", GlslType::Vec2, offsetof(GaussProps, blur_direction)},
        {"blur_factor", GlslType::Float, offsetof(GaussProps, blur_factor)},
        {"use_sm", GlslType::UInt, offsetof(GaussProps, use_sm)},
        {"alpha", GlslType::Float, offsetof(GaussProps, alpha)}}});
  init.textures.push_back({"source"});
  init.textures.push_back({"sm_source"});
  // Blending is what lets the last pass fade in over the window through its alpha.
  init.color_target = gpu::ColorTarget{"out_color", gpu::Format::Rgba8Srgb, {}, gpu::k_alpha_blend};
  // Each program samples one of the two images; every other binding is used by all of them.
  init.require_all_used = false;
  return init;
}

std::size_t gauss_program_index(const GaussProps& props) {
  // A NaN factor is not above 0 and selects a program without blur, in line with the test in
  // blur_backdrop_passes.
  const std::size_t blur = props.blur_factor > 0.0F ? 2 : 0;
  return blur + (props.use_sm != 0 ? 1 : 0);
}

float blur_last_pass_alpha(float blur_factor) {
  // Fades a weak blur in instead of letting it appear at once: a factor of 0.05 gives an alpha of
  // 0.6, and from 1/12 upwards the pass is opaque.
  return std::clamp(12.0F * blur_factor, 0.0F, 1.0F);
}

// Plans pairs of a horizontal and a vertical pass, halving the step after each pair. With two
// pairs and a second effect target the path is Image to Fx, Fx to Fx2, Fx2 to Fx, Fx to Window,
// with steps e, e, e/2, e/2.
GaussPassList blur_backdrop_passes(const GaussProps& props, std::uint8_t quality,
                                   EffectSize fx_size, std::array<float, 2> window_size,
                                   bool has_fx_target2) {
  GaussPassList list;
  // Zero, negative and NaN factors give an empty list, which BlurBackdrop::draw takes to mean that
  // there is nothing to blur.
  if (!(props.blur_factor > 0.0F)) return list;
  // A quality beyond the table uses its last entry.
  const BlurQuality& q =
      k_blur_qualities[std::min<std::size_t>(quality, k_blur_qualities.size() - 1)];
  // Without a second effect target the image itself takes part in the ping-pong. It may be
  // overwritten because only the first pass, with use_sm at 0, samples the original picture.
  GaussTarget read = has_fx_target2 ? GaussTarget::Fx2 : GaussTarget::Image;
  GaussTarget write = GaussTarget::Fx;
  GaussProps p = props;
  p.resolution = {static_cast<float>(fx_size.width), static_cast<float>(fx_size.height)};
  p.use_sm = 0;
  float e = q.start_factor;
  const auto push = [&](const GaussProps& pass_props, GaussTarget writes) {
    list.passes[list.count++] = {pass_props, pass_props.use_sm == 0 ? GaussTarget::Image : read,
                                 writes};
    // The roles change after every pass, so what was just written is what the next pass reads.
    // `writes` is taken by value, so this swap does not alter the pass just stored.
    std::swap(read, write);
  };
  for (std::uint8_t i = 1; i <= q.pairs; ++i) {
    p.blur_direction = {e, 0.0F};
    push(p, write);
    p.use_sm = 1;
    p.blur_direction = {0.0F, e};
    if (i == q.pairs) {
      // The last vertical pass goes to the window, so it needs the window's resolution in place of
      // the effect target's, and it alone gets the fading alpha.
      GaussProps last = p;
      last.resolution = window_size;
      last.alpha = blur_last_pass_alpha(props.blur_factor);
      push(last, GaussTarget::Window);
    } else {
      push(p, write);
      e *= 0.5F;
    }
  }
  return list;
}

ScreenGaussBrush::ScreenGaussBrush(GfxContext& graphics) {
  gpu::Device& device = *graphics.device;
  vertices_ = gpu::or_fatal(device.create_buffer(
      {gpu::BufferRole::Vertex, gpu::BufferUsage::Immutable, sizeof(k_corners), 8},
      std::as_bytes(std::span(k_corners))));
  indices_ = create_quad_indices(device);
  gpu::SamplerDesc sampler;
  sampler.filter = gpu::Filter::Bilinear;
  sampler_ = gpu::or_fatal(device.create_sampler(sampler));
  props_ = gpu::or_fatal(device.create_buffer({gpu::BufferRole::Constant, gpu::BufferUsage::Dynamic,
                                               k_gauss_props_bytes, k_gauss_props_bytes},
                                              {}));
  for (std::size_t index = 0; index < k_gauss_programs; ++index) {
    gpu::PsoBuilder builder;
    builder.vertex_shader = std::string(assets::screen_gauss_vert_text());
    builder.fragment_shader = gauss_fragment_source(index);
    builder.primitive = gpu::Primitive::TriangleList;
    builder.init = gauss_pipeline_init();
    psos_[index] = gpu::or_fatal(std::move(builder).build(device), "ScreenGaussBrush pso");
  }
  // Fills in the targets and the ping-pong roles, without which neither pass nor pass_onto could
  // draw.
  update_targets(graphics);
}

void ScreenGaussBrush::update_targets(const GfxContext& graphics) {
  image_ = graphics.image_target;
  fx_ = graphics.fx_target;
  fx2_ = graphics.fx_target2;
  // These starting roles must match those in blur_backdrop_passes, because drawing follows read_
  // and write_ and not the `reads` stored in the list.
  write_ = GaussTarget::Fx;
  read_ = fx2_ ? GaussTarget::Fx2 : GaussTarget::Image;
}

// Neither pass nor pass_onto swaps by itself; the caller does so after each pass. A backdrop has
// an even number of passes, so the roles end where they began, ready for the next one.
void ScreenGaussBrush::swap_targets() {
  std::swap(read_, write_);
}

// Fx2 is fatal when no second target exists. Window is fatal too, as its render target is not held
// here but handed to pass_onto.
const EffectTarget& ScreenGaussBrush::target(GaussTarget which) const {
  switch (which) {
    case GaussTarget::Image:
      return image_;
    case GaussTarget::Fx:
      return fx_;
    case GaussTarget::Fx2:
      if (fx2_) return *fx2_;
      break;
    case GaussTarget::Window:
      break;
  }
  platform::fatal("The screen blur has no such target");
}

void ScreenGaussBrush::pass(GfxContext& graphics, const GaussProps& props) {
  draw(graphics, props, *target(write_).target_view);
}

void ScreenGaussBrush::pass_onto(GfxContext& graphics, const GaussProps& props,
                                 const gpu::RenderTarget& out) {
  draw(graphics, props, out);
}

void ScreenGaussBrush::draw(GfxContext& graphics, const GaussProps& props,
                            const gpu::RenderTarget& out) {
  gpu::Device& device = *graphics.device;
  const PaddedProps padded{props};
  gpu::or_fatal(device.update_buffer(*props_, 0, std::as_bytes(std::span(&padded, 1))));
  // Both images are bound for every program, and use_sm decides through the program index which
  // one is sampled. The constants are rewritten before each draw because all passes share one
  // buffer.
  const gpu::TextureBinding textures[] = {{image_.shader_view.get(), sampler_.get()},
                                          {target(read_).shader_view.get(), sampler_.get()}};
  draw_quad(device, *psos_[gauss_program_index(props)],
            {vertices_.get(), props_.get(), textures, &out, nullptr, indices_.get()});
}

// An emptied kept_ equals no request, so after note has reset it or forget has run, the copy does
// not count even though window_ still exists.
bool KeptBackdrop::holds(std::uint64_t scene, const GaussProps& props, std::uint8_t quality) const {
  return window_ && kept_ == Made{scene, props, quality};
}

void KeptBackdrop::note(GfxContext& graphics, std::uint64_t scene, const GaussProps& props,
                        std::uint8_t quality) {
  // A copy is made only when the same scene is drawn twice running, so a scene that changes every
  // frame costs none. With scene 5 in three frames, the first only records the number, the second
  // copies the result and the third can restore it.
  const bool steady = last_scene_ == scene;
  last_scene_ = scene;
  if (!steady) {
    kept_.reset();
    return;
  }
  if (!window_) window_ = create_screen_target(*graphics.device, *graphics.color_target);
  gpu::or_fatal(graphics.device->copy_target(*graphics.color_target, *window_->target_view),
                "keep the blurred backdrop");
  kept_ = Made{scene, props, quality};
}

// Callers ask holds first; only the existence of the copy is checked here, not whether it matches.
void KeptBackdrop::restore(GfxContext& graphics) const {
  if (!window_) platform::fatal("No blurred backdrop kept to put back");
  gpu::or_fatal(graphics.device->copy_target(*window_->target_view, *graphics.color_target),
                "put back the blurred backdrop");
}

// Clearing last_scene_ as well means the next blurred scene has to be seen twice again before it
// is copied. The texture stays for reuse.
void KeptBackdrop::forget() {
  kept_.reset();
  last_scene_.reset();
}

void KeptBackdrop::update_targets() {
  forget();
  // The copy was created to fit the old color target, so it is dropped and note makes a new one
  // when it next needs it.
  window_.reset();
}

void BlurBackdrop::draw(GfxContext& graphics, std::array<float, 2> window_size) const {
  const GaussPassList passes = blur_backdrop_passes(props, quality, graphics.fx_target.size(),
                                                    window_size, graphics.fx_target2.has_value());
  const bool keeping = kept != nullptr && scene.has_value();
  if (passes.count > 0 && keeping && kept->holds(*scene, props, quality)) {
    // Quads still queued are drawn now so that the restored picture covers them; left in the
    // queue, they would come out on top of the blur.
    graphics.quad_brush.flush(*graphics.device);
    kept->restore(graphics);
  } else if (passes.count > 0) {
    // Quads queued so far belong to the scene: they are drawn before it is copied.
    graphics.quad_brush.flush(*graphics.device);
    gpu::or_fatal(
        graphics.device->copy_to_texture(*graphics.color_target, *graphics.image_target.texture),
        "copy color_target -> image_target");
    for (const GaussPass& pass : passes) {
      if (pass.writes == GaussTarget::Window) {
        gauss.pass_onto(graphics, pass.props, *graphics.color_target);
      } else {
        gauss.pass(graphics, pass.props);
      }
      gauss.swap_targets();
    }
    // Noted after the last pass but before the tint, so the copy holds the blur alone and a
    // changed tint does not make it stale.
    if (keeping) kept->note(graphics, *scene, props, quality);
  } else if (kept != nullptr) {
    kept->forget();
  }
  if (tint) {
    // The tint is not part of the kept copy, so it is drawn in every branch, as one quad over the
    // whole of clip space.
    Quad quad;
    quad.top_color = tint->color;
    quad.rect = GlRect{-1.0F, 1.0F, 1.0F, -1.0F};
    quad.z = z;
    quad.noise_factor = tint->noise_factor;
    quad.queue(graphics.quad_brush);
    graphics.quad_brush.flush(*graphics.device);
  }
}

}  // namespace tessarine::draw
