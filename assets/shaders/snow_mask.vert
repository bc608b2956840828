#version 330 core
layout(std140) uniform;

// The mask's rectangle: its corners in device coordinates with their texture coordinates.
in vec3 position;
in vec2 tex_coords;

out vec2 f_tex_coords;

void main() {
  f_tex_coords = tex_coords;
  gl_Position = vec4(position, 1.0);
}
