// The camera: zoom steps, focus views, the zoomer's tweens and the wheel, press and drag rules.
// Compute thread.
#include "tessarine_compute/world/camera.hpp"

#include <algorithm>
#include <cmath>

#include "platform/fatal.hpp"
#include "tessarine_compute_common/easing.hpp"
#include "tessarine_compute_common/rect.hpp"

namespace tessarine::compute::world {
namespace {

// The tween slots of the three camera values.
constexpr std::size_t k_zoom_slot = 0;
// The slots must keep the order in which tween_to fills its values. Zoomer::step also reads the
// zoom by the literal index 0.
constexpr std::size_t k_x_slot = 1;
constexpr std::size_t k_y_slot = 2;
constexpr std::size_t k_camera_values = 3;

// Below this UI scale the stage buttons and labels around a stage take room, so a stage is
// framed with a margin of this size (world units) added to its width and height.
constexpr float k_padding_ui_scale = 1.25F;
constexpr float k_padding_x = 1.27F;
constexpr float k_padding_y = 0.83F;

// Every camera tween holds zoom, centre x and centre y; fewer is a broken invariant.
const CameraTween& checked(const CameraTween& tween) {
  if (tween.values.size() < k_camera_values) {
    platform::fatal("Camera tween holds fewer than three values");
  }
  return tween;
}

// A tween from the current view to `target`.
CameraTween tween_to(const CameraView& view, const CameraPosition& target, float seconds,
                     common::EasingF32 easing, double now) {
  return CameraTween{
      .start = static_cast<float>(now),
      .duration = seconds,
      .values = {{view.zoom, target.zoom}, {view.x, target.x}, {view.y, target.y}},
      .easing = easing,
  };
}

// The middle height of a stage's rectangle.
float stage_middle_y(const LevelStage& stage) {
  const StageBounds bounds = stage_bounds(stage);
  return (bounds.min.y + bounds.max.y) * 0.5F;
}

// A pan to a view's centre that ends at the view's zoom.
CameraTween pan_to_view(const CameraView& view, const CameraPosition& target, double now) {
  CameraTween tween = Zoomer::pan_to(view, target.x, target.y, now);
  // pan_to aims at the present zoom, so the end value is replaced here, after the duration has
  // been chosen.
  tween.values[k_zoom_slot].second = target.zoom;
  return tween;
}

// The normal stage of `level` that the robot stands on; null on a dark stage.
const LevelStage* current_normal_stage(const Level& level) {
  // Stages are compared by address, so a different stage object with equal content does not count
  // as the current one.
  const LevelStage* current = level.bot.level.get();
  const bool normal = std::ranges::any_of(
      level.stages, [current](const SharedStage& stage) { return stage.get() == current; });
  return normal ? current : nullptr;
}

// Limits `value` to [low, high]; a value that is not a number becomes the lower bound.
float limit(float value, float low, float high) {
  // std::fmax and std::fmin return the other operand when one is not a number, whereas std::clamp
  // would pass such a value through.
  return std::fmin(std::fmax(value, low), high);
}

}  // namespace

// The exact test comes first so that equal infinities match; any other pair with a non-finite
// value is unequal. The absolute limit serves values near zero, the relative one large values.
bool nearly_equal(float a, float b) {
  if (a == b) return true;
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  const float difference = std::fabs(a - b);
  return difference <= k_camera_epsilon ||
         difference <= k_camera_epsilon * std::max(std::fabs(a), std::fabs(b));
}

FreeArea free_area(const CameraView& view) {
  const auto width = static_cast<float>(view.width);
  const auto panel = static_cast<float>(static_cast<double>(view.width) *
                                        static_cast<double>(view.code_panel_fraction));
  return {.left = common::gl_x(panel, width), .aspect = width / static_cast<float>(view.height)};
}

// Puts world x = 0 in the middle of the area right of the code panel. With left 0, aspect 2 and
// zoom 1 that area spans 0 to 2 from the camera centre, so the centre has to be at -1.
float focus_centre_x(const CameraView& view, float zoom) {
  const FreeArea area = free_area(view);
  return -0.5F * (area.aspect * zoom + area.left * area.aspect * zoom);
}

// Returns the first step in list order that shows the whole stage, so the order of k_zoom_steps
// decides the result. No value means that the stage fits at none of them.
std::optional<float> fitting_zoom(const CameraView& view, const LevelStage& stage) {
  const StageBounds bounds = stage_bounds(stage);
  float size_x = bounds.max.x - bounds.min.x;
  float size_y = bounds.max.y - bounds.min.y;
  if (view.ui_scale < k_padding_ui_scale) {
    size_x += k_padding_x;
    size_y += k_padding_y;
  }
  const FreeArea area = free_area(view);
  for (const float zoom : k_zoom_steps) {
    // The view is 2 * zoom high, and (1 - left) * aspect * zoom wide beside the panel. Both tests
    // are strict, so a stage that exactly fills the area does not fit.
    if (size_x < (1.0F - area.left) * (area.aspect * zoom) && size_y < 2.0F * zoom) return zoom;
  }
  return std::nullopt;
}

// One index runs through the normal stages and then the dark ones: with 3 normal and 2 dark
// stages, 3 is the first dark stage and 5 gives null.
const LevelStage* stage_at(const Level& level, std::size_t n) {
  if (n < level.stages.size()) return level.stages[n].get();
  n -= level.stages.size();
  if (n < level.dark_stages.size()) return level.dark_stages[n].get();
  return nullptr;
}

// An index without a stage still yields a usable view, at the widest zoom step and height 0.
CameraPosition focus_view(const CameraView& view, const Level& level, std::size_t n) {
  const LevelStage* stage = stage_at(level, n);
  const float zoom = stage != nullptr ? Zoomer::fit_zoom(view, *stage) : k_widest_zoom_step;
  return {.x = focus_centre_x(view, zoom),
          .y = stage != nullptr ? stage_middle_y(*stage) : 0.0F,
          .zoom = zoom};
}

// True zooms out and false zooms in. No value means the event is to be ignored: another unit, no
// vertical movement, or a value that is not a number.
std::optional<bool> wheel_zoom_out(const compute::common::MouseWheel& wheel) {
  if (wheel.unit != compute::common::WheelUnit::Lines) return std::nullopt;
  if (wheel.y < 0.0) return true;
  if (wheel.y > 0.0) return false;
  return std::nullopt;
}

std::optional<CameraPosition> Zoomer::step(double now) {
  if (!tween) return std::nullopt;
  const auto t = static_cast<float>(now);
  const Vec2 centre = centre_at(t);
  const CameraPosition position{.x = centre.x, .y = centre.y, .zoom = tween->values_at(t)[0]};
  // The position was read before this, so even a tween without duration delivers one position
  // before it is dropped.
  if (t > tween->start + tween->duration) tween.reset();
  return position;
}

// Requires a running tween, unlike target_zoom and target_centre, which return no value without
// one.
Vec2 Zoomer::centre_at(float t) const {
  if (!tween) platform::fatal("Camera has no tween to read");
  const std::vector<float> values = checked(*tween).values_at(t);
  return {.x = values[k_x_slot], .y = values[k_y_slot]};
}

std::optional<float> Zoomer::target_zoom() const {
  if (!tween) return std::nullopt;
  return checked(*tween).values[k_zoom_slot].second;
}

std::optional<Vec2> Zoomer::target_centre() const {
  if (!tween) return std::nullopt;
  const CameraTween& running = checked(*tween);
  return Vec2{.x = running.values[k_x_slot].second, .y = running.values[k_y_slot].second};
}

CameraTween Zoomer::pan_to(const CameraView& view, float x, float y, double now) {
  // Only the centre decides: a view that changes the zoom alone jumps.
  const bool stays = nearly_equal(x, view.x) && nearly_equal(y, view.y);
  const float seconds = view.fastest_speed || stays ? 0.0F : k_pan_seconds;
  return tween_to(view, {.x = x, .y = y, .zoom = view.zoom}, seconds, common::ease_expo_in_out_f32,
                  now);
}

// Keeps the world point under the pixel in place at the end of the zoom. With gx 0.5, aspect 2,
// centre 0 and zoom going from 3 to 2, the centre moves by 1: the point is at 0.5 * 2 * 3 = 3
// before and at 1 + 0.5 * 2 * 2 = 3 after.
CameraTween Zoomer::zoom_about(const CameraView& view, float w, float px, float py, double now) {
  const auto width = static_cast<float>(view.width);
  const auto height = static_cast<float>(view.height);
  const float gx = common::gl_x(px, width);
  const float gy = common::gl_y(py, height);
  const float aspect = width / height;
  const float change = view.zoom - w;
  return tween_to(view, {.x = view.x + gx * aspect * change, .y = view.y + gy * change, .zoom = w},
                  k_zoom_about_seconds, common::ease_expo_out_f32, now);
}

float Zoomer::fit_zoom(const CameraView& view, const LevelStage& stage) {
  return fitting_zoom(view, stage).value_or(k_widest_zoom_step);
}

// Stages lie downwards from height 0, one per k_stage_spacing, and all dark stages share one last
// slot. With 3 normal stages and some dark ones, a height of -1.6 spacings gives 2, and -10
// spacings gives 3.
std::size_t Zoomer::stage_under_view(const Level& level, float y) {
  if (y >= 0.0F) return 0;
  const std::size_t slots = level.stages.size() + (level.dark_stages.empty() ? 0 : 1);
  // Without this return, slots - 1 would wrap around to a huge number.
  if (slots == 0) return 0;
  const auto last = static_cast<float>(slots - 1);
  const float nearest = std::round(std::fabs(y / k_stage_spacing));
  // Converting a float that is not a number or is out of range to an integer is undefined, so both
  // cases become the last slot first.
  return static_cast<std::size_t>(std::isnan(nearest) ? last : std::min(nearest, last));
}

CameraTween Zoomer::focus_stage(const CameraView& view, const Level& level, std::size_t n,
                                double now) {
  return pan_to_view(view, focus_view(view, level, n), now);
}

// On a dark stage the zoom is taken from the last normal stage, not from the dark stage itself.
float Zoomer::focus_current_zoom(const CameraView& view, const Level& level) {
  const LevelStage* normal = current_normal_stage(level);
  if (normal == nullptr && !level.stages.empty()) normal = level.stages.back().get();
  return normal != nullptr ? fit_zoom(view, *normal) : k_widest_zoom_step;
}

// On a dark stage the height comes from the first dark stage, while the zoom still follows
// focus_current_zoom.
CameraTween Zoomer::focus_current(const CameraView& view, const Level& level, double now) {
  const float zoom = focus_current_zoom(view, level);
  const LevelStage* shown = current_normal_stage(level);
  if (shown == nullptr && !level.dark_stages.empty()) shown = level.dark_stages.front().get();
  const CameraPosition target{.x = focus_centre_x(view, zoom),
                              .y = shown != nullptr ? stage_middle_y(*shown) : 0.0F,
                              .zoom = zoom};
  return pan_to_view(view, target, now);
}

// Judges where a running tween will end, not where the camera is now, so it is already true while
// the camera glides towards a focus.
bool Zoomer::at_focus(const CameraView& view, const Level& level) const {
  CameraPosition target{.x = view.x, .y = view.y, .zoom = view.zoom};
  if (tween) {
    const CameraTween& running = checked(*tween);
    target = {.x = running.values[k_x_slot].second,
              .y = running.values[k_y_slot].second,
              .zoom = running.values[k_zoom_slot].second};
  }
  const CameraPosition focus = focus_view(view, level, stage_under_view(level, target.y));
  return nearly_equal(target.zoom, focus.zoom) && nearly_equal(target.x, focus.x) &&
         nearly_equal(target.y, focus.y);
}

// If the running tween already ends at the same zoom, only its end values change and its start,
// duration and easing go on. Otherwise the new tween replaces it.
void Zoomer::retarget(CameraTween fresh) {
  checked(fresh);
  if (tween &&
      nearly_equal(checked(*tween).values[k_zoom_slot].second, fresh.values[k_zoom_slot].second)) {
    for (std::size_t slot = 0; slot < k_camera_values; ++slot) {
      tween->values[slot].second = fresh.values[slot].second;
    }
    return;
  }
  tween = std::move(fresh);
}

void Zoomer::on_resize(CameraView& view, const Level& level, double now) {
  // The centre is corrected at once for the new free area. The tween built next starts from this
  // value, so the order matters.
  view.x = focus_centre_x(view, view.zoom);
  retarget(focus_stage(view, level, stage_under_view(level, view.y), now));
}

void Zoomer::wheel_zoom(const CameraView& view, const Level& level, bool zoom_out, Vec2 cursor,
                        double now) {
  // Building on the zoom the running tween ends at lets quick wheel steps add up.
  const float base = target_zoom().value_or(view.zoom);
  // Out multiplies by 1.5 and in by 2/3, so one step each way cancels out: 3 becomes 4.5 and then
  // 3 again.
  const float wanted = zoom_out ? base - (-0.5F * base) : base - base / 3.0F;
  const std::size_t under = stage_under_view(level, view.y);
  const LevelStage* stage = stage_at(level, under);
  const std::optional<float> fit =
      stage != nullptr ? fitting_zoom(view, *stage) : std::optional<float>{};

  float w = 0.0F;
  bool refocus = false;
  if (view.enable_user_zoom || !fit) {
    w = std::clamp(wanted, k_closest_zoom, k_widest_zoom_step);
  } else {
    // Without free zoom the stage's fitting zoom is the outer limit. Reaching it also recentres
    // the camera on the stage.
    w = std::min(*fit, std::max(wanted, k_closest_zoom));
    refocus = nearly_equal(w, *fit);
  }
  // At a limit the step changes nothing, and a running tween is left to finish.
  if (nearly_equal(w, base)) return;

  if (refocus) {
    CameraTween glide = pan_to_view(view, focus_view(view, level, under), now);
    glide.easing = common::ease_expo_out_f32;
    tween = std::move(glide);
    return;
  }
  tween = zoom_about(view, w, common::pixel_x(cursor.x, view.width),
                     common::pixel_y(cursor.y, view.height), now);
}

void Zoomer::on_press(const CameraView& view, const Level& level, float press_x) {
  const bool over_world = press_x / static_cast<float>(view.width) > view.code_panel_fraction;
  // A press over the world stops a running tween, except one that is heading for a focus view.
  if (over_world && !at_focus(view, level)) tween.reset();
}

std::optional<Vec2> Zoomer::drag_centre(const CameraView& view, const Level& level,
                                        const DragInput& drag, const CentreBounds& bounds) const {
  const auto width = static_cast<float>(view.width);
  const auto height = static_cast<float>(view.height);
  // The place of the press decides, not the present pointer, so a drag begun on the code panel
  // does not move the camera.
  const bool pressed_over_world = drag.press.x / width > view.code_panel_fraction;
  if (!pressed_over_world || drag.current == drag.previous || !drag.world_screen ||
      !drag.outcome_known || !drag.unlock_scan_finished) {
    return std::nullopt;
  }
  // With free panning off, only a camera away from its focus can be dragged.
  if (!view.enable_user_pan && at_focus(view, level)) return std::nullopt;

  const float aspect = width / height;
  const auto world_point = [&](Vec2 pixel) {
    return Vec2{.x = common::gl_x(pixel.x, width) * aspect * view.zoom + view.x,
                .y = common::gl_y(pixel.y, height) * view.zoom + view.y};
  };
  const Vec2 before = world_point(drag.previous);
  const Vec2 after = world_point(drag.current);
  // The centre moves against the pointer, which keeps the grabbed point under it. At aspect 2 and
  // zoom 1, a pointer going from gl x 0.1 to 0.3 moves the centre by 0.2 - 0.6 = -0.4, before the
  // limits apply.
  return Vec2{.x = limit(view.x + before.x - after.x, bounds.min.x, bounds.max.x),
              .y = limit(view.y + before.y - after.y, bounds.min.y, bounds.max.y)};
}

// The height is 0 whichever stage the robot is on; only the zoom depends on the stage.
CameraPosition initial_camera(const CameraView& view, const Level& level) {
  const float zoom = Zoomer::focus_current_zoom(view, level);
  return {.x = focus_centre_x(view, zoom), .y = 0.0F, .zoom = zoom};
}

}  // namespace tessarine::compute::world
