// The two rectangles of the interface: one in window pixels (origin top left, y down) and one in
// window GL coordinates (x -1 left to 1 right, y -1 bottom to 1 top, the device units of the
// drawing). Both list their edges left, top, right, bottom, so a braced list reads the same for
// either; `to_gl` and `to_pixels` turn the one into the other, and every conversion of a
// coordinate between the two goes through the functions below. Plain values; any thread.
#pragma once

#include <concepts>
#include <type_traits>

namespace tessarine::compute::common {

// A rectangle in window pixels, y down: top <= bottom for a rectangle with area.
struct PixelRect {
  float left = 0.0F;
  float top = 0.0F;
  float right = 0.0F;
  float bottom = 0.0F;

  [[nodiscard]] constexpr float width() const { return right - left; }
  [[nodiscard]] constexpr float height() const { return bottom - top; }

  // Whether the point lies inside or on the edge.
  [[nodiscard]] constexpr bool contains(float x, float y) const {
    return left <= x && x <= right && top <= y && y <= bottom;
  }

  // The same rectangle moved by (dx, dy).
  [[nodiscard]] constexpr PixelRect moved(float dx, float dy) const {
    return {left + dx, top + dy, right + dx, bottom + dy};
  }

  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A rectangle in window GL coordinates, y up: bottom <= top for a rectangle with area.
struct GlRect {
  float left = 0.0F;
  float top = 0.0F;
  float right = 0.0F;
  float bottom = 0.0F;

  [[nodiscard]] constexpr float width() const { return right - left; }
  [[nodiscard]] constexpr float height() const { return top - bottom; }

  // Whether the point lies inside or on the edge.
  [[nodiscard]] constexpr bool contains(float x, float y) const {
    return left <= x && x <= right && bottom <= y && y <= top;
  }

  friend bool operator==(const GlRect&, const GlRect&) = default;
};

// The conversions take and give the precision of the coordinate they are handed (float or
// double); the window's size is converted to it.

// A window pixel column `x` as a GL x, in a window `width` pixels wide.
template <std::floating_point T>
[[nodiscard]] constexpr T gl_x(T x, std::type_identity_t<T> width) {
  return T{2} * x / width - T{1};
}

// A window pixel row `y` as a GL y, in a window `height` pixels tall.
template <std::floating_point T>
[[nodiscard]] constexpr T gl_y(T y, std::type_identity_t<T> height) {
  return T{1} - T{2} * y / height;
}

// A GL x as a window pixel column, in a window `width` pixels wide: the inverse of gl_x.
template <std::floating_point T>
[[nodiscard]] constexpr T pixel_x(T x, std::type_identity_t<T> width) {
  return (x + T{1}) / T{2} * width;
}

// A GL y as a window pixel row, in a window `height` pixels tall: the inverse of gl_y. Written
// as the distance up from the bottom taken from the height, which gives back the row a whole
// pixel row's GL y came from more often than the other ways of writing it.
template <std::floating_point T>
[[nodiscard]] constexpr T pixel_y(T y, std::type_identity_t<T> height) {
  return height - (y + T{1}) / T{2} * height;
}

// A rectangle in window pixels as GL coordinates, in a window `width` by `height` pixels.
[[nodiscard]] constexpr GlRect to_gl(const PixelRect& r, float width, float height) {
  return {gl_x(r.left, width), gl_y(r.top, height), gl_x(r.right, width), gl_y(r.bottom, height)};
}

// A rectangle in GL coordinates as window pixels, in a window `width` by `height` pixels.
[[nodiscard]] constexpr PixelRect to_pixels(const GlRect& r, float width, float height) {
  return {pixel_x(r.left, width), pixel_y(r.top, height), pixel_x(r.right, width),
          pixel_y(r.bottom, height)};
}

}  // namespace tessarine::compute::common
