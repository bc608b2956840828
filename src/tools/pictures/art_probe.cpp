// The probe: a hovering drone of three ducted rotors around a slate hull with a cyan ring light
// and a camera eye at its front. Rendered from one model (raycast.hpp) in twelve views turning
// clockwise, forming in and dissolving into a beam of light, with its shadow. The hull hangs
// over the instance origin at the middle of the body cell. Build host.
#include <cmath>
#include <numbers>

#include "art.hpp"
#include "effects.hpp"
#include "paint_kit.hpp"
#include "raycast.hpp"

namespace tessarine::pictures::art {
namespace {

using namespace kit;
using namespace kit::palette;
using ray::Material;
using ray::Part;
using ray::Vec3;
constexpr double k_pi = std::numbers::pi;
// The hull's middle is half a body cell above its origin: 0.16055 on screen.
constexpr double k_hover = 0.16055 / 0.6557;
// The clear space between a teleport beam's ends and its cell's edges, in world units.
constexpr double k_beam_margin = 0.01;

const Material k_hull{hex(0x46546a), 0.55, 40, {}, 0.35};
const Material k_arm{hex(0x394454), 0.3, 20, {}, 0.2};
const Material k_duct{hex(0x2a323f), 0.35, 24, {}, 0.25};

// The direction view v faces, counter-clockwise from east: the views turn clockwise 30 degrees
// apiece, view 4 facing north.
double view_angle(int view) {
  return 210.0 - 30.0 * view;
}

// The hull's surface: slate, a lit cap, and a cyan ring round its lower half.
Material hull_paint(Vec3 local) {
  if (local.y < 0.1 && local.y > -0.18) return Material{k_power, 0.4, 30, shade(k_power, 0.9), 0.1};
  if (local.y > 0.6) return Material{hex(0x9db2cc), 0.6, 50, {}, 0.3};
  return k_hull;
}

// The drone facing `degrees`, its hull's middle at `centre`.
ray::Scene drone(double degrees, Vec3 centre) {
  const double a = degrees * k_pi / 180.0;
  const Vec3 forward{std::cos(a), 0, std::sin(a)};
  const Vec3 right{std::sin(a), 0, -std::cos(a)};
  const std::array<Vec3, 3> axes{right, Vec3{0, 1, 0}, forward};
  ray::Scene scene;
  Part hull = ray::ellipsoid(centre, {0.07, 0.045, 0.07}, k_hull, axes);
  hull.paint = hull_paint;
  scene.parts.push_back(hull);
  // The camera eye, under the hull's front.
  scene.parts.push_back(ray::ellipsoid(centre + forward * 0.062 + Vec3{0, -0.012, 0},
                                       {0.02, 0.02, 0.02},
                                       Material{hex(0x101820), 0.9, 80, hex(0x1a8a90), 0.2}));
  // Three arms with rotors: two forward at the sides, one behind.
  for (const double arm : {60.0, 180.0, 300.0}) {
    const double b = a + arm * k_pi / 180.0;
    const Vec3 out{std::cos(b), 0, std::sin(b)};
    const Vec3 end = centre + out * 0.09 + Vec3{0, 0.012, 0};
    scene.parts.push_back(ray::capsule(centre + out * 0.05, end, 0.011, k_arm));
    scene.parts.push_back(ray::ellipsoid(end + Vec3{0, 0.006, 0}, {0.036, 0.011, 0.036}, k_duct));
    scene.parts.push_back(ray::ellipsoid(end + Vec3{0, 0.013, 0}, {0.027, 0.006, 0.027},
                                         Material{hex(0x1c222c), 0.2, 10, {}, 0.1}));
  }
  return scene;
}

// The rotors' blades, a blur of motion over each duct.
void rotor_blur(cairo_t* cr, double degrees, Vec3 centre) {
  const double a = degrees * k_pi / 180.0;
  for (const double arm : {60.0, 180.0, 300.0}) {
    const double b = a + arm * k_pi / 180.0;
    const Point p =
        ray::project(centre + Vec3{std::cos(b), 0, std::sin(b)} * 0.09 + Vec3{0, 0.021, 0});
    glow_ellipse(cr, p.x, p.y, 0.03, 0.03 * 0.755, hex(0xd8e6f5), 0.55);
  }
}

// The glow of the ring light under the hull.
void ring_glow(cairo_t* cr, Vec3 centre, double strength) {
  const Point p = ray::project(centre + Vec3{0, -0.02, 0});
  glow_ellipse(cr, p.x, p.y, 0.12, 0.06, k_power, 0.4 * strength);
}

// The beam hangs in the air around the hovering drone and fades out at both ends, a little
// inside the cell's bottom and top.
void teleport_frame(Canvas& canvas, const Cell& cell, double form, double light, double hover_y,
                    int frame) {
  cairo_t* cr = canvas.cr();
  const Vec3 centre{0, hover_y / 0.6557, 0};
  const std::array<double, 4> rect = cell.world_rect();  // left, bottom, right, top
  const double bottom = rect[1] + k_beam_margin;
  const double height = rect[3] - k_beam_margin - bottom;
  effects::beam(cr, 0.0, bottom, height, 0.26, light, effects::BeamFoot::InAir);
  if (form > 0) {
    ray::Scene scene = drone(270, centre);
    scene.clip_above = centre.y - 0.05 + form * 0.1;
    ray::render(canvas, cell, scene);
    if (form < 1) {
      const Point line = ray::project(Vec3{0, scene.clip_above, 0});
      glow_ellipse(cr, line.x, line.y, 0.15, 0.035, hex(0xe8fdff), 0.9);
    } else {
      ring_glow(cr, centre, 1.0);
      rotor_blur(cr, 270, centre);
    }
  }
  effects::sparks(cr, 0.0, bottom, height, 0.24, light, frame);
}

}  // namespace

void probe_body(Canvas& canvas, const Cell& cell) {
  const int view = static_cast<int>(cell.index);
  const Vec3 centre{0, k_hover, 0};
  ray::render(canvas, cell, drone(view_angle(view), centre));
  ring_glow(canvas.cr(), centre, 1.0);
  rotor_blur(canvas.cr(), view_angle(view), centre);
}

void probe_shadow(Canvas& canvas, const Cell& cell) {
  (void)cell;
  glow_ellipse(canvas.cr(), 0.0, 0.068, 0.115, 0.06, hex(0x05070c), 0.5);
}

void probe_teleport_in(Canvas& canvas, const Cell& cell) {
  // 26 frames: the beam comes on, the drone forms from below, the beam fades.
  const int n = static_cast<int>(cell.index);
  if (n > 25) return;
  const double t = n / 25.0;
  const double light = t < 0.25 ? t / 0.25 : t > 0.8 ? (1.0 - t) / 0.2 : 1.0;
  const double form = std::clamp((t - 0.2) / 0.55, 0.0, 1.0);
  // The drone's middle lies 0.0646 + 0.16055 above the cell's origin.
  teleport_frame(canvas, cell, form, light, 0.0646 + 0.16055, n);
}

void probe_teleport_out(Canvas& canvas, const Cell& cell) {
  // 27 frames: the beam comes on, the drone dissolves from the top, the beam shoots up and fades.
  const int n = static_cast<int>(cell.index);
  if (n > 26) return;
  const double t = n / 26.0;
  const double light = t < 0.2 ? t / 0.2 : t > 0.8 ? (1.0 - t) / 0.2 : 1.0;
  const double form = 1.0 - std::clamp((t - 0.2) / 0.5, 0.0, 1.0);
  teleport_frame(canvas, cell, form, light, 0.1577 + 0.16055, n);
}

}  // namespace tessarine::pictures::art
