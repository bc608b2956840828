// The camera over the level world: the zoom steps that frame a stage, the `Zoomer` that glides
// the centre and zoom between views, and the wheel, press and drag rules that move it. Every
// operation takes the time (seconds since the process-wide start instant) as a parameter, so
// the caller owns the clock. Compute thread; the render side sees only the resulting centre and
// zoom in its copy of the game state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tessarine_compute/world/camera_position.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/level_stage.hpp"
#include "tessarine_compute/world/tile.hpp"
#include "tessarine_compute/world/zoom_steps.hpp"
#include "tessarine_compute_common/input_event.hpp"
#include "tessarine_compute_common/tween.hpp"

namespace tessarine::compute::world {

// How long a pan to a new centre glides, in seconds.
inline constexpr float k_pan_seconds = 0.333F;
// How long a wheel zoom about the cursor glides, in seconds.
inline constexpr float k_zoom_about_seconds = 0.5F;

// The tolerance of `nearly_equal`: one unit in the last place of 1.0f.
inline constexpr float k_camera_epsilon = 1.1920929e-7F;

// Whether two camera values (or two places of the robot) are the same for every decision made
// on them: exactly equal, or both finite and within k_camera_epsilon absolutely or relative to
// the larger magnitude. An infinite value is nearly equal only to itself, a value that is not a
// number to nothing.
[[nodiscard]] bool nearly_equal(float a, float b);

// The camera's animation: zoom, centre x and centre y, in this order, from the old view to the
// new one. Every tween the camera builds has these three values.
using CameraTween = common::MultiTweenF32;

// The camera fields of the game state with the values the camera reads from other parts.
struct CameraView {
  float x = 0.0F;                   // world x shown at the middle of the window
  float y = 0.0F;                   // world y shown at the middle of the window; y grows upwards
  float zoom = k_widest_zoom_step;  // half the visible height in world units
  std::uint32_t width = 0;          // window client size in pixels
  std::uint32_t height = 0;
  float ui_scale = 1.0F;
  float code_panel_fraction = 0.0F;  // part of the window width, from the left, the editor covers
  bool fastest_speed = false;        // the world runs at its fastest speed step: views jump
  bool enable_user_zoom = false;     // the wheel zooms freely between the closest and widest step
  bool enable_user_pan = false;      // dragging pans even while the camera frames a stage
};

// The world area right of the code panel: its left edge in window coordinates (-1 to 1) and
// the window's aspect ratio.
struct FreeArea {
  float left = -1.0F;
  float aspect = 1.0F;
};

// The free area of a view's window.
[[nodiscard]] FreeArea free_area(const CameraView& view);

// The centre x that puts world x = 0 in the middle of the free area at `zoom`.
[[nodiscard]] float focus_centre_x(const CameraView& view, float zoom);

// The closest zoom step at which `stage` (with the interface padding below UI scale 1.25) fits
// the free area; none when even the widest step is too small.
[[nodiscard]] std::optional<float> fitting_zoom(const CameraView& view, const LevelStage& stage);

// The stage of `level` at index `n`, counting the normal stages and then the dark ones; null
// past both.
[[nodiscard]] const LevelStage* stage_at(const Level& level, std::size_t n);

// The view that frames the stage at index `n` (normal, then dark stages); past both, the
// widest step centred on y = 0.
[[nodiscard]] CameraPosition focus_view(const CameraView& view, const Level& level, std::size_t n);

// The direction of a wheel event: true to zoom out (turned towards the player). Scrolling in
// pixels (a touchpad) and scrolling with no vertical movement (sideways) are ignored.
[[nodiscard]] std::optional<bool> wheel_zoom_out(const compute::common::MouseWheel& wheel);

// What the drag rule reads: the press and the pointer's previous and new positions in pixels
// from the window's top-left corner, and whether the world can be dragged at all now.
struct DragInput {
  Vec2 press;
  Vec2 previous;
  Vec2 current;
  bool world_screen = false;
  bool outcome_known = false;
  bool unlock_scan_finished = true;
};

// The rectangle the camera centre may be dragged within.
struct CentreBounds {
  Vec2 min;
  Vec2 max;
};

// The camera animation of the game state. No tween means the camera stands still.
struct Zoomer {
  std::optional<CameraTween> tween;

  // The centre and zoom for time `now`, when a tween runs; the tween is dropped once `now` is
  // past its end, so the turn at which it ends still delivers its exact targets.
  [[nodiscard]] std::optional<CameraPosition> step(double now);

  // The centre the running tween gives at `t`; a broken invariant without a tween.
  [[nodiscard]] Vec2 centre_at(float t) const;
  // Where the running tween ends; none without a tween.
  [[nodiscard]] std::optional<float> target_zoom() const;
  [[nodiscard]] std::optional<Vec2> target_centre() const;

  // A glide from the current view to centre (x, y) at the same zoom; it jumps at the fastest
  // world speed or when the centre does not move.
  [[nodiscard]] static CameraTween pan_to(const CameraView& view, float x, float y, double now);

  // A glide to zoom `w` that keeps the world point under pixel (px, py) in place.
  [[nodiscard]] static CameraTween zoom_about(const CameraView& view, float w, float px, float py,
                                              double now);

  // The zoom that frames `stage`: the closest fitting step, else the widest.
  [[nodiscard]] static float fit_zoom(const CameraView& view, const LevelStage& stage);

  // The index (normal, then dark stages) of the stage a camera centred at height `y` looks at;
  // stages lie k_stage_spacing apart downwards from y = 0 and all dark stages count as one.
  [[nodiscard]] static std::size_t stage_under_view(const Level& level, float y);

  // A pan that frames the stage at index `n` (normal, then dark stages).
  [[nodiscard]] static CameraTween focus_stage(const CameraView& view, const Level& level,
                                               std::size_t n, double now);

  // A pan that frames the level's current stage; a dark stage is shown at the zoom of the last
  // normal stage, since dark stages are not meant to be studied.
  [[nodiscard]] static CameraTween focus_current(const CameraView& view, const Level& level,
                                                 double now);

  // The zoom focus_current chooses for the level's current stage.
  [[nodiscard]] static float focus_current_zoom(const CameraView& view, const Level& level);

  // Whether the camera rests on (or glides to) the view that frames the stage under it.
  [[nodiscard]] bool at_focus(const CameraView& view, const Level& level) const;

  // Takes a focus tween made after the window changed: a running tween with the same zoom
  // target glides on to the new targets; otherwise the new tween replaces it.
  void retarget(CameraTween fresh);

  // The window was resized: moves the centre x to the free area's middle at once and refocuses
  // on the stage under the view.
  void on_resize(CameraView& view, const Level& level, double now);

  // One wheel step over the world: zooms about the cursor (window coordinates -1 to 1, y
  // upwards), or glides to the framed view when the step reaches it. Steps made during a glide
  // build on its target zoom.
  void wheel_zoom(const CameraView& view, const Level& level, bool zoom_out, Vec2 cursor,
                  double now);

  // A left-button press at window x `press_x` (pixels): over the free area it stops the camera
  // where it is, unless the camera is on its way to (or resting on) the framed view.
  void on_press(const CameraView& view, const Level& level, float press_x);

  // The new centre after a drag, the world following the pointer, kept within `bounds`; none
  // when the drag does not move the camera.
  [[nodiscard]] std::optional<Vec2> drag_centre(const CameraView& view, const Level& level,
                                                const DragInput& drag,
                                                const CentreBounds& bounds) const;
};

// The view of a freshly built game state: the zoom focus_current would choose and the centre x
// that goes with it; the centre y stays 0.
[[nodiscard]] CameraPosition initial_camera(const CameraView& view, const Level& level);

}  // namespace tessarine::compute::world
