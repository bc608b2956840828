#version 330 core
layout(std140) uniform;

// One soft bar per instance: the quad's corners come from the vertex index (no vertex buffer),
// and the fragment stage gets what it needs to fade towards the edges and the rounded ends. The
// bar is assumed wider than it is tall.
in vec3 left_top;
in vec2 right_bottom;
in vec4 color;

out vec4 f_color;
out float line_start_x;
out float line_end_x;
out float line_y;
out float fade_distance;
out vec2 position;

void main() {
  float left = left_top.x;
  float right = right_bottom.x;
  float top = left_top.y;
  float bottom = right_bottom.y;
  vec2 corner;
  if (gl_VertexID == 0) {
    corner = vec2(left, top);
  } else if (gl_VertexID == 1) {
    corner = vec2(right, top);
  } else if (gl_VertexID == 2) {
    corner = vec2(left, bottom);
  } else {
    corner = vec2(right, bottom);
  }
  line_y = (top + bottom) * 0.5;
  fade_distance = abs(top - bottom) * 0.5;
  line_start_x = left + fade_distance;
  line_end_x = right - fade_distance;
  f_color = color;
  position = corner;
  gl_Position = vec4(corner, left_top.z, 1.0);
}
