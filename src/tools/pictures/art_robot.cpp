// The robot: a small rounded machine with a dark visor and the orange light of the window icon
// for an eye, walking on two short legs. Every sheet is rendered from one model (raycast.hpp):
// six facings of a 24-frame walk cycle, the scanning gesture, teleporting in and out of a beam
// of light, and its shadow. The robot's feet stand on the instance origin. Build host.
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

// The facing of each atlas row (walk and scan): south, south west, north west, north, north
// east, south east; as the angle of the facing on the floor, counter-clockwise from east.
constexpr double k_row_angle[6] = {270, 210, 150, 90, 30, 330};

// A pose of the robot.
struct Pose {
  double angle = 270;  // facing, degrees counter-clockwise from east
  double walk = -1;    // walk phase in [0, 1), or -1 standing
  double scan = 0;     // how far the scanner is raised, 0 to 1
  Vec3 at{};           // where its feet stand
};

// The robot's own axes for a facing: right, up, forward.
std::array<Vec3, 3> axes_for(double degrees) {
  const double a = degrees * k_pi / 180.0;
  const Vec3 forward{std::cos(a), 0, std::sin(a)};
  const Vec3 right{std::sin(a), 0, -std::cos(a)};
  return {right, Vec3{0, 1, 0}, forward};
}

const Material k_shell{hex(0xe2e7ee), 0.45, 40, {}, 0.35};
const Material k_joint{hex(0x4a5566), 0.3, 20, {}, 0.2};
const Material k_foot{hex(0x2e3542), 0.25, 16, {}, 0.2};

// The head's surface: shell, with a dark visor across the front holding the orange eye, and a
// teal band under it.
Material head_paint(Vec3 local) {
  // The face sits a little above the head's middle, where the camera looking down meets it.
  const double yaw = std::atan2(local.x, local.z);  // 0 straight ahead
  const double visor =
      (yaw / 1.05) * (yaw / 1.05) + ((local.y - 0.26) / 0.34) * ((local.y - 0.26) / 0.34);
  if (local.z > 0 && visor < 1.0) {
    const double eye = std::hypot(local.x, local.y - 0.26);
    if (eye < 0.27) {
      const double glow = std::clamp(1.0 - eye / 0.27, 0.0, 1.0);
      return Material{mix(hex(0x3a2010), k_robot_light, 0.5 + 0.5 * glow), 0.8, 60,
                      shade(mix(k_robot_light, hex(0xffe0b0), glow * glow), 0.5 + glow), 0.1};
    }
    return Material{k_visor, 0.9, 70, {}, 0.3};
  }
  if (local.y < -0.45 && local.y > -0.62) return Material{hex(0x2f9f9a), 0.35, 30, {}, 0.25};
  return k_shell;
}

// The body's surface: shell, with a teal stripe round its middle and a dark panel on the chest.
Material body_paint(Vec3 local) {
  if (local.y > -0.12 && local.y < 0.02) return Material{hex(0x2f9f9a), 0.35, 30, {}, 0.25};
  const double yaw = std::atan2(local.x, local.z);
  if (std::abs(yaw) < 0.45 && local.y > 0.15 && local.y < 0.5) {
    return Material{hex(0x3a4454), 0.4, 30, {}, 0.2};
  }
  return k_shell;
}

// The robot in a pose, as parts.
ray::Scene robot(const Pose& pose) {
  const auto axes = axes_for(pose.angle);
  const auto place = [&](Vec3 local) {
    return pose.at + axes[0] * local.x + axes[1] * local.y + axes[2] * local.z;
  };
  const double phase = pose.walk < 0 ? 0 : pose.walk * 2 * k_pi;
  const double stride = pose.walk < 0 ? 0 : 0.075;
  const double bob = pose.walk < 0 ? 0 : 0.012 * std::cos(2 * phase);
  ray::Scene scene;
  // Legs and feet.
  for (const double side : {-1.0, 1.0}) {
    const double swing = side < 0 ? std::sin(phase) : std::sin(phase + k_pi);
    const double lift =
        pose.walk < 0 ? 0
                      : 0.035 * std::max(0.0, side < 0 ? std::cos(phase) : std::cos(phase + k_pi));
    const Vec3 foot{side * 0.065, 0.03 + lift, stride * swing};
    const Vec3 hip{side * 0.055, 0.25 + bob, 0.0};
    scene.parts.push_back(
        ray::ellipsoid(place(foot + Vec3{0, 0, 0.015}), {0.045, 0.032, 0.07}, k_foot, axes));
    scene.parts.push_back(ray::capsule(place(foot + Vec3{0, 0.02, 0}), place(hip), 0.026, k_joint));
  }
  // Body and head.
  Part body = ray::ellipsoid(place({0, 0.4 + bob, 0}), {0.125, 0.16, 0.11}, k_shell, axes);
  body.paint = body_paint;
  scene.parts.push_back(body);
  scene.parts.push_back(
      ray::capsule(place({0, 0.54 + bob, 0}), place({0, 0.6 + bob, 0}), 0.045, k_joint));
  Part head = ray::ellipsoid(place({0, 0.67 + bob, 0.005}), {0.118, 0.098, 0.108}, k_shell, axes);
  head.paint = head_paint;
  scene.parts.push_back(head);
  // The antenna, its tip lit like the eye.
  scene.parts.push_back(ray::capsule(place({0.03, 0.75 + bob, -0.02}),
                                     place({0.05, 0.88 + bob, -0.03}), 0.008, k_joint));
  scene.parts.push_back(ray::ellipsoid(place({0.05, 0.89 + bob, -0.03}), {0.018, 0.018, 0.018},
                                       Material{k_robot_light, 0.6, 40, k_robot_light, 0.1}));
  // Arms: swinging against the legs while walking; the right one raises the scanner.
  for (const double side : {-1.0, 1.0}) {
    const double swing =
        pose.walk < 0 ? 0 : 0.06 * (side < 0 ? std::sin(phase + k_pi) : std::sin(phase));
    const Vec3 shoulder{side * 0.128, 0.47 + bob, 0.0};
    Vec3 hand{side * 0.155, 0.3 + bob, swing};
    if (side > 0 && pose.scan > 0) {
      const double s = pose.scan;
      hand = hand + (Vec3{0.19, 0.66, 0.15} - hand) * (s * s * (3 - 2 * s));
    }
    scene.parts.push_back(ray::capsule(place(shoulder), place(hand), 0.022, k_joint));
    scene.parts.push_back(ray::ellipsoid(place(hand), {0.03, 0.03, 0.03}, k_shell));
    if (side > 0 && pose.scan > 0) {
      // The scanner: a short barrel in the hand with a green lens.
      const Vec3 tip = hand + Vec3{0.0, 0.01, 0.07};
      scene.parts.push_back(ray::capsule(place(hand), place(tip), 0.02, k_foot));
      scene.parts.push_back(ray::ellipsoid(place(tip + Vec3{0, 0, 0.012}), {0.016, 0.016, 0.01},
                                           Material{k_scan, 0.5, 40, shade(k_scan, pose.scan), 0.1},
                                           axes));
    }
  }
  return scene;
}

// The scanner's light, seen as a glow in front of the hand.
void scanner_glow(cairo_t* cr, const Pose& pose) {
  if (pose.scan < 0.6) return;
  const auto axes = axes_for(pose.angle);
  const Vec3 tip = pose.at + axes[0] * 0.19 + axes[1] * 0.68 + axes[2] * 0.24;
  const Point p = ray::project(tip);
  glow(cr, p.x, p.y, 0.07 * pose.scan, k_scan, 0.7 * (pose.scan - 0.5) * 2);
}

// The eye's glow over the visor when the robot faces the viewer at all.
void eye_glow(cairo_t* cr, const Pose& pose, double strength) {
  const auto axes = axes_for(pose.angle);
  if (axes[2].z > 0.3) return;  // facing away
  const Vec3 eye = pose.at + axes[1] * (0.67 + 0.098 * 0.26) + axes[2] * 0.104;
  const Point p = ray::project(eye);
  glow(cr, p.x, p.y, 0.06, k_robot_light, 0.35 * strength * std::min(1.0, -axes[2].z + 0.5));
}

// A frame of teleporting: the beam, the robot formed up to a height, a bright line where it is
// forming. `form` runs from 0 (nothing) to 1 (whole robot), `light` is the beam's strength.
void teleport_frame(Canvas& canvas, const Cell& cell, double form, double light, Vec3 feet,
                    int frame) {
  cairo_t* cr = canvas.cr();
  const double top = 1.18;
  const Point base = ray::project(feet);
  effects::beam(cr, base.x, base.y - 0.04, top - base.y, 0.34, light, effects::BeamFoot::OnFloor);
  if (form > 0) {
    Pose pose;
    pose.angle = 270;
    pose.at = feet;
    ray::Scene scene = robot(pose);
    scene.clip_above = form * 0.95;
    ray::render(canvas, cell, scene);
    if (form < 1) {
      const Point line = ray::project(pose.at + Vec3{0, form * 0.95, 0});
      glow_ellipse(cr, line.x, line.y, 0.2, 0.05, hex(0xe8fdff), 0.9);
    } else {
      eye_glow(cr, pose, 1.0);
    }
  }
  effects::sparks(cr, base.x, base.y, top - base.y, 0.34, light, frame);
}

}  // namespace

void robot_walk(Canvas& canvas, const Cell& cell) {
  Pose pose;
  pose.angle = k_row_angle[cell.row];
  pose.walk = cell.col / 24.0;
  ray::render(canvas, cell, robot(pose));
  eye_glow(canvas.cr(), pose, 1.0);
}

void robot_scan(Canvas& canvas, const Cell& cell) {
  // Column 0 stands; columns 1 to 8 raise the scanner until it shines.
  Pose pose;
  pose.angle = k_row_angle[cell.row];
  pose.scan = cell.col / 8.0;
  ray::render(canvas, cell, robot(pose));
  eye_glow(canvas.cr(), pose, 1.0);
  scanner_glow(canvas.cr(), pose);
}

void robot_teleport_in(Canvas& canvas, const Cell& cell) {
  // 26 frames: the beam comes on, the robot forms from its feet up, the beam fades.
  const int n = static_cast<int>(cell.index);
  if (n > 25) return;
  const double t = n / 25.0;
  const double light = t < 0.25 ? t / 0.25 : t > 0.8 ? (1.0 - t) / 0.2 : 1.0;
  const double form = std::clamp((t - 0.2) / 0.55, 0.0, 1.0);
  // The cell's origin lies 0.1235 below the robot's feet: the feet stand that far north.
  teleport_frame(canvas, cell, form, light, {0.0076, 0, 0.1235 / 0.755}, n);
}

void robot_teleport_out(Canvas& canvas, const Cell& cell) {
  // 27 frames: the beam comes on around the robot, the robot dissolves from the top down, the
  // beam shoots up and fades.
  const int n = static_cast<int>(cell.index);
  if (n > 26) return;
  const double t = n / 26.0;
  const double light = t < 0.2 ? t / 0.2 : t > 0.8 ? (1.0 - t) / 0.2 : 1.0;
  const double form = 1.0 - std::clamp((t - 0.2) / 0.5, 0.0, 1.0);
  teleport_frame(canvas, cell, form, light, {0.0076, 0, 0.1045 / 0.755}, n);
}

void robot_shadow(Canvas& canvas, const Cell& cell) {
  // Row 0 the shadow on ordinary floors, row 1 a darker one for the deep's glowing basalt.
  cairo_t* cr = canvas.cr();
  const double alpha = cell.row == 0 ? 0.5 : 0.7;
  glow_ellipse(cr, 0.0, 0.07, 0.14, 0.075, hex(0x05070c), alpha);
  glow_ellipse(cr, 0.0, 0.07, 0.09, 0.045, hex(0x05070c), alpha * 0.6);
}

}  // namespace tessarine::pictures::art
