// The two rectangles of the interface: one in window pixels (origin top left, y down) and one in
// window GL coordinates (x -1 left to 1 right, y -1 bottom to 1 top, the device units of the
// drawing). Both list their edges left, top, right, bottom, so a braced list reads the same for
// either. Plain values; any thread.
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

}  // namespace tessarine::compute::common
