#version 330 core
layout(std140) uniform;

// One rectangle per instance; its four corners come from the vertex index of a triangle strip.
in vec3 left_top;  // left, top, depth
in vec2 right_bottom;
in vec4 top_color;
in vec4 bottom_color;
in float noise_factor;
in uint shader_mode;

out vec4 f_color;
out float f_noise_factor;
flat out uint f_shader_mode;
flat out vec4 f_corners;

void main() {
  float left = left_top.x;
  float top = left_top.y;
  float right = right_bottom.x;
  float bottom = right_bottom.y;
  vec2 position;
  if (gl_VertexID == 0) {
    position = vec2(left, top);
    f_color = top_color;
  } else if (gl_VertexID == 1) {
    position = vec2(right, top);
    f_color = top_color;
  } else if (gl_VertexID == 2) {
    position = vec2(left, bottom);
    f_color = bottom_color;
  } else {
    position = vec2(right, bottom);
    f_color = bottom_color;
  }
  gl_Position = vec4(position, left_top.z, 1.0);
  f_noise_factor = noise_factor;
  f_shader_mode = shader_mode;
  f_corners = vec4(left, top, right, bottom);
}
