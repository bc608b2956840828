// Easing curves: each maps a time t in [0, duration] onto a value that starts at `begin` and
// reaches `begin + change`. Records store them as plain function values, so the curve of an
// animation is chosen by storing another function. Pure functions; any thread.
#pragma once

namespace tessarine::compute::common {

// An easing curve in the precision T: (t, begin, change, duration) -> value at t.
template <class T>
using EasingOf = T (*)(T t, T begin, T change, T duration);

// An easing curve in double precision.
using Easing = EasingOf<double>;

// An easing curve in single precision.
using EasingF32 = EasingOf<float>;

// None of the curves clamps t: outside [0, duration] they continue. A duration of exactly 0 has
// no curve to follow; every curve then returns `begin` instead of dividing by zero.

// A straight line.
[[nodiscard]] double ease_linear(double t, double begin, double change, double duration);
// A straight line, single precision.
[[nodiscard]] float ease_linear_f32(float t, float begin, float change, float duration);
// Starts slowly and speeds up quadratically.
[[nodiscard]] double ease_quad_in(double t, double begin, double change, double duration);
// Starts slowly and speeds up quadratically, single precision.
[[nodiscard]] float ease_quad_in_f32(float t, float begin, float change, float duration);
// Starts fast and slows down quadratically.
[[nodiscard]] double ease_quad_out(double t, double begin, double change, double duration);
// Starts slowly and speeds up cubically.
[[nodiscard]] double ease_cubic_in(double t, double begin, double change, double duration);
// Starts fast and slows down cubically.
[[nodiscard]] double ease_cubic_out(double t, double begin, double change, double duration);
// Starts fast and slows down cubically, single precision.
[[nodiscard]] float ease_cubic_out_f32(float t, float begin, float change, float duration);
// Slow at both ends, fastest at half the duration.
[[nodiscard]] double ease_cubic_in_out(double t, double begin, double change, double duration);
// A quarter sine wave that starts fast and slows down, single precision: a unit thrown upwards.
[[nodiscard]] float ease_sine_out_f32(float t, float begin, float change, float duration);
// A quarter cosine wave that starts slowly and speeds up, single precision: a unit falling back.
[[nodiscard]] float ease_sine_in_f32(float t, float begin, float change, float duration);
// A quarter sine wave that starts fast and slows down: a unit growing as it is thrown.
[[nodiscard]] double ease_sine_out(double t, double begin, double change, double duration);
// A quarter cosine wave that starts slowly and speeds up: a unit shrinking as it lands.
[[nodiscard]] double ease_sine_in(double t, double begin, double change, double duration);
// Starts almost still and speeds up exponentially, single precision: a unit dropping away.
[[nodiscard]] float ease_expo_in_f32(float t, float begin, float change, float duration);
// Leaves at full speed and settles exponentially, single precision: a glide that feels quick.
[[nodiscard]] float ease_expo_out_f32(float t, float begin, float change, float duration);
// Exponentially slow at both ends, single precision: a move that starts and lands softly.
[[nodiscard]] float ease_expo_in_out_f32(float t, float begin, float change, float duration);

}  // namespace tessarine::compute::common
