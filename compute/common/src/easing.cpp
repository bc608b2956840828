// Easing curves. Pure functions; any thread.
#include "tessarine_compute_common/easing.hpp"

#include <cmath>
#include <numbers>

namespace tessarine::compute::common {

// Computes eased values for animation, going from begin to begin + change as t goes from 0 to
// duration. The fourth number is a difference, not an end value, and each curve is a stateless
// function. Nothing clamps t, so a time outside the range extrapolates and callers must bound it
// themselves. A zero duration yields begin instead of a division by zero.
double ease_linear(double t, double begin, double change, double duration) {
  if (duration == 0.0) return begin;
  return t * change / duration + begin;
}

float ease_linear_f32(float t, float begin, float change, float duration) {
  if (duration == 0.0F) return begin;
  return t * change / duration + begin;
}

double ease_quad_in(double t, double begin, double change, double duration) {
  if (duration == 0.0) return begin;
  const double u = t / duration;
  // Halfway, u is 0.5, so a change of 10 has covered 2.5: slow start, fast end.
  return u * (change * u) + begin;
}

float ease_quad_in_f32(float t, float begin, float change, float duration) {
  if (duration == 0.0F) return begin;
  const float u = t / duration;
  return u * (change * u) + begin;
}

double ease_quad_out(double t, double begin, double change, double duration) {
  if (duration == 0.0) return begin;
  const double u = t / duration;
  // The product equals change * (1 - (1 - u)^2); at u = 0.5 that is 0.75 of the change.
  return begin - change * u * (u - 2.0);
}

double ease_cubic_in(double t, double begin, double change, double duration) {
  if (duration == 0.0) return begin;
  const double u = t / duration;
  return change * u * u * u + begin;
}

double ease_cubic_out(double t, double begin, double change, double duration) {
  if (duration == 0.0) return begin;
  // v runs from -1 to 0, so v^3 + 1 runs from 0 to 1; halfway it is already 0.875.
  const double v = t / duration - 1.0;
  return change * (v * v * v + 1.0) + begin;
}

float ease_cubic_out_f32(float t, float begin, float change, float duration) {
  if (duration == 0.0F) return begin;
  const float v = t / duration - 1.0F;
  return change * (v * v * v + 1.0F) + begin;
}

double ease_cubic_in_out(double t, double begin, double change, double duration) {
  if (duration == 0.0) return begin;
  // v runs from 0 to 2, one unit for each half of the curve.
  const double v = t / (duration / 2.0);
  if (v < 1.0) return change / 2.0 * v * v * v + begin;
  const double w = v - 2.0;
  // w runs from -1 to 0. At v = 1 both branches give begin + change / 2, so the halves join
  // without a jump.
  return change / 2.0 * (w * w * w + 2.0) + begin;
}

namespace {
// A quarter turn as the single-precision value the sine curves are defined with.
constexpr float k_half_pi_f32 = 1.5707964F;
}  // namespace

float ease_sine_out_f32(float t, float begin, float change, float duration) {
  if (duration == 0.0F) return begin;
  return std::sin(t / duration * k_half_pi_f32) * change + begin;
}

float ease_sine_in_f32(float t, float begin, float change, float duration) {
  if (duration == 0.0F) return begin;
  // The cosine starts at 1 and falls to 0, so subtracting it from change starts the curve at
  // begin.
  return change - std::cos(t / duration * k_half_pi_f32) * change + begin;
}

double ease_sine_out(double t, double begin, double change, double duration) {
  if (duration == 0.0) return begin;
  return std::sin(t / duration * std::numbers::pi / 2.0) * change + begin;
}

double ease_sine_in(double t, double begin, double change, double duration) {
  if (duration == 0.0) return begin;
  return change - std::cos(t / duration * std::numbers::pi / 2.0) * change + begin;
}

float ease_expo_in_f32(float t, float begin, float change, float duration) {
  // The exponential never reaches zero: at t = 0 it would be 2^-10, leaving the value about change
  // / 1024 off begin. Hence the exact start is returned directly.
  if (duration == 0.0F || t == 0.0F) return begin;
  return begin + std::exp2((t / duration - 1.0F) * 10.0F) * change;
}

float ease_expo_out_f32(float t, float begin, float change, float duration) {
  if (duration == 0.0F) return begin;
  // The mirrored case of the exponential start: at the end the formula would stop change / 1024
  // short, so the exact end is returned.
  if (t == duration) return begin + change;
  return begin + change * (1.0F - std::exp2(-10.0F * t / duration));
}

float ease_expo_in_out_f32(float t, float begin, float change, float duration) {
  if (duration == 0.0F || t == 0.0F) return begin;
  if (t == duration) return begin + change;
  // s runs from 0 to 2; at s = 1 the power is 1 in both branches, which therefore meet at half the
  // change.
  const float s = t / (duration * 0.5F);
  if (s < 1.0F) return begin + change * 0.5F * std::exp2((s - 1.0F) * 10.0F);
  return begin + change * 0.5F * (2.0F - std::exp2((s - 1.0F) * -10.0F));
}

}  // namespace tessarine::compute::common
