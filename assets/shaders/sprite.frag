#version 330 core
layout(std140) uniform;

uniform sampler2D sprite_sheet;

in vec2 f_tex_coords;
in float f_alpha;

out vec4 out_color;

void main() {
  out_color = texture(sprite_sheet, f_tex_coords);
  out_color.a *= f_alpha;
  // Fully transparent texels write neither colour, depth nor stencil.
  if (out_color.a <= 0.0) discard;
}
