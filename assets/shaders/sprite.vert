#version 330 core
layout(std140) uniform;

// One cell of a sprite sheet per instance: the quad is made here from the vertex index, so no
// vertex buffer exists. Corners 0-1-2 and 1-2-3 of the strip cover the cell.
in vec4 model_c1;
in vec4 model_c2;
in vec4 model_c3;
in vec4 model_c4;
in float alpha;
in uint row;
in uint col;

uniform sheet_info {
  int row_count;
  int col_count;
  vec4 corners;      // left, top, right, bottom
  vec4 tex_corners;  // left, top, right, bottom of cell (0, 0)
};

uniform global_transform {
  mat4 view;
  mat4 proj;
};

out vec2 f_tex_coords;
out float f_alpha;

void main() {
  vec2 position;
  vec2 tex;
  if (gl_VertexID == 0) {
    position = corners.xw;
    tex = tex_corners.xw;
  } else if (gl_VertexID == 1) {
    position = corners.xy;
    tex = tex_corners.xy;
  } else if (gl_VertexID == 2) {
    position = corners.zw;
    tex = tex_corners.zw;
  } else {
    position = corners.zy;
    tex = tex_corners.zy;
  }
  mat4 model = mat4(model_c1, model_c2, model_c3, model_c4);
  // Texture point (0, 0) is the first texel of the picture: row 0 is the top row of cells.
  f_tex_coords = vec2(tex.x + (1.0 / float(col_count)) * float(col),
                      tex.y + (1.0 / float(row_count)) * float(row));
  f_alpha = alpha;
  gl_Position = proj * view * model * vec4(position, 0.0, 1.0);
}
