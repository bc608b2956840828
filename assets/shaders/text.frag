#version 330 core
layout(std140) uniform;

// A glyph's coverage from the cache as the alpha of its run's colour. Uncovered texels are
// discarded, so the empty corners of a glyph's quad write no depth over what lies behind.
uniform sampler2D cache;

in vec2 f_uv;
in vec4 f_color;

out vec4 out_color;

void main() {
  float coverage = texture(cache, f_uv).r;
  if (coverage <= 0.0) {
    discard;
  }
  out_color = vec4(f_color.rgb, f_color.a * coverage);
}
