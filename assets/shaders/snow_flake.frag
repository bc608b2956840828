#version 330 core
layout(std140) uniform;

// The flake field: parallax layers of a grid whose cells hold a flake with a small probability;
// cell choice, size and spin come from hashes of the cell indices, so no flake needs data.

uniform sampler2D flake;

flat in float seconds;
flat in float speed;
flat in vec2 resolution;
flat in vec2 adjust;
flat in float size;
flat in float spacing;
flat in float alpha;
flat in float layers;
flat in float sideways;
flat in float smoothness;
flat in vec3 color;
flat in uint distance_exponent;

out vec4 out_color;

const vec2 CC = vec2(0.5, 0.5);
const float M_PI = 3.1415926535897932384626433832795;
const float DRAW_FLAKE_PROBABILITY = 0.06;

float randf(float n) {
  return fract(sin(n) * 43758.5453123);
}

float rand2f(vec2 n) {
  return randf(mod(dot(n, vec2(12.9898, 78.233)), M_PI));
}

bool drawFlake(float i, float j) {
  return abs(rand2f(vec2(i + randf(j), j * 0.01))) <= DRAW_FLAKE_PROBABILITY;
}

vec2 rotateUV(vec2 uv, float rotation) {
  float c = cos(rotation);
  float s = sin(rotation);
  return vec2(c * (uv.x - 0.5) + s * (uv.y - 0.5) + 0.5, c * (uv.y - 0.5) - s * (uv.x - 0.5) + 0.5);
}

float smoothCircle(vec2 position, float relativeSize, float rotation) {
  float d = distance(CC, position) * 2.0 / relativeSize;
  if (d > 1.0) {
    return 0.0;
  }
  // A level of detail of 0: the cell coordinates jump at cell edges, which would pick a tiny
  // mip level there.
  float texel = textureLod(flake, rotateUV(position, rotation), 0.0).a;
  return texel * clamp(smoothness / d - smoothness, -1.0, 1.0);
}

float circleGrid(vec2 position, float cellSpacing, float dotSize) {
  float idx = floor(position.x / cellSpacing);
  float yIdx = floor(position.y / cellSpacing);
  if (!drawFlake(idx, yIdx)) {
    return 0.0;
  }
  float relativeSize = (0.5 + 0.5 * randf(yIdx)) * dotSize / cellSpacing;
  vec2 cell = vec2(fract(position.x / cellSpacing), fract(position.y / cellSpacing + yIdx));
  return smoothCircle(cell, relativeSize, seconds * (randf(idx) - 0.5) * M_PI * 0.02);
}

void main() {
  vec2 uv = gl_FragCoord.xy / resolution;
  vec2 uvsq = vec2(uv.x * resolution.x / resolution.y, uv.y);
  float amnt = 0.0;
  // The small, slow layers first.
  for (float i = 0.0; i < layers; i += 1.0) {
    float p = 0.5 + ((i + 1.0) / layers) * 0.4;
    vec2 layer_adjust = adjust * ((i + 1.0) / layers);
    float dist = seconds * p * speed;
    float sideways_dist = sideways * dist;
    vec2 fall = vec2(uvsq.x + i + p * sin(seconds / 0.08 * speed + i) / 0.25 * speed - sideways_dist,
                     i * 3.0 + uvsq.y + dist) + layer_adjust;
    amnt += alpha * circleGrid(fall, spacing * 0.06 * p,
                               size * 0.04 * pow(p, float(distance_exponent)));
  }
  if (amnt <= 0.0) {
    discard;
  }
  out_color = vec4(color, amnt);
}
