#version 330 core
layout(std140) uniform;

// Full colour on the bar's centre line, fading to nothing at its top and bottom edges and
// radially about the ends of the line; distances are in device units, so the ends stretch with a
// window that is not square. A faint noise keeps dark bars from banding.
#define EXPONENT 0.7
#define NOISE_FACTOR 0.003

in vec4 f_color;
in float line_start_x;
in float line_end_x;
in float line_y;
in float fade_distance;
in vec2 position;

out vec4 out_color;

float randf(float n) {
  return fract(sin(n) * 43758.5453123);
}

float rand2f(vec2 p) {
  return randf(mod(dot(p, vec2(12.9898, 78.233)), 3.141592653589793));
}

void main() {
  out_color = f_color;
  if (position.x < line_start_x) {
    float d = distance(position, vec2(line_start_x, line_y)) / fade_distance;
    out_color.a *= pow(1.0 - min(d, 1.0), EXPONENT);
  } else if (position.x > line_end_x) {
    float d = distance(position, vec2(line_end_x, line_y)) / fade_distance;
    out_color.a *= pow(1.0 - min(d, 1.0), EXPONENT);
  } else {
    out_color.a *= pow(max(1.0 - abs(position.y - line_y) / fade_distance, 0.0), EXPONENT);
  }
  float noise = mix(NOISE_FACTOR, -NOISE_FACTOR, rand2f(position));
  out_color.rgb += vec3(noise);
}
