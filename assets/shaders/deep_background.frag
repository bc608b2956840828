#version 330 core
layout(std140) uniform;

// The deepest backdrop with a heat shimmer: a horizontal ripple whose share grows with the
// picture's red, so the glowing parts waver and the rest stays still.

uniform props {
  float time;       // seconds since the start instant
  vec2 resolution;  // the window in pixels
};

uniform sampler2D image;

in vec2 f_tex_coords;

out vec4 out_color;

void main() {
  const float heat_w = 0.0015;
  const float heat_h = 0.008;
  const float heat_speed = 3.5;
  vec2 st = gl_FragCoord.xy / resolution;
  vec2 t_coords = f_tex_coords;
  t_coords.x += heat_w * sin(st.y / heat_h + heat_speed * time);
  vec4 std_color = texture(image, f_tex_coords);
  float heat_prop = min(0.5 * std_color.r, 1.0);
  out_color = mix(std_color, texture(image, t_coords), heat_prop);
}
