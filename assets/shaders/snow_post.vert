#version 330 core
layout(std140) uniform;

// The flake layer's rectangle drawn onto the window: corners in device coordinates and in the
// effect target, per instance; the four corners of the strip come from the vertex index.
in vec4 corners;      // left, top, right, bottom
in vec4 tex_corners;  // the same corners in the effect target's texture coordinates
in float z;
in float v_aspect;
in float v_speed;
in float v_sideways;
in float v_size;
in float v_max_blur_samples;

out vec2 tex_position;
flat out float aspect;
flat out float speed;
flat out float sideways;
flat out float size;
flat out float max_blur_samples;

void main() {
  // 0 left-top, 1 right-top, 2 left-bottom, 3 right-bottom.
  bool right = (gl_VertexID & 1) != 0;
  bool bottom = gl_VertexID >= 2;
  gl_Position = vec4(right ? corners.z : corners.x, bottom ? corners.w : corners.y, z, 1.0);
  tex_position = vec2(right ? tex_corners.z : tex_corners.x, bottom ? tex_corners.w : tex_corners.y);
  aspect = v_aspect;
  speed = v_speed;
  sideways = v_sideways;
  size = v_size;
  max_blur_samples = v_max_blur_samples;
}
