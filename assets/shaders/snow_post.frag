#version 330 core
layout(std140) uniform;

// The flake layer onto the window, smeared along the direction of fall: the trail is taken
// against the wind and upwards and grows with the snow speed.

uniform sampler2D snow;

in vec2 tex_position;
flat in float aspect;
flat in float speed;
flat in float sideways;
flat in float size;
flat in float max_blur_samples;

out vec4 out_color;

void main() {
  vec4 color = texture(snow, tex_position);
  if (max_blur_samples < 1.0) {
    out_color = color;
    return;
  }
  if (speed > 200.0) {
    color.a *= 0.7;
  }
  float max_i = 0.4 * size + 0.0007 * speed;
  float step_size = max_i / max_blur_samples;
  for (float i = step_size; i < max_i; i += step_size) {
    vec4 c = texture(snow, vec2(tex_position.x - i * 0.02 * (-sideways),
                                tex_position.y - i * 0.02 * aspect));
    if (c.a <= 0.0) {
      continue;
    }
    color.a += c.a * (max_i - i) * max_i;
    if (color.r == 0.0) {
      color.rgb = c.rgb;
    }
    if (color.a >= 1.0) {
      break;
    }
  }
  if (color.a <= 0.0) {
    discard;
  }
  out_color = color;
}
