// The graphics context of one run: the GPU device every component draws through, the window's
// colour and depth views, the offscreen targets of the screen effects (a window-sized copy
// target and one or two targets sized by the effect pixel budget), the quad brush with its
// queue and the UI scale. Built once per run, cleared at the start of every frame, adjusted
// after a change of window size or effect budget. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "draw/quad_brush.hpp"
#include "gpu/device.hpp"
#include "tessarine_compute_common/matrix.hpp"

namespace tessarine::draw {

class TextBrush;
class PictureLoader;

// The effect pixel budget of each effect resolution (Low, Medium, High, Max): 960 x 540,
// 1440 x 720, 1920 x 1080, and 999,999 times that, which any real window fits.
// ORDER: indexed by the settings' effect resolution.
inline constexpr std::array<double, 4> k_fx_budgets{518'400.0, 1'036'800.0, 2'073'600.0,
                                                    2'073'597'926'400.0};

// What the graphics context is built with: the effect pixel budget and the UI scale.
struct GraphicsSettings {
  double fx_budget = k_fx_budgets[1];
  float ui_scale = 1.0F;
};

// Whether two budgets are the same: equal, or within 2^-52 absolutely or relatively to the
// larger; an infinite budget is the same only as an equal one.
[[nodiscard]] bool same_budget(double a, double b);

// The colour every colour target is cleared to: straight RGBA, linear.
inline constexpr std::array<float, 4> k_clear_color{0.03F, 0.03F, 0.03F, 0.0F};

// The size of an effect target.
struct EffectSize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  friend bool operator==(const EffectSize&, const EffectSize&) = default;
};

// The effect targets' size for `budget` pixels and a window of `width` x `height`: the window
// scaled by sqrt(min(budget / area, 1)), each side rounded half away from zero and held within
// 1 ... 65,535, so that even a window without area gets a target that can be made.
[[nodiscard]] EffectSize effect_size(double budget, std::uint32_t width, std::uint32_t height);

// An offscreen 8-bit RGBA sRGB colour texture with the two views pipelines use of it.
struct EffectTarget {
  gpu::TextureHandle texture;
  gpu::ShaderViewHandle shader_view;    // what pipelines sample
  gpu::RenderTargetHandle target_view;  // what pipelines draw into

  // The target's size.
  [[nodiscard]] EffectSize size() const { return {target_view->width(), target_view->height()}; }
};

// An effect target of the effect size for `budget` and the size of `color_view`.
[[nodiscard]] EffectTarget create_fx_target(gpu::Device& device,
                                            const gpu::RenderTarget& color_view, double budget);

// An effect target of the size of `color_view` (at least 1 x 1).
[[nodiscard]] EffectTarget create_screen_target(gpu::Device& device,
                                                const gpu::RenderTarget& color_view);

// One vertex of a textured quad: a position and a texture coordinate, 20 bytes.
struct TexturedVertex {
  std::array<float, 3> position{};
  std::array<float, 2> uv{};
};
static_assert(sizeof(TexturedVertex) == 20);

// The graphics context. Components read its fields; the frame handler adjusts them.
class GfxContext {
 public:
  // Builds the effect targets for the view's size and the settings' effect budget, and the
  // quad brush; the GPU refusing any of them stops the program.
  GfxContext(std::shared_ptr<gpu::Device> device, gpu::RenderTargetHandle color_target,
             gpu::DepthTargetHandle depth_target, const GraphicsSettings& settings);

  // Clears the window's colour view, the copy target and the effect targets to k_clear_color,
  // then the depth to 1 and the stencil to 0: the first work of every frame.
  void clear();

  // Makes the effect targets anew for another budget; the second exists only while the first
  // is smaller than the window.
  void resize_fx_targets(double budget);

  // After new window views were put into color_target and depth_target: makes the copy target
  // and the effect targets anew and hands the quad brush the new views.
  void set_main_views(double budget);

  // Draws everything `brush` has queued into the window's views and empties its queue, after
  // the queued quads (so they lie under text of the same depth). Without a transform, section
  // positions are window pixels from the top-left corner and z passes through as depth; a given
  // transform is applied first and y is flipped after it (the text pipeline always flips).
  void draw_queued_text(TextBrush& brush,
                        const std::optional<compute::common::Mat4>& transform = std::nullopt);

  std::shared_ptr<gpu::Device> device;
  gpu::RenderTargetHandle color_target;  // the window's colour buffer; its size is the window's
  gpu::DepthTargetHandle depth_target;
  EffectTarget image_target;                     // window-sized: the copy of the screen
  EffectTarget fx_target;                        // budget-sized: snow and blur
  std::optional<EffectTarget> fx_target2;        // budget-sized, while smaller than the window
  gpu::RenderTargetHandle stashed_color_target;  // the window's view while drawing elsewhere
  draw::QuadBrush quad_brush;
  float ui_scale = 1.0F;
  // Loads the components' pictures beside the frames; none: each loads whole when asked for.
  std::shared_ptr<PictureLoader> pictures;
};

}  // namespace tessarine::draw
