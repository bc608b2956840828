// Buttons, sliders and the speed switch's layout. Thread of the record's owner.
#include "tessarine_compute_common/button.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/clock.hpp"

namespace tessarine::compute::common {

namespace {

// Keeps the first rest while the pointer stays inside, so its time and position are those of
// entry; leaving clears it and the next entry starts afresh.
void hover_over(const GlRect& rect, std::optional<PointerRest>& hover, float x, float y,
                std::uint32_t modifiers) {
  if (!rect.contains(x, y)) {
    hover.reset();
    return;
  }
  if (!hover) {
    hover = PointerRest{platform::seconds_since_start(), x, y, modifiers};
  }
}

// Whether two values differ by more than the double's relative epsilon; infinities always do.
bool differ(double a, double b) {
  // Without this, inf minus inf would be NaN, and both comparisons below would come out false.
  if (std::isinf(a) || std::isinf(b)) {
    return true;
  }
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  const double difference = std::fabs(a - b);
  // The absolute bound covers values near zero, the scaled one magnitudes above 1.
  return difference > epsilon && difference > epsilon * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

void Button::on_hover(float x, float y, std::uint32_t modifiers) {
  hover_over(rect, hover, x, y, modifiers);
}

bool Button::click(float x, float y, std::uint32_t modifiers) {
  if (!rect.contains(x, y)) {
    return false;
  }
  mark_clicked(modifiers);
  return true;
}

void Button::mark_clicked(std::uint32_t modifiers) {
  clicked = modifiers;
  click_time = platform::seconds_since_start();
}

// Reading consumes the click: a second call gives false until another click, while `click_time`
// stays.
bool Button::take_click() {
  const bool was = clicked.has_value();
  clicked.reset();
  return was;
}

void Slider::on_hover(float x, float y, std::uint32_t modifiers) {
  hover_over(rect, hover, x, y, modifiers);
}

double Slider::value_at(float x) const {
  const GlRect& t = track();
  // A NaN pointer counts as the left end.
  const float p = std::isnan(x) ? t.left : std::clamp(x, t.left, t.right);
  // On a track from -0.5 to 0.5, x = 0.25 gives 0.75; a step of 0.5 rounds that to 1.0.
  double v = (static_cast<double>(p) - t.left) /
             (static_cast<double>(t.right) - static_cast<double>(t.left));
  if (step) {
    v = std::round(v / *step) * *step;
  }
  // Rounding can overshoot: with a step of 0.4 the right end becomes 1.2 and is brought back to 1.
  return std::clamp(v, 0.0, 1.0);
}

bool Slider::grab_at(float x, float y, std::uint32_t modifiers) {
  const float half_height = (rect.top - rect.bottom) / 2.0F;
  // Half a height more at each side lets a press just past an end still grab; `value_at` clamps
  // it.
  const GlRect hit{rect.left - half_height, rect.top, rect.right + half_height, rect.bottom};
  if (!hit.contains(x, y)) {
    return false;
  }
  // During a grab `value` is still the one from before it, so the held position supplies the old
  // value.
  const double old = std::clamp(grab ? value_at(grab->x) : value, 0.0, 1.0);
  if (!grab) held_rect = rect;
  grab = PointerRest{platform::seconds_since_start(), x, y, modifiers};
  if (differ(value_at(x), old)) {
    changed = true;
  }
  return true;
}

// There is no hit test, so a drag goes on outside the rectangle; y is stored but doesn't affect
// the value.
void Slider::drag_to(float x, float y, std::uint32_t modifiers) {
  if (!grab) {
    return;
  }
  const double old = value_at(grab->x);
  grab = PointerRest{platform::seconds_since_start(), x, y, modifiers};
  if (differ(value_at(x), old)) {
    changed = true;
  }
}

void Slider::release() {
  if (!grab) {
    return;
  }
  // Only here does the dragged position reach `value`; it must be read before the grab is cleared.
  value = value_at(grab->x);
  grab.reset();
}

bool click_menu_item(MenuItem& item, float x, float y, std::uint32_t modifiers) {
  if (auto* button = std::get_if<MenuButton>(&item)) {
    return button->click(x, y, modifiers);
  }
  return false;
}

ButtonExtent button_extent(const ButtonStyle& style, std::uint32_t width, std::uint32_t height) {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float side = std::round(std::min(w, h) * style.size);
  // GL spans 2 units: in 1600 x 900 with size 0.1 and aspect 1, side 90 gives 0.1125 by 0.2.
  return {style.aspect * 2.0F * side / w, 2.0F * side / h};
}

void SpeedSwitch::layout(float x, float y, std::uint32_t width, std::uint32_t height) {
  const auto [w, h] = button_extent(style, width, height);
  const float top = y - style.size_vpad * h;
  const float bottom = top - h;
  // Placement runs leftwards from x, each rectangle starting from the previous one's left edge, so
  // this order matters.
  const float faster_right = x - size_hpad * w;
  faster.rect = {faster_right - w, top, faster_right, bottom};
  const float slower_right = faster.rect.left - style.size_hpad * w;
  slower.rect = {slower_right - w, top, slower_right, bottom};
  const float icon_right = slower.rect.left - style.size_hpad * w;
  icon = {icon_right - icon_width_factor * w, top, icon_right, bottom};
}

}  // namespace tessarine::compute::common
