// The two rectangles of the interface: one in window pixels (origin top left, y down) and one in
// window GL coordinates (x -1 left to 1 right, y -1 bottom to 1 top, the device units of the
// drawing). Both list their edges left, top, right, bottom, so a braced list reads the same for
// either; `to_gl` turns the one into the other. Plain values; any thread.
#pragma once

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

// A window pixel column `x` as a GL x, in a window `width` pixels wide.
[[nodiscard]] constexpr float gl_x(float x, float width) {
  return 2.0F * x / width - 1.0F;
}

// A window pixel row `y` as a GL y, in a window `height` pixels tall.
[[nodiscard]] constexpr float gl_y(float y, float height) {
  return 1.0F - 2.0F * y / height;
}

// A rectangle in window pixels as GL coordinates, in a window `width` by `height` pixels.
[[nodiscard]] constexpr GlRect to_gl(const PixelRect& r, float width, float height) {
  return {gl_x(r.left, width), gl_y(r.top, height), gl_x(r.right, width), gl_y(r.bottom, height)};
}

}  // namespace tessarine::compute::common
