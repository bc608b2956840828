// The ray caster. Build host.
#include "raycast.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "mipmaps.hpp"

namespace tessarine::pictures::ray {
namespace {

// The camera: the floor's depth appears at 0.755 of its size (sin of the elevation).
constexpr double k_sin = 0.755;
// About 0.656. Deriving it from k_sin keeps k_up and k_forward perpendicular and of unit length,
// which the ray parameter and the sphere test rely on. These constants are initialised from top to
// bottom, so this one must stay above the vectors that use it.
const double k_cos = std::sqrt(1.0 - k_sin * k_sin);
const Vec3 k_up{0.0, k_cos, k_sin};        // screen up
const Vec3 k_forward{0.0, -k_sin, k_cos};  // into the picture
// The light: from the top left, a little in front.
const Vec3 k_light = normalize({-0.55, 0.75, -0.38});
// Halfway between the light and the direction back to the viewer, which is k_forward negated. With
// an orthographic camera that direction is the same at every point, so one constant serves the
// whole picture.
const Vec3 k_half = normalize(k_light + Vec3{0.0, k_sin, -k_cos});

// A point where a ray meets a part. Rays have unit direction, so t is a distance in world units,
// and hits on different parts along the same ray can be compared by it.
struct Hit {
  double t = 0.0;
  Vec3 normal;
  Vec3 local;  // what the part's paint reads: unit-sphere coordinates or the world point
};

double length(Vec3 v) {
  return std::sqrt(dot(v, v));
}

// Maps the ray into the space where the ellipsoid is the unit sphere and solves a quadratic there;
// a linear map leaves t unchanged, so the root also holds in world space. Needs perpendicular unit
// axes and radii other than zero.
std::optional<Hit> intersect_ellipsoid(const Part& part, Vec3 origin, Vec3 direction,
                                       double clip_above) {
  const Vec3 rel = origin - part.centre;
  const Vec3 o{dot(rel, part.axes[0]) / part.radii.x, dot(rel, part.axes[1]) / part.radii.y,
               dot(rel, part.axes[2]) / part.radii.z};
  const Vec3 d{dot(direction, part.axes[0]) / part.radii.x,
               dot(direction, part.axes[1]) / part.radii.y,
               dot(direction, part.axes[2]) / part.radii.z};
  const double a = dot(d, d);
  const double b = dot(o, d);
  const double c = dot(o, o) - 1.0;
  // The quadratic is written with half the usual middle term, so no factors of 4 and 2 appear. For
  // a unit sphere at the origin and a ray through its middle from 20 units back, a = 1, b = -20
  // and c = 399, so disc = 1 and the roots are 19 and 21.
  const double disc = b * b - a * c;
  if (disc < 0) return std::nullopt;
  const double root = std::sqrt(disc);
  for (const double t : {(-b - root) / a, (-b + root) / a}) {
    const Vec3 p = origin + direction * t;
    // The height is tested in world space. When the near root is cut away the loop goes on to the
    // far one, so the ray sees the inside of the shell.
    if (p.y > clip_above) continue;
    const Vec3 local = o + d * t;
    // Dividing by the radii a second time gives the surface's gradient, which stays perpendicular
    // to a stretched surface where the plain direction from the centre would not.
    const Vec3 n_local{local.x / part.radii.x, local.y / part.radii.y, local.z / part.radii.z};
    Vec3 normal =
        normalize(part.axes[0] * n_local.x + part.axes[1] * n_local.y + part.axes[2] * n_local.z);
    // The inside of a clipped shell faces away: light it as the cut.
    if (dot(normal, direction) > 0) normal = Vec3{0, 1, 0};
    return Hit{t, normal, local};
  }
  return std::nullopt;
}

// Two equal end points make u NaN, so under IEEE arithmetic the cylinder's tests fail and the end
// spheres alone are left, which gives a plain sphere.
std::optional<Hit> intersect_capsule(const Part& part, Vec3 origin, Vec3 direction,
                                     double clip_above) {
  // Nearest of the cylinder and the two end spheres.
  std::optional<Hit> best;
  const auto consider = [&](double t, Vec3 normal) {
    if (t <= 0) return;
    const Vec3 p = origin + direction * t;
    if (p.y > clip_above) return;
    if (!best || t < best->t) best = Hit{t, normalize(normal), p};
  };
  const Vec3 axis = part.b - part.a;
  const double axis_length = length(axis);
  const Vec3 u = axis * (1.0 / axis_length);
  const Vec3 rel = origin - part.a;
  // With the part along the axis removed from direction and origin, the infinite cylinder becomes
  // a circle in a plane.
  const Vec3 dp = direction - u * dot(direction, u);
  const Vec3 rp = rel - u * dot(rel, u);
  const double a = dot(dp, dp);
  const double b = dot(rp, dp);
  const double c = dot(rp, rp) - part.radius * part.radius;
  const double disc = b * b - a * c;
  // A ray almost parallel to the axis has a near zero and would divide by it; the end spheres
  // cover that view.
  if (disc >= 0 && a > 1e-12) {
    const double t = (-b - std::sqrt(disc)) / a;
    // The distance along the axis from part.a. Outside 0 to axis_length the surface belongs to an
    // end sphere.
    const double s = dot(rel + direction * t, u);
    if (s >= 0 && s <= axis_length) {
      const Vec3 p = origin + direction * t;
      consider(t, p - (part.a + u * s));
    }
  }
  for (const Vec3& centre : {part.a, part.b}) {
    const Vec3 oc = origin - centre;
    const double bb = dot(oc, direction);
    const double cc = dot(oc, oc) - part.radius * part.radius;
    const double dd = bb * bb - cc;
    if (dd < 0) continue;
    const double t = -bb - std::sqrt(dd);
    consider(t, origin + direction * t - centre);
  }
  return best;
}

// The part's extent on screen: left, bottom, right, top.
std::array<double, 4> screen_box(const Part& part) {
  // A sphere keeps its radius under an orthographic projection, so the box around both end points,
  // widened by the radius, holds the whole capsule. Clipping is ignored, which can only leave a
  // box too large.
  if (part.kind == Part::Kind::Capsule) {
    const kit::Point a = project(part.a);
    const kit::Point b = project(part.b);
    return {std::min(a.x, b.x) - part.radius, std::min(a.y, b.y) - part.radius,
            std::max(a.x, b.x) + part.radius, std::max(a.y, b.y) + part.radius};
  }
  const kit::Point c = project(part.centre);
  // Half the ellipsoid's width along a unit direction. Radii of 1, 2 and 1 on the default axes
  // give sqrt(1.72 + 0.57), about 1.51, along k_up.
  const auto extent = [&](Vec3 direction) {
    const double x = dot(part.axes[0], direction) * part.radii.x;
    const double y = dot(part.axes[1], direction) * part.radii.y;
    const double z = dot(part.axes[2], direction) * part.radii.z;
    return std::sqrt(x * x + y * y + z * z);
  };
  const double ex = extent({1, 0, 0});
  const double ey = extent(k_up);
  return {c.x - ex, c.y - ey, c.x + ex, c.y + ey};
}

// The conversion takes bytes, so channels must lie in [0, 1] and are rounded to one of 256 levels:
// 0.5 becomes 128.
kit::Rgb linear(kit::Rgb c) {
  return {srgb_to_linear(static_cast<std::uint8_t>(std::lround(c.r * 255))),
          srgb_to_linear(static_cast<std::uint8_t>(std::lround(c.g * 255))),
          srgb_to_linear(static_cast<std::uint8_t>(std::lround(c.b * 255)))};
}

// Adds up light in linear values. The diffuse term wraps past the terminator: a surface side-on to
// the light still gets 0.25 / 1.25 = 0.2, and it reaches zero at a dot product of -0.25. Results
// may exceed 1.
kit::Rgb shade(const Hit& hit, const Material& material) {
  const Vec3 n = hit.normal;
  const kit::Rgb albedo = linear(material.albedo);
  const double wrap = std::clamp((dot(n, k_light) + 0.25) / 1.25, 0.0, 1.0);
  const double ambient = 0.2 + 0.12 * std::max(n.y, 0.0);
  const double highlight =
      material.specular * std::pow(std::max(dot(n, k_half), 0.0), material.shininess);
  const double facing = std::abs(dot(n, k_forward));
  const double rim = material.rim * std::pow(1.0 - facing, 3.0);
  const kit::Rgb emission = linear(material.emission);
  const kit::Rgb rim_colour{0.35, 0.5, 0.75};
  return {albedo.r * (ambient + 0.95 * wrap) + highlight + rim * rim_colour.r + emission.r * 1.6,
          albedo.g * (ambient + 0.95 * wrap) + highlight + rim * rim_colour.g + emission.g * 1.6,
          albedo.b * (ambient + 0.95 * wrap) + highlight + rim * rim_colour.b + emission.b * 1.6};
}

}  // namespace

Vec3 normalize(Vec3 v) {
  const double l = length(v);
  return l > 0 ? v * (1.0 / l) : v;
}

Part ellipsoid(Vec3 centre, Vec3 radii, Material material, std::array<Vec3, 3> axes) {
  Part part;
  part.kind = Part::Kind::Ellipsoid;
  part.centre = centre;
  part.radii = radii;
  part.axes = axes;
  part.material = material;
  return part;
}

Part capsule(Vec3 a, Vec3 b, double radius, Material material) {
  Part part;
  part.kind = Part::Kind::Capsule;
  part.a = a;
  part.b = b;
  part.radius = radius;
  part.material = material;
  return part;
}

// Keeps x and mixes height and depth: one unit up rises about 0.656 on screen, one unit north
// 0.755.
kit::Point project(Vec3 p) {
  return {p.x, dot(p, k_up)};
}

// With no parts the joint box stays inside out, so no pixel is traced and the canvas keeps its
// pixels. The opacity is expected in [0, 1], because it scales the coverage that is packed into
// bytes.
void render(Canvas& canvas, const Cell& cell, const Scene& scene) {
  std::vector<std::array<double, 4>> boxes;
  std::array<double, 4> all{1e9, 1e9, -1e9, -1e9};
  for (const Part& part : scene.parts) {
    boxes.push_back(screen_box(part));
    all = {std::min(all[0], boxes.back()[0]), std::min(all[1], boxes.back()[1]),
           std::max(all[2], boxes.back()[2]), std::max(all[3], boxes.back()[3])};
  }
  // The nearest part along the ray through screen point (sx, sy), its colour; -1 for none.
  const auto trace = [&](double sx, double sy, kit::Rgb& colour) {
    // The start lies 20 units in front of the screen plane, so a model near the origin is met at
    // positive t, as the capsule test requires. Moving along k_forward does not change the
    // projected point.
    const Vec3 origin = Vec3{sx, 0, 0} + k_up * sy - k_forward * 20.0;
    std::optional<Hit> best;
    int best_part = -1;
    for (std::size_t i = 0; i < scene.parts.size(); ++i) {
      const auto& box = boxes[i];
      if (sx < box[0] || sx > box[2] || sy < box[1] || sy > box[3]) continue;
      const Part& part = scene.parts[i];
      auto hit = part.kind == Part::Kind::Ellipsoid
                     ? intersect_ellipsoid(part, origin, k_forward, scene.clip_above)
                     : intersect_capsule(part, origin, k_forward, scene.clip_above);
      if (hit && (!best || hit->t < best->t)) {
        best = hit;
        best_part = static_cast<int>(i);
      }
    }
    if (best) {
      const Part& part = scene.parts[static_cast<std::size_t>(best_part)];
      // The paint function runs for the winning part alone, after the depth comparison.
      colour = shade(*best, part.paint ? part.paint(best->local) : part.material);
    }
    return best_part;
  };
  const int w = canvas.width();
  const int h = canvas.height();
  // First one ray through every pixel's centre; then four more through the pixels at an edge
  // (where the part seen differs from a neighbour's).
  std::vector<int> seen(static_cast<std::size_t>(w) * h, -1);
  std::vector<kit::Rgb> centre(static_cast<std::size_t>(w) * h);
  const double margin = cell.pixel();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto [cx, cy] = cell.world_at(x, y);
      if (cx < all[0] - margin || cx > all[2] + margin || cy < all[1] - margin ||
          cy > all[3] + margin) {
        continue;
      }
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      seen[i] = trace(cx, cy, centre[i]);
    }
  }
  // In pixels. The four x values differ and so do the four y values, so a nearly upright or level
  // edge crosses the samples one by one and coverage changes in quarters.
  constexpr double k_offsets[4][2] = {
      {-0.125, -0.375}, {0.375, -0.125}, {0.125, 0.375}, {-0.375, 0.125}};
  canvas.flush();
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = canvas.row(y);
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      const int part = seen[i];
      bool edge = false;
      for (int dy = -1; dy <= 1 && !edge; ++dy) {
        for (int dx = -1; dx <= 1 && !edge; ++dx) {
          const int nx = x + dx;
          const int ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          // Compares part indices, so the seam between two overlapping parts is smoothed as well
          // as the outline.
          edge = seen[static_cast<std::size_t>(ny) * w + nx] != part;
        }
      }
      double r = 0;
      double g = 0;
      double b = 0;
      int hits = 0;
      int samples = 1;
      if (edge) {
        samples = 4;
        const auto [cx, cy] = cell.world_at(x, y);
        for (const auto& offset : k_offsets) {
          kit::Rgb colour;
          if (trace(cx + offset[0] / cell.scale_x(),
                    cy + (cell.flipped ? 1 : -1) * offset[1] / cell.scale_y(), colour) < 0) {
            continue;
          }
          r += colour.r;
          g += colour.g;
          b += colour.b;
          ++hits;
        }
      } else if (part >= 0) {
        r = centre[i].r;
        g = centre[i].g;
        b = centre[i].b;
        hits = 1;
      }
      if (hits == 0) continue;
      // Coverage counts misses, while the colour is averaged over hits alone, in linear light, so
      // the background does not darken the edge. Three hits of four at full opacity give 0.75: a
      // channel of 200 over an empty pixel is stored as 150 with alpha 191.
      const double coverage = static_cast<double>(hits) / samples * scene.opacity;
      const auto to_byte = [&](double v) {
        return static_cast<std::uint32_t>(linear_to_srgb(static_cast<float>(v / hits)));
      };
      // Over the canvas, premultiplied.
      const std::uint32_t under = row[x];
      const double keep = 1.0 - coverage;
      const auto channel = [&](std::uint32_t top, int shift) {
        return static_cast<std::uint32_t>(
            std::lround(top * coverage + (under >> shift & 0xFF) * keep));
      };
      const std::uint32_t alpha =
          static_cast<std::uint32_t>(std::lround(255.0 * coverage + (under >> 24) * keep));
      row[x] = alpha << 24 | channel(to_byte(r), 16) << 16 | channel(to_byte(g), 8) << 8 |
               channel(to_byte(b), 0);
    }
  }
  canvas.mark_dirty();
}

}  // namespace tessarine::pictures::ray
