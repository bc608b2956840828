#version 330 core
layout(std140) uniform;

// Where the mask is dark, write depth and leave the colour as it is; elsewhere write nothing.
uniform sampler2D image;

in vec2 f_tex_coords;

out vec4 out_color;

void main() {
  float tex_color = texture(image, f_tex_coords).r;
  if (tex_color < 1.0) {
    out_color = vec4(0.0, 0.0, 0.0, 0.0);
  } else {
    discard;
  }
}
