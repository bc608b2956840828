#version 330 core
layout(std140) uniform;

uniform props {
  vec2 resolution;  // of the colour target, in pixels
};

in vec4 f_color;
in float f_noise_factor;
flat in uint f_shader_mode;
flat in vec4 f_corners;  // left, top, right, bottom in device coordinates

out vec4 out_color;

const uint GLOW_NO_BOTTOM_MODE = 2u;

const float GR = 1.61803398874989484820459 * 0.1;
const float PI = 3.14159265358979323846264 * 0.1;
const float SQ2 = 1.41421356237309504880169 * 10000.0;

// A value in [0, 1) that depends only on the pixel, so the noise stays put between frames.
float rand(vec2 p) {
  return fract(sin(dot(p * GR, vec2(GR, PI))) * SQ2);
}

// The colour with its alpha fading to zero over the outer `size` pixels, with rounded corners;
// without the bottom fade in GLOW_NO_BOTTOM_MODE.
vec4 glow(float size) {
  vec2 left_top = (f_corners.xy + 1.0) * 0.5 * resolution;
  vec2 right_bottom = (f_corners.zw + 1.0) * 0.5 * resolution;
  float l = left_top.x + size;
  float t = left_top.y - size;
  float r = right_bottom.x - size;
  float b = right_bottom.y + size;
  vec2 p = gl_FragCoord.xy;
  bool fade_bottom = f_shader_mode != GLOW_NO_BOTTOM_MODE;
  float a = 1.0;
  if (p.x < l) {
    if (fade_bottom && p.y < b) {
      a = 1.0 - distance(vec2(l, b), p) / size;
    } else if (p.y > t) {
      a = 1.0 - distance(vec2(l, t), p) / size;
    } else {
      a = 1.0 - (l - p.x) / size;
    }
  } else if (p.x > r) {
    if (fade_bottom && p.y < b) {
      a = 1.0 - distance(vec2(r, b), p) / size;
    } else if (p.y > t) {
      a = 1.0 - distance(vec2(r, t), p) / size;
    } else {
      a = 1.0 - (p.x - r) / size;
    }
  } else if (fade_bottom && p.y < b) {
    a = 1.0 - (b - p.y) / size;
  } else if (p.y > t) {
    a = 1.0 - (p.y - t) / size;
  }
  float k = max(a, 0.0);
  return vec4(f_color.rgb, f_color.a * k * k);
}

// The brush builds one program per variant (0 plain, 1 noise, 2 glow) and draws each quad with
// the one its mode and noise factor pick, so a pixel runs only the branch it needs.
#ifndef QUAD_VARIANT
#define QUAD_VARIANT 0
#endif

void main() {
#if QUAD_VARIANT == 2
  // A glow needs a width to fade over; without one the quad is drawn plain.
  out_color = f_noise_factor > 0.0 ? glow(f_noise_factor) : f_color;
#elif QUAD_VARIANT == 1
  float noise = f_noise_factor - 2.0 * f_noise_factor * rand(gl_FragCoord.xy);
  out_color = vec4(f_color.rgb + noise, f_color.a);
#else
  out_color = f_color;
#endif
}
