// A view of the camera over the level world: its centre and zoom. Any thread: a plain value.
#pragma once

namespace tessarine::compute::world {

// A camera view: centre and zoom.
struct CameraPosition {
  float x = 0.0F;
  float y = 0.0F;
  float zoom = 0.0F;

  friend bool operator==(const CameraPosition&, const CameraPosition&) = default;
};

}  // namespace tessarine::compute::world
