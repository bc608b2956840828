// The scenery behind and in front of the level world: the backdrop picture of the current
// level's area (the deepest one through its own heat-shimmer pipeline), the snow behind the
// world on surface levels, and, drawn after the robots, the snow in front of the world and the
// dimming of the stopped prompt. The choices (which backdrop and which snow layers, how fast the
// snow falls, how much of the picture shows, the fades) are plain functions over values, tested
// as tables. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "draw/gfx_context.hpp"
#include "draw/image_brush.hpp"
#include "draw/image_fit.hpp"
#include "draw/ktx_texture.hpp"
#include "tessarine_compute/progress/saved_choices.hpp"
#include "tessarine_compute/world/codeable/robot.hpp"
#include "tessarine_compute/world/level_stage.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "views/component.hpp"
#include "views/frame.hpp"
#include "views/world/snow_brush.hpp"

namespace tessarine::views::world {

// The backdrop drawn behind a level.
enum class Backdrop : std::uint8_t { Scaffold, Shallow, Underground, Deep };

// What a level's area and the snowfall setting draw.
struct AreaScenery {
  Backdrop backdrop = Backdrop::Scaffold;
  bool back_snow = false;
  bool front_snow = false;

  friend bool operator==(const AreaScenery&, const AreaScenery&) = default;
};

// The scenery of area `area` (0 the surface, 1 shallow, 2 underground, 3 deep; any other value
// draws as the surface without its front snow) under `snowfall`: only the surface has snow, the
// back layer unless snowfall is Off, the front layer only when it is On.
[[nodiscard]] AreaScenery area_scenery(std::uint8_t area, compute::progress::Snowfall snowfall);

// What the snow speed depends on, read from the snapshot.
struct SnowSpeedInputs {
  bool menu_open = false;     // any screen but the world's
  bool window_empty = false;  // a window side of 0
  compute::world::AggregateOutcome stages = compute::world::AggregateOutcome::Undecided;
  bool has_dark_stages = false;
  compute::world::AggregateOutcome dark_stages = compute::world::AggregateOutcome::Success;
  std::uint8_t rate = 5;         // the code editor's execution rate; 5 runs without pause
  bool robot_idle = false;       // the robot has neither a move chain nor a call in hand
  bool any_run_ended = false;    // some code entry's run has its result
  std::uint8_t world_speed = 1;  // 0 to k_max_world_speed
  float speed_min = 1.0F;        // style snow_speed_min
  float speed_max = 600.0F;      // style snow_speed_max
};

// The snow speed's multiplier per world speed.
// ORDER: indexed by the world speed, as compute::world::k_world_speeds.
inline constexpr std::array k_snow_speed_steps{1.0, 1.0, 2.0, 3.0, 5.0, 10000.0};
static_assert(k_snow_speed_steps.size() == compute::world::k_world_speeds.size(),
              "one snow step a world speed");

// The target snow speed for `factor`: the minimum with a menu open, a stage failed, the level
// solved, or a run ended with the robot idle (or with the world at its fastest), unless the
// editor runs without pause; otherwise factor times the world speed's step, within the style's
// bounds (a product that is not a number gives the minimum).
[[nodiscard]] double snow_speed(const SnowSpeedInputs& inputs, double factor);

// The inputs of snow_speed for the snapshot of `frame`.
[[nodiscard]] SnowSpeedInputs snow_speed_inputs(const FrameContext& frame);

// The snow speed of the snapshot of `frame` for `factor`.
[[nodiscard]] double snow_speed(const FrameContext& frame, double factor);

// The front snow's alpha at `speed`: `alpha` up to `ease_start`, `alpha_to` from `speed_max` on,
// linear in between.
[[nodiscard]] float front_snow_alpha(float speed, float alpha, float ease_start, float alpha_to,
                                     float speed_max);

// The alpha of the stopped prompt's dimming `elapsed` seconds after the stop: fades in linearly
// to `full` over a third of a second.
[[nodiscard]] float stopped_dim_alpha(double elapsed, float full);

// How long the stopped prompt's dimming takes to fade in.
inline constexpr double k_stopped_fade_seconds = 0.333;

// The camera zooms between which the visible share of a backdrop runs from its minimum to its
// maximum: the closest zoom and the span to the default zoom.
inline constexpr float k_backdrop_closest_zoom = 2.6999998F;
inline constexpr float k_backdrop_zoom_span = 6.4124994F;

// The part of the backdrop picture behind the world: its rows follow the camera up and down the
// level's stages, its centre follows the camera across.
[[nodiscard]] draw::ImageFit::Cover backdrop_window(const compute::world::ViewBounds& bounds,
                                                    float zoom, std::array<float, 2> camera,
                                                    float h_min, float h_max, float aspect);

// The rectangle right of the code editor panel, full height, for a panel edge at `edge` (a
// fraction of the window width).
[[nodiscard]] compute::common::GlRect world_rect(float edge);

// The std140 constant block of the deep backdrop.
struct DeepProps {
  float time = 0.0F;
  float dummy = 0.0F;
  std::array<float, 2> resolution{};
};
static_assert(sizeof(DeepProps) == 16);

// The pipeline definition of the deep backdrop.
[[nodiscard]] gpu::PipelineInit deep_pipeline_init();

// The deepest backdrop: its picture through the heat-shimmer pipeline. The picture loads when
// first drawn (or prefetched); until then nothing is drawn.
class DeepBackground {
 public:
  // Asks for the deep picture and builds the pipeline; a failure stops the program.
  DeepBackground(draw::GfxContext& graphics, gpu::Filter filter, gpu::Wrap wrap);
  // The same over another LZ4-framed DXT1 KTX picture.
  DeepBackground(draw::GfxContext& graphics, gpu::Filter filter, gpu::Wrap wrap,
                 std::span<const std::byte> picture);

  // Draws the picture into `params.rect` at `params.z` with `params.fit`, shimmering at `time`.
  void draw(draw::GfxContext& graphics, double time, const draw::ImageDrawParams& params);

  // Takes fresh clones of the window views.
  void update_targets(const draw::GfxContext& graphics);

  // Lets the picture load in the background before its first draw.
  void prefetch() const { picture_.prefetch(); }

  [[nodiscard]] std::uint32_t width() const { return picture_.width(); }
  [[nodiscard]] std::uint32_t height() const { return picture_.height(); }

 private:
  draw::Picture picture_;
  gpu::PipelineHandle pso_;
  gpu::BufferHandle vertices_;
  gpu::BufferHandle indices_;
  gpu::BufferHandle props_;
  gpu::SamplerHandle sampler_;
  gpu::RenderTargetHandle color_target_;
  gpu::DepthTargetHandle depth_target_;
};

// The front snow layer's brush, in the renderer's foreground slot; the background view draws it.
class FrontSnow final : public Component {
 public:
  explicit FrontSnow(draw::GfxContext& graphics) : snow_(graphics) {}

  void update_targets(draw::GfxContext& graphics) override { snow_.update_targets(graphics); }
  // Draws nothing by itself: the background view decides when the front snow shows.
  void draw(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/) override {}

  [[nodiscard]] SnowBrush& brush() { return snow_; }

 private:
  SnowBrush snow_;
};

// The snow parameters of the back layer (behind the world) and the front layer for `frame`.
[[nodiscard]] SnowParams back_snow_params(const FrameContext& frame);
[[nodiscard]] SnowParams front_snow_params(const FrameContext& frame);

// The background component: the backdrops and the back snow, and the foreground pass.
class BackgroundView final : public BackgroundComponent {
 public:
  // Asks for the three backdrop pictures and the deep one, each loaded when its area first
  // shows, and builds the back snow layer.
  explicit BackgroundView(draw::GfxContext& graphics);

  void update_targets(draw::GfxContext& graphics) override;
  // Draws the current level's backdrop and, on the surface, the back snow.
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;
  // Draws the front snow with the brush of `foreground` (a FrontSnow; any other component has
  // no snow to give) and queues the stopped prompt's dimming.
  void draw_foreground(draw::GfxContext& graphics, const FrameContext& frame,
                       Component& foreground) override;

  // The back snow layer's brush.
  [[nodiscard]] const SnowBrush& snow() const { return snow_; }

 private:
  // Lets `backdrop`'s picture load before the world shows it.
  void prefetch(Backdrop backdrop) const;

  SnowBrush snow_;
  std::array<draw::ImageBrush, 3> images_;
  DeepBackground deep_;
};

}  // namespace tessarine::views::world
