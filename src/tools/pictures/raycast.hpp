// A small ray caster for the robot and the probe: a handful of ellipsoids and capsules seen from
// the world view's camera (orthographic, looking north and down so that the floor is squashed to
// 0.755 of its depth, as the triangle grid is), lit from the top left, shaded in linear light and
// laid over a sprite cell with anti-aliased edges. Rendering the same model from six or twelve
// directions and in every pose of a cycle keeps the views and the frames of an animation in
// step. Build host; a scene is read-only while rendered.
#pragma once

#include <functional>
#include <limits>
#include <vector>

#include "canvas.hpp"
#include "paint_kit.hpp"

namespace tessarine::pictures::ray {

// A direction or point: x east, y up, z north, in world units.
struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double k) {
  return {a.x * k, a.y * k, a.z * k};
}
inline double dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
[[nodiscard]] Vec3 normalize(Vec3 v);

// How a surface reflects light.
struct Material {
  kit::Rgb albedo{0.8, 0.8, 0.8};
  double specular = 0.3;  // strength of the highlight
  double shininess = 24.0;
  kit::Rgb emission{};  // light of its own, added after shading
  double rim = 0.25;    // cool light along the silhouette
};

// A part of a model: an ellipsoid (centre, radii along its own axes) or a capsule (two end
// points and a radius). `paint` may choose the material by the point hit, in the part's own
// axes scaled to the unit sphere (for an ellipsoid) or in world units (for a capsule).
struct Part {
  enum class Kind : std::uint8_t { Ellipsoid, Capsule };
  Kind kind = Kind::Ellipsoid;
  Vec3 centre;
  Vec3 radii{1, 1, 1};
  std::array<Vec3, 3> axes{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};  // world directions
  Vec3 a;
  Vec3 b;
  double radius = 0.0;
  Material material;
  std::function<Material(Vec3 local)> paint;
};

// An ellipsoid part.
[[nodiscard]] Part ellipsoid(Vec3 centre, Vec3 radii, Material material,
                             std::array<Vec3, 3> axes = {Vec3{1, 0, 0}, Vec3{0, 1, 0},
                                                         Vec3{0, 0, 1}});
// A capsule part.
[[nodiscard]] Part capsule(Vec3 a, Vec3 b, double radius, Material material);

// A model and how it is shown.
struct Scene {
  std::vector<Part> parts;
  // Only the parts of the model below this height are shown (a model forming in a beam).
  double clip_above = std::numeric_limits<double>::infinity();
  double opacity = 1.0;
};

// Where a world point appears on screen (sprite units, y up).
[[nodiscard]] kit::Point project(Vec3 p);

// Renders the scene over the cell's canvas.
void render(Canvas& canvas, const Cell& cell, const Scene& scene);

}  // namespace tessarine::pictures::ray
