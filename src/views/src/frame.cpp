// The world projection every world component draws with. Any thread.
#include "views/frame.hpp"

namespace tessarine::views {

compute::common::Mat4 world_projection(float x, float y, float zoom, float width, float height) {
  const float half_width = zoom * width / height;
  const float left = x - half_width;
  const float right = x + half_width;
  const float bottom = y - zoom;
  const float top = y + zoom;
  compute::common::Mat4 projection{};
  projection[0] = 2.0F / (right - left);
  projection[5] = 2.0F / (top - bottom);
  projection[10] = 1.0F;  // -2 / (far - near) with near 1 and far -1: z passes through
  projection[12] = -(right + left) / (right - left);
  projection[13] = -(top + bottom) / (top - bottom);
  projection[15] = 1.0F;
  return projection;
}

}  // namespace tessarine::views
