// The backdrops, the deep heat shimmer, the two snow layers of the world and the stopped
// prompt's dimming. Main thread.
#include "views/world/background_view.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>

#include "draw/quad.hpp"
#include "draw/textured_quad.hpp"
#include "embedded/deep_background_frag.hpp"
#include "embedded/deep_background_vert.hpp"
#include "embedded/picture_backdrop_deep.hpp"
#include "embedded/picture_backdrop_scaffold.hpp"
#include "embedded/picture_backdrop_shallow.hpp"
#include "embedded/picture_backdrop_underground.hpp"
#include "gpu/pso_builder.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute_common/embedded_image.hpp"
#include "views/depth_layers.hpp"
#include "views/world/snow_layers.hpp"

namespace tessarine::views::world {
namespace {

namespace cw = compute::world;
using compute::progress::Snowfall;

// How far below the top of the stages the picture's window may reach at the least.
constexpr float k_backdrop_min_span = 30.0F;

// A backdrop loads once a level of its area is about to show: most players see one area for a
// long while, and each backdrop is one of the largest pictures of the game.
draw::ImageBrush backdrop_brush(draw::GfxContext& graphics, std::span<const std::byte> picture) {
  // Only the base level is loaded, which suits the bilinear filter below: it needs no smaller
  // levels.
  const draw::Picture backdrop =
      draw::load_picture(graphics, {picture, draw::Mipmaps::BaseOnly, gpu::Format::Bc1RgbaSrgb},
                         draw::PictureWhen::WhenDrawn);
  return draw::ImageBrush(graphics, draw::brush_image(backdrop), draw::random_noise_seed(),
                          gpu::Filter::Bilinear, gpu::Wrap::Clamp);
}

// A world layer over the world's rectangle, panned with the camera, at depth `z`.
SnowParams world_snow_params(const FrameContext& frame, SnowLayer layer, float z) {
  const compute::State& s = frame.state;
  const SnowLayerStyle style = snow_layer_style(s.style, layer);
  SnowParams params;
  // Both layers go through the same speed rules and differ only in the factor, so they slow down
  // together. The alpha is left to the callers, since the front layer derives its own from this
  // speed.
  params.speed = snow_speed(frame, style.speed_factor);
  params.rect = world_rect(s.code_panel_edge);
  params.z = z;
  params.pan = {s.camera_x, s.camera_y};
  params.adjust_factor = style.adjust_factor;
  params.size = style.size;
  params.spacing = style.spacing;
  params.layers = style.layers;
  params.smoothness = style.smoothness;
  params.blur_samples = style.blur_samples;
  params.distance_exponent = 2;
  return params;
}

}  // namespace

// Maps an area number to its backdrop and snow. Areas 1 to 3 have no snow whatever the setting; 0
// and any number above 3 fall to the scaffold case.
AreaScenery area_scenery(std::uint8_t area, Snowfall snowfall) {
  switch (area) {
    case 1:
      return {.backdrop = Backdrop::Shallow, .back_snow = false, .front_snow = false};
    case 2:
      return {.backdrop = Backdrop::Underground, .back_snow = false, .front_snow = false};
    case 3:
      return {.backdrop = Backdrop::Deep, .back_snow = false, .front_snow = false};
    default:
      // Any setting but Off keeps the back layer, while the front layer also needs area 0 and the
      // full On setting. Area 4 with On therefore has back snow alone.
      return {.backdrop = Backdrop::Scaffold,
              .back_snow = snowfall != Snowfall::Off,
              .front_snow = area == 0 && snowfall == Snowfall::On};
  }
}

// Works through the reasons for the snow to idle at speed_min, and only when none applies scales
// the world speed's step by the layer's factor. The order matters only for cost, as each early
// return gives the same value.
double snow_speed(const SnowSpeedInputs& in, double factor) {
  const double min = in.speed_min;
  if (in.menu_open || in.window_empty) return min;
  using cw::AggregateOutcome;
  if (in.stages == AggregateOutcome::Fell || in.stages == AggregateOutcome::Stopped) return min;
  // A success idles the snow unless dark stages exist and are still undecided, because then the
  // level is still being played out.
  if (in.stages == AggregateOutcome::Success) {
    if (!in.has_dark_stages || in.dark_stages != AggregateOutcome::Undecided) return min;
  }
  constexpr std::uint8_t k_unpaused_rate = 5;
  // At any rate other than k_unpaused_rate, an ended run idles the snow if the robot is idle too
  // or the world is at its top speed. Without an ended run the snow keeps its speed.
  if (in.rate != k_unpaused_rate) {
    if (in.robot_idle && in.any_run_ended) return min;
    if (in.world_speed == cw::k_max_world_speed && in.any_run_ended) return min;
  }
  // The index is capped, so a world speed past the maximum uses the last step instead of reading
  // beyond the table.
  const double step =
      k_snow_speed_steps[std::min<std::size_t>(in.world_speed, cw::k_max_world_speed)];
  const double speed = factor * step;
  // std::clamp would let a NaN through, since its comparisons with NaN are false.
  if (std::isnan(speed)) return min;
  // std::clamp needs its upper bound at or above the lower one. If the style gives a minimum of 2
  // and a maximum of 1, the upper bound becomes 2 and the result is 2.
  return std::clamp(speed, min, std::max(min, static_cast<double>(in.speed_max)));
}

// Gathers from the frame the few facts the speed rules read, so that the rules themselves work on
// plain values without a world or a window.
SnowSpeedInputs snow_speed_inputs(const FrameContext& frame) {
  const compute::State& s = frame.state;
  SnowSpeedInputs in;
  in.menu_open = s.screens_in_front().menu_open();
  // A single zero side is enough to count as empty.
  in.window_empty = frame.window_size[0] == 0.0F || frame.window_size[1] == 0.0F;
  const cw::Level& level = s.world->current();
  in.stages = cw::aggregate_outcome(level.stages);
  in.has_dark_stages = !level.dark_stages.empty();
  in.dark_stages = cw::aggregate_outcome(level.dark_stages);
  in.rate = s.code_input->rate;
  // The robot counts as idle only with neither a move under way nor an API process.
  in.robot_idle = !level.bot.moves && !level.bot.api_process;
  in.any_run_ended = std::ranges::any_of(s.code_input->entries,
                                         [](const auto& entry) { return entry.second.run_ended; });
  in.world_speed = s.world->speed;
  in.speed_min = s.style.snow_speed_min;
  in.speed_max = s.style.snow_speed_max;
  return in;
}

double snow_speed(const FrameContext& frame, double factor) {
  return snow_speed(snow_speed_inputs(frame), factor);
}

// Blends from alpha to alpha_to as the speed goes from ease_start to speed_max. With alpha 0.2,
// alpha_to 0.8, a start of 2 and a maximum of 6, speed 4 gives 0.2 + 2 * 0.6 / 4 = 0.5. A zero or
// negative span is caught by the two returns before the division.
float front_snow_alpha(float speed, float alpha, float ease_start, float alpha_to,
                       float speed_max) {
  const float d = speed - ease_start;
  const float span = speed_max - ease_start;
  if (d <= 0.0F) return alpha;
  if (d >= span) return alpha_to;
  return alpha + d * (alpha_to - alpha) / span;
}

float stopped_dim_alpha(double elapsed, float full) {
  // Written as a negation so that a NaN also gives 0. From there the dimming grows linearly: half
  // of k_stopped_fade_seconds with a full value of 0.6 gives 0.3.
  if (!(elapsed > 0.0)) return 0.0F;
  if (elapsed >= k_stopped_fade_seconds) return full;
  return static_cast<float>(full * elapsed / k_stopped_fade_seconds);
}

// Picks the slice of the picture to show, as fractions of its height counted from the top, plus a
// sideways shift. The slice follows the camera, so the backdrop pans over its whole height while
// the camera crosses the bounds.
draw::ImageFit::Cover backdrop_window(const cw::ViewBounds& bounds, float zoom,
                                      std::array<float, 2> camera, float h_min, float h_max,
                                      float aspect) {
  const float lowest = bounds.max_y - k_backdrop_min_span;
  // A NaN min_y means there is no lower bound to use, so the minimum span stands in. With max_y 10
  // and min_y 0, lowest is -20 and wins, which gives a span of 30; the divisions below rely on the
  // span not being 0.
  const float bottom = std::isnan(bounds.min_y) ? lowest : std::min(bounds.min_y, lowest);
  const float span = bounds.max_y - bottom;
  // h is the visible share of the height: h_min at the closest zoom, h_max once the zoom is
  // k_backdrop_zoom_span beyond it. Zooms outside that range are not clamped here.
  const float h = h_min + (zoom - k_backdrop_closest_zoom) / k_backdrop_zoom_span * (h_max - h_min);
  // The camera at the top of the bounds gives t = 0, at the bottom 1 - h. With max_y 0, bottom
  // -50, h 0.5 and camera y -25, t is 0.25 and the slice runs from 0.25 to 0.75.
  const float t = (1.0F - (camera[1] - bottom) / span) * (1.0F - h);
  // The shift is 0 with the camera midway between the side bounds. It uses the vertical pan rate
  // per world unit, divided by the aspect because it is a fraction of the width; otherwise the two
  // directions would pan at different speeds.
  const float shift =
      (camera[0] - (bounds.min_x + bounds.max_x) * 0.5F) * ((1.0F - h) / span / aspect);
  return {t, t + h, shift};
}

// Converts the code panel's edge from a 0 to 1 share of the window to clip space: 0.25 becomes
// -0.5, and the world fills the rest up to the right side.
compute::common::GlRect world_rect(float edge) {
  return {2.0F * edge - 1.0F, 1.0F, 1.0F, -1.0F};
}

SnowParams back_snow_params(const FrameContext& frame) {
  SnowParams params = world_snow_params(frame, SnowLayer::Back, k_backdrop_depth);
  params.alpha = 1.0F;
  return params;
}

SnowParams front_snow_params(const FrameContext& frame) {
  const compute::style::Style& style = frame.state.style;
  SnowParams params = world_snow_params(frame, SnowLayer::Front, k_front_snow_depth);
  // Uses the speed already clamped in params, so the opacity follows the speed the layer really
  // moves at.
  params.alpha = front_snow_alpha(static_cast<float>(params.speed), style.snow_front_alpha,
                                  style.snow_front_ease_alpha_start, style.snow_front_ease_alpha_to,
                                  style.snow_speed_max);
  return params;
}

// Describes TexturedVertex and DeepProps to the pipeline. The offsets follow the structs by
// themselves, but a new field reaches the shader only with an entry of its own here.
gpu::PipelineInit deep_pipeline_init() {
  using gpu::ScalarType;
  gpu::PipelineInit init;
  init.vertex_buffers.push_back(
      {sizeof(draw::TexturedVertex),
       gpu::StepRate::Vertex,
       {{"position", {ScalarType::F32, 3}, offsetof(draw::TexturedVertex, position)},
        {"tex_coords", {ScalarType::F32, 2}, offsetof(draw::TexturedVertex, uv)}}});
  init.constant_blocks.push_back(
      {"props",
       sizeof(DeepProps),
       {{"time", gpu::GlslType::Float, offsetof(DeepProps, time)},
        {"resolution", gpu::GlslType::Vec2, offsetof(DeepProps, resolution)}}});
  init.textures.push_back({"image"});
  init.color_target = gpu::ColorTarget{"out_color", gpu::Format::Rgba8Srgb, {}, gpu::k_alpha_blend};
  // LessEqual lets a fragment pass at a depth equal to the stored one, so layers sharing a depth
  // are stacked by draw order.
  init.depth_stencil = gpu::DepthStencilTarget{
      gpu::Format::Depth24Stencil8, gpu::DepthTest{gpu::Compare::LessEqual, true}, std::nullopt};
  return init;
}

DeepBackground::DeepBackground(draw::GfxContext& graphics, gpu::Filter filter, gpu::Wrap wrap)
    : DeepBackground(graphics, filter, wrap, pictures::picture_backdrop_deep_bytes()) {}

DeepBackground::DeepBackground(draw::GfxContext& graphics, gpu::Filter filter, gpu::Wrap wrap,
                               std::span<const std::byte> picture)
    : picture_(draw::load_picture(graphics,
                                  {picture, draw::Mipmaps::BaseOnly, gpu::Format::Bc1RgbaSrgb},
                                  draw::PictureWhen::WhenDrawn)),
      color_target_(graphics.color_target),
      depth_target_(graphics.depth_target) {
  gpu::Device& device = *graphics.device;
  vertices_ = draw::create_quad_vertices(device);
  indices_ = draw::create_quad_indices(device);
  gpu::SamplerDesc sampler;
  sampler.filter = filter;
  sampler.wrap = {wrap, wrap, wrap};
  sampler_ = gpu::or_fatal(device.create_sampler(sampler));
  // Dynamic because draw rewrites the whole block on each call.
  props_ = gpu::or_fatal(device.create_buffer(
      {gpu::BufferRole::Constant, gpu::BufferUsage::Dynamic, sizeof(DeepProps), sizeof(DeepProps)},
      {}));
  gpu::PsoBuilder builder;
  builder.vertex_shader = std::string(assets::deep_background_vert_text());
  builder.fragment_shader = std::string(assets::deep_background_frag_text());
  builder.primitive = gpu::Primitive::TriangleList;
  builder.init = deep_pipeline_init();
  pso_ = gpu::or_fatal(std::move(builder).build(device), "DeepBackground pso");
}

// draw takes both its size and its render targets from these copies, so they have to be renewed
// whenever the context's targets change.
void DeepBackground::update_targets(const draw::GfxContext& graphics) {
  color_target_ = graphics.color_target;
  depth_target_ = graphics.depth_target;
}

void DeepBackground::draw(draw::GfxContext& graphics, double time,
                          const draw::ImageDrawParams& params) {
  const draw::KtxTexture* texture = picture_.texture();
  // The picture loads on demand, so frames may pass without a texture. They return before any
  // buffer is written.
  if (texture == nullptr) return;
  gpu::Device& device = *graphics.device;
  const float w = static_cast<float>(color_target_->width());
  const float h = static_cast<float>(color_target_->height());
  // The 0.0F fills the member between time and resolution, which the block description does not
  // list: under std140 rules a vec2 starts on an 8-byte boundary.
  const DeepProps props{static_cast<float>(time), 0.0F, {w, h}};
  gpu::or_fatal(device.update_buffer(*props_, 0, std::as_bytes(std::span(&props, 1))));
  // Rebuilt on each draw because the rectangle, the camera's window and the target's size can all
  // change between frames.
  const auto vertices = draw::fitted_quad_vertices(params.rect, params.z, params.fit, w, h,
                                                   texture->width, texture->height);
  gpu::or_fatal(device.update_buffer(*vertices_, 0, std::as_bytes(std::span(vertices))));
  const gpu::TextureBinding textures[] = {{texture->view.get(), sampler_.get()}};
  draw::draw_quad(device, *pso_,
                  {vertices_.get(), props_.get(), textures, color_target_.get(),
                   depth_target_.get(), indices_.get()});
}

// images_ is indexed by the Backdrop value, so its order must stay scaffold, shallow, underground.
// The deep backdrop has its own type because its shader also takes the time and the resolution.
BackgroundView::BackgroundView(draw::GfxContext& graphics)
    : snow_(graphics),
      images_{backdrop_brush(graphics, pictures::picture_backdrop_scaffold_bytes()),
              backdrop_brush(graphics, pictures::picture_backdrop_shallow_bytes()),
              backdrop_brush(graphics, pictures::picture_backdrop_underground_bytes())},
      deep_(graphics, gpu::Filter::Bilinear, gpu::Wrap::Clamp) {}

void BackgroundView::update_targets(draw::GfxContext& graphics) {
  snow_.update_targets(graphics);
  for (draw::ImageBrush& image : images_) image.update_targets(graphics);
  deep_.update_targets(graphics);
}

void BackgroundView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& s = frame.state;
  const cw::Level& level = s.world->current();
  const AreaScenery scenery = area_scenery(level.area, s.menus.settings.snowfall);
  // A hidden world draws nothing, but the load is started now so that the picture may be ready
  // when the world comes back.
  if (s.screens_in_front().world_screen_hidden()) {
    // The current level's backdrop is the one the world will show next.
    prefetch(scenery.backdrop);
    return;
  }

  const cw::ViewBounds bounds =
      s.world->view_bounds(s.code_panel_edge, frame.window_size[0], frame.window_size[1], s.zoom);
  // Deep has to be told apart before each lookup, as images_ has no entry for it.
  const bool deep = scenery.backdrop == Backdrop::Deep;
  const std::uint32_t width =
      deep ? deep_.width() : images_[static_cast<std::size_t>(scenery.backdrop)].width();
  const std::uint32_t height =
      deep ? deep_.height() : images_[static_cast<std::size_t>(scenery.backdrop)].height();
  draw::ImageDrawParams params;
  params.rect = world_rect(s.code_panel_edge);
  params.z = k_backdrop_depth;
  params.alpha = 1.0F;
  params.fit.mode = backdrop_window(
      bounds, s.zoom, {s.camera_x, s.camera_y}, s.style.level_background_view_h_min,
      s.style.level_background_view_h_max, static_cast<float>(width) / static_cast<float>(height));

  if (deep) {
    deep_.draw(graphics, frame.time, params);
  } else {
    images_[static_cast<std::size_t>(scenery.backdrop)].draw(graphics, params);
  }
  // Drawn after the backdrop because both use k_backdrop_depth; the other order would put the
  // picture over the snow.
  if (scenery.back_snow) snow_.draw(graphics, frame, back_snow_params(frame));
}

void BackgroundView::prefetch(Backdrop backdrop) const {
  if (backdrop == Backdrop::Deep) {
    deep_.prefetch();
  } else {
    images_[static_cast<std::size_t>(backdrop)].prefetch();
  }
}

void BackgroundView::draw_foreground(draw::GfxContext& graphics, const FrameContext& frame,
                                     Component& foreground) {
  const compute::State& s = frame.state;
  if (s.screens_in_front().world_screen_hidden()) return;
  const AreaScenery scenery = area_scenery(s.world->current().area, s.menus.settings.snowfall);
  if (scenery.front_snow) {
    // Any other component type makes the cast null: the snow is skipped and the dimming below
    // still happens.
    if (auto* front = dynamic_cast<FrontSnow*>(&foreground)) {
      front->brush().draw(graphics, frame, front_snow_params(frame));
    }
  }
  if (!s.world->stopped_reset_button.hidden) {
    const compute::style::StyleColor& dim = s.style.stopped_background;
    draw::Quad quad;
    quad.top_color = {dim.red, dim.green, dim.blue,
                      stopped_dim_alpha(frame.time - s.code_input->stopped_at, dim.alpha)};
    // Spans the whole window, code panel included, unlike the snow and backdrop, which stop at
    // world_rect.
    quad.rect = draw::GlRect{-1.0F, 1.0F, 1.0F, -1.0F};
    quad.z = k_stats_back_depth;
    quad.noise_factor = dim.noise_factor;
    // Only queued here; the quad appears when the brush is next flushed.
    quad.queue(graphics.quad_brush);
  }
}

}  // namespace tessarine::views::world
