#version 330 core
layout(std140) uniform;

// The full-screen quad of one blur pass, in device coordinates.
in vec2 position;

void main() {
  gl_Position = vec4(position, 0.0, 1.0);
}
