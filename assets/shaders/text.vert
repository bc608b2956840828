#version 330 core
layout(std140) uniform;

// Places one glyph quad per instance; its corners come from the vertex index of a triangle
// strip. Positions are window pixels from the top-left corner: the transform maps them with y
// upwards, and y is flipped after it, so every transform a caller gives sees pixel rows from
// the top.
uniform props {
  mat4 transform;
};

in vec4 rect;     // left, top, right, bottom in pixels
in vec4 uv_rect;  // left, top, right, bottom in the glyph cache
in vec4 color;
in float depth;

out vec2 f_uv;
out vec4 f_color;

void main() {
  vec2 position;
  if (gl_VertexID == 0) {
    position = rect.xy;
    f_uv = uv_rect.xy;
  } else if (gl_VertexID == 1) {
    position = rect.zy;
    f_uv = uv_rect.zy;
  } else if (gl_VertexID == 2) {
    position = rect.xw;
    f_uv = uv_rect.xw;
  } else {
    position = rect.zw;
    f_uv = uv_rect.zw;
  }
  f_color = color;
  vec4 placed = transform * vec4(position, depth, 1.0);
  gl_Position = vec4(placed.x, -placed.y, placed.z, placed.w);
}
