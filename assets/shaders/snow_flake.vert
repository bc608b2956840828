#version 330 core
layout(std140) uniform;

// One snow layer: the rectangle to fill and the flake field's settings, per instance. The four
// corners of the strip come from the vertex index.
in vec4 corners;  // left, top, right, bottom in device coordinates
in float v_seconds;
in float v_speed;
in vec2 v_resolution;
in vec2 v_adjust;
in float v_size;
in float v_spacing;
in float v_alpha;
in float v_layers;
in float v_sideways;
in float v_smoothness;
in vec3 v_color;
in uint v_distance_exponent;

flat out float seconds;
flat out float speed;
flat out vec2 resolution;
flat out vec2 adjust;
flat out float size;
flat out float spacing;
flat out float alpha;
flat out float layers;
flat out float sideways;
flat out float smoothness;
flat out vec3 color;
flat out uint distance_exponent;

void main() {
  // 0 left-top, 1 right-top, 2 left-bottom, 3 right-bottom.
  float x = (gl_VertexID & 1) == 0 ? corners.x : corners.z;
  float y = gl_VertexID < 2 ? corners.y : corners.w;
  gl_Position = vec4(x, y, 1.0, 1.0);
  seconds = v_seconds;
  speed = v_speed;
  resolution = v_resolution;
  adjust = v_adjust;
  size = v_size;
  spacing = v_spacing;
  alpha = v_alpha;
  layers = v_layers;
  sideways = v_sideways;
  smoothness = v_smoothness;
  color = v_color;
  distance_exponent = v_distance_exponent;
}
