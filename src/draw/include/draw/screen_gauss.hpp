// The screen blur: a gaussian filter run in separable passes over a copy of the window. Each pass
// reads one full-screen texture and writes a filtered copy along one direction into one of two
// ping-pong effect targets, or, for the last pass, onto the window. `ScreenGaussBrush` holds the
// pipeline and knows which targets it reads and writes; `BlurBackdrop` is the usual caller's
// sequence (a blurred, optionally tinted backdrop behind a panel or a menu), and
// `blur_backdrop_passes` is that sequence as plain values. Main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "draw/gfx_context.hpp"
#include "gpu/device.hpp"
#include "tessarine_compute_common/rgba.hpp"

namespace tessarine::draw {

// The constant block `props` of the blur pipeline, std140 (28 bytes of members).
struct GaussProps {
  std::array<float, 2> resolution{};      // pixels of the target the pass draws into
  std::array<float, 2> blur_direction{};  // (e, 0) horizontal or (0, e) vertical, in pixels
  float blur_factor = 0.0F;               // multiplies blur_direction; 0 or less: plain copy
  std::uint32_t use_sm = 0;               // 0: read the window copy; else the read target
  float alpha = 1.0F;                     // multiplies the output alpha

  friend bool operator==(const GaussProps&, const GaussProps&) = default;
};
static_assert(offsetof(GaussProps, resolution) == 0);
static_assert(offsetof(GaussProps, blur_direction) == 8);
static_assert(offsetof(GaussProps, blur_factor) == 16);
static_assert(offsetof(GaussProps, use_sm) == 20);
static_assert(offsetof(GaussProps, alpha) == 24);
static_assert(sizeof(GaussProps) == 28);

// The bytes the constant buffer holds: std140 rounds a block's size up to 16 bytes.
inline constexpr std::uint32_t k_gauss_props_bytes = 32;

// The pipeline definition of the blur pipelines (the same for each of its programs).
[[nodiscard]] gpu::PipelineInit gauss_pipeline_init();

// The blur's programs: a plain copy or a blur, each reading the window copy or the read target.
// A software rasteriser runs every branch of a shader for every pixel, so each kind of pass has
// a program of its own.
inline constexpr std::size_t k_gauss_programs = 4;

// The program a pass with `props` draws with: 2 for a blur (a blur factor above 0) plus 1 for
// reading the read target (`use_sm` not 0).
[[nodiscard]] std::size_t gauss_program_index(const GaussProps& props);

// The targets a blur pass reads or writes.
enum class GaussTarget : std::uint8_t {
  Image,   // the window-sized copy of the screen (`image_target`)
  Fx,      // the first effect target (`fx_target`)
  Fx2,     // the second effect target (`fx_target2`), while the effect size is below the window's
  Window,  // the window's colour buffer
};

// A blur strength's pass count and starting pass width, per quality.
struct BlurQuality {
  float start_factor = 5.0F;  // the first pair's pass width in pixels
  std::uint8_t pairs = 2;     // horizontal-then-vertical pairs
};

// ORDER: indexed by a backdrop's `quality`; qualities above the last use the last.
inline constexpr std::array<BlurQuality, 3> k_blur_qualities{
    BlurQuality{5.0F, 2}, BlurQuality{8.0F, 2}, BlurQuality{8.0F, 3}};

// The most draws a backdrop's blur makes: two per pair of the highest quality.
inline constexpr std::size_t k_max_blur_passes = 6;

// One draw of a blur sequence: what it uploads, what it reads and where it writes.
struct GaussPass {
  GaussProps props;
  GaussTarget reads = GaussTarget::Image;
  GaussTarget writes = GaussTarget::Fx;

  friend bool operator==(const GaussPass&, const GaussPass&) = default;
};

// The draws of one blurred backdrop, in order; no allocation.
struct GaussPassList {
  std::array<GaussPass, k_max_blur_passes> passes{};
  std::size_t count = 0;

  [[nodiscard]] const GaussPass* begin() const { return passes.data(); }
  [[nodiscard]] const GaussPass* end() const { return passes.data() + count; }
};

// The alpha of a backdrop's last pass: a weak blur also fades in, clamp(12 x factor, 0, 1).
[[nodiscard]] float blur_last_pass_alpha(float blur_factor);

// The draws of a blurred backdrop with starting values `props` and `quality`, over effect
// targets of `fx_size`, onto a window of `window_size`: none when the blur factor is 0 or less
// (or not a number). Pairs of a horizontal and a vertical pass whose width halves after each
// pair; the first reads the window copy, every later one what the pass before wrote (the two
// targets swap after each draw); the last lands on the window with blur_last_pass_alpha.
[[nodiscard]] GaussPassList blur_backdrop_passes(const GaussProps& props, std::uint8_t quality,
                                                 EffectSize fx_size,
                                                 std::array<float, 2> window_size,
                                                 bool has_fx_target2);

// The blur pipeline with its full-screen quad and the pair of targets it ping-pongs between.
class ScreenGaussBrush {
 public:
  // Builds the pipeline, the quad, the sampler and the constant buffer and takes the targets;
  // a failure stops the program ("ScreenGaussBrush pso" for the pipeline).
  explicit ScreenGaussBrush(GfxContext& graphics);

  // Takes fresh targets after the window views or the effect targets were made anew: writes go
  // to `fx_target`, later passes read `fx_target2`, or the window copy when there is none.
  void update_targets(const GfxContext& graphics);

  // Exchanges the read and the write target, so the next pass reads what the last one wrote.
  void swap_targets();

  // Uploads `props` and draws one full-screen pass into the write target.
  void pass(GfxContext& graphics, const GaussProps& props);

  // Uploads `props` and draws one full-screen pass onto `target` (the window) instead.
  void pass_onto(GfxContext& graphics, const GaussProps& props, const gpu::RenderTarget& target);

 private:
  [[nodiscard]] const EffectTarget& target(GaussTarget which) const;
  void draw(GfxContext& graphics, const GaussProps& props, const gpu::RenderTarget& out);

  std::array<gpu::PipelineHandle, k_gauss_programs> psos_;
  gpu::BufferHandle vertices_;
  gpu::BufferHandle indices_;
  gpu::BufferHandle props_;
  gpu::SamplerHandle sampler_;
  EffectTarget image_;
  EffectTarget fx_;
  std::optional<EffectTarget> fx2_;
  GaussTarget read_ = GaussTarget::Image;
  GaussTarget write_ = GaussTarget::Fx;
};

// A colour quad drawn over a blurred backdrop.
struct BlurTint {
  compute::common::Rgba color{};
  float noise_factor = 0.0F;
};

// The window as a blurred backdrop left it before its tint, kept for the next frames: while the
// scene below does not change, putting it back byte for byte gives what blurring the scene again
// would, without the copy and the passes. A scene is named by a number its caller gives; the same
// number means a scene that draws the same picture. A backdrop is kept only once its scene held
// still for two frames, so a moving scene costs no extra copy.
class KeptBackdrop {
 public:
  // Whether the kept window was blurred with `props` at `quality` over the scene `scene`.
  [[nodiscard]] bool holds(std::uint64_t scene, const GaussProps& props,
                           std::uint8_t quality) const;

  // Notes the scene of this frame's blur and keeps the window, which the blur just left, when
  // the scene is the one of the frame before.
  void note(GfxContext& graphics, std::uint64_t scene, const GaussProps& props,
            std::uint8_t quality);

  // Puts the kept window back; a failed copy stops the program.
  void restore(GfxContext& graphics) const;

  // Keeps nothing until the scene holds still again.
  void forget();

  // Forgets, and lets the copy of the window go: after the window's targets were made anew.
  void update_targets();

 private:
  struct Made {
    std::uint64_t scene = 0;
    GaussProps props;
    std::uint8_t quality = 0;

    friend bool operator==(const Made&, const Made&) = default;
  };

  std::optional<EffectTarget> window_;  // window-sized, made on the first keep
  std::optional<Made> kept_;
  std::optional<std::uint64_t> last_scene_;
};

// One blurred copy of the scene, built by its caller for one draw.
struct BlurBackdrop {
  ScreenGaussBrush& gauss;
  GaussProps props;  // blur_factor is the strength; alpha that of all but the last pass
  std::optional<BlurTint> tint;
  float z = 0.0F;  // depth of the tint quad
  std::uint8_t quality = 0;
  // Where the blurred window is kept between frames, and the still scene it lies over (none:
  // the scene moves); without both every draw blurs.
  KeptBackdrop* kept = nullptr;
  std::optional<std::uint64_t> scene;

  // Draws the quads queued so far, then either puts back the window kept for this scene, blur
  // and quality, or copies the window into the copy target, runs the passes of
  // blur_backdrop_passes and notes the result as kept; then queues and flushes the tint quad
  // over the whole window. A failed copy stops the program.
  void draw(GfxContext& graphics, std::array<float, 2> window_size) const;
};

}  // namespace tessarine::draw
