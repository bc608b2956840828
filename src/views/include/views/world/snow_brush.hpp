// Snowfall: one layer of procedural flakes drawn into the first effect target, then onto the
// window with a motion blur that grows with the snow speed. The speed is a target the caller
// computes each frame; the brush eases towards a changed target and accumulates a fall distance
// that positions the flakes, restarting from the initial pattern after a pause in drawing. The
// motion and the per-instance records are plain functions, tested without GL. Main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "draw/gfx_context.hpp"
#include "draw/ktx_texture.hpp"
#include "gpu/device.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "views/frame.hpp"

namespace tessarine::views::world {

// What a caller gives one draw of a snow layer.
struct SnowParams {
  double speed = 1.0;  // target snow speed
  compute::common::GlRect rect{-1.0F, 1.0F, 1.0F, -1.0F};
  float z = 1.0F;  // depth of the layer on the window
  float alpha = 1.0F;
  std::array<float, 2> pan{};  // shifts the flake field: the camera centre for the world's layers
  float adjust_factor = 0.0F;  // how strongly `pan` shifts the field (parallax)
  float size = 0.0F;
  float spacing = 0.0F;
  float layers = 0.0F;  // parallax layers, a float loop bound
  float smoothness = 0.0F;
  float blur_samples = 0.0F;  // motion-blur samples; below 1 no blur
  std::uint32_t distance_exponent = 2;
};

// Whether a draw with `params` shows anything: layers and alpha above 0 and a rectangle with
// width whose top lies above its bottom.
[[nodiscard]] bool snow_visible(const SnowParams& params);

// An easing of (time, begin, change, duration).
using SnowEasing = double (*)(double, double, double, double);

// The eased snow speed.
struct SpeedTween {
  double start = 0.0;
  double duration = 0.0;
  double from = 1.0;
  double to = 1.0;
  SnowEasing easing = nullptr;  // null: linear

  // The value at `now`: `from` before the start, `to` from the end on, eased in between.
  [[nodiscard]] double value_at(double now) const;
};

// A gap between draws from which the layer starts again from its initial pattern.
inline constexpr double k_snow_restart_gap = 0.8;
// How long the speed takes to rise to a higher target, and to fall to a lower one.
inline constexpr double k_snow_speed_up_seconds = 0.8;
inline constexpr double k_snow_slow_down_seconds = 0.4;
// The fall distance the flake shader is given wraps here, so single precision stays precise.
inline constexpr double k_snow_distance_wrap = 20000.0;

// Whether a new target speed differs from the tween's: not equal, and either infinite or apart
// by more than 2^-52 both absolutely and relative to the larger magnitude.
[[nodiscard]] bool snow_speed_changed(double speed, double to);

// The state a snow layer keeps between draws: when it last drew, how far it has fallen and the
// eased speed.
struct SnowMotion {
  double last_draw = 0.0;
  double fall_distance = 0.0;
  SpeedTween speed_tween;

  // A layer made at `now`: nothing fallen, speed 1.
  [[nodiscard]] static SnowMotion start(double now);

  // Advances for a draw at `now` towards `target` and returns the speed used for this frame.
  double advance(double now, double target);

  // The fall distance as the flake shader takes it: wrapped, single precision.
  [[nodiscard]] float shader_seconds() const;
};

// The instance record of the flake pipeline, 80 bytes.
struct FlakeInstance {
  std::array<float, 4> corners{};
  float seconds = 0.0F;
  float speed = 0.0F;
  std::array<float, 2> resolution{};
  std::array<float, 2> adjust{};
  float size = 0.0F;
  float spacing = 0.0F;
  float alpha = 0.0F;
  float layers = 0.0F;
  float sideways = 0.0F;
  float smoothness = 0.0F;
  std::array<float, 3> color{};
  std::uint32_t distance_exponent = 0;
};
static_assert(sizeof(FlakeInstance) == 80);
static_assert(offsetof(FlakeInstance, seconds) == 16);
static_assert(offsetof(FlakeInstance, adjust) == 32);
static_assert(offsetof(FlakeInstance, color) == 64);
static_assert(offsetof(FlakeInstance, distance_exponent) == 76);

// The instance record of the post pipeline, 56 bytes.
struct SnowPostInstance {
  std::array<float, 4> corners{};
  std::array<float, 4> tex_corners{};
  float z = 0.0F;
  float aspect = 0.0F;
  float speed = 0.0F;
  float sideways = 0.0F;
  float size = 0.0F;
  float max_blur_samples = 0.0F;
};
static_assert(sizeof(SnowPostInstance) == 56);
static_assert(offsetof(SnowPostInstance, z) == 32);

// What a snow layer reads of the snapshot and the targets.
struct SnowLook {
  float base_speed = 0.0015F;  // style snow_base_speed
  float sideways = -1.7F;      // style snow_sideways
  std::array<float, 3> color{0.715F, 0.715F, 1.0F};
  float zoom = 1.0F;    // the camera zoom
  float aspect = 1.0F;  // window width over height
  std::array<float, 2> fx_resolution{1.0F, 1.0F};
};

// The flake instance of a draw whose fall distance gives `seconds`.
[[nodiscard]] FlakeInstance flake_instance(const SnowParams& params, float seconds,
                                           const SnowLook& look);

// The post instance of a draw at the eased `speed`.
[[nodiscard]] SnowPostInstance snow_post_instance(const SnowParams& params, double speed,
                                                  const SnowLook& look);

// The pipeline definitions of the flake layer and of the post pass.
[[nodiscard]] gpu::PipelineInit flake_pipeline_init();
[[nodiscard]] gpu::PipelineInit snow_post_pipeline_init();

// One layer of snowfall with its pipelines, instance buffers and motion.
class SnowBrush {
 public:
  // Builds everything; the flake picture is decoded and uploaded once while any brush lives.
  // A failure stops the program ("SnowBrush pso", "SnowBrush post pso" for the pipelines).
  explicit SnowBrush(draw::GfxContext& graphics);

  // Takes fresh clones of the effect target and the window views.
  void update_targets(const draw::GfxContext& graphics);

  // Draws one layer for the frame (its time is the clock), unless snow_visible is false, in
  // which case nothing changes; clears the effect target first. Queues GPU work only.
  void draw(draw::GfxContext& graphics, const FrameContext& frame, const SnowParams& params);

  // The flake picture, for telling whether two brushes share it.
  [[nodiscard]] const gpu::TextureHandle& flake() const { return flake_.texture; }
  [[nodiscard]] const SnowMotion& motion() const { return motion_; }

 private:
  draw::KtxTexture flake_;
  gpu::PipelineHandle flake_pso_;
  gpu::PipelineHandle post_pso_;
  gpu::BufferHandle flake_instances_;
  gpu::BufferHandle post_instances_;
  gpu::SamplerHandle flake_sampler_;
  gpu::SamplerHandle snow_sampler_;
  draw::EffectTarget fx_target_;
  gpu::RenderTargetHandle color_target_;
  gpu::DepthTargetHandle depth_target_;
  SnowMotion motion_;
};

}  // namespace tessarine::views::world
