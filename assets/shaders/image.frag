#version 330 core
layout(std140) uniform;

uniform props {
  float alpha;             // multiplies the alpha of plain texels
  float noise;             // 0 or less: no noise; towards 1 more cells are noisy
  float noise_alpha;       // alpha multiplier of noisy texels
  float noise_brightness;  // colour multiplier of noisy texels
  float noise_seed;        // the brush's own seed
  float change_color;      // above 0.5: draw in new_color
  vec2 noise_grid;         // noise cells across and down the picture
  vec4 new_color;          // replacement colour; its alpha is multiplied by the texel's
  vec4 multiply_color;     // multiplies the colour when it is not replaced
};

uniform sampler2D image;

in vec2 f_tex_coords;

out vec4 out_color;

// A value in [0, 1) that depends only on n and the brush's seed.
float randF(float n) {
  float m = n * noise_seed;
  return fract(sin(dot(vec2(m + 47.49, 38.2467 / (m + 2.3)), vec2(12.9898, 78.233))) * 43758.5453);
}

// The brush builds this program twice: with IMAGE_NOISE 0 for draws whose `noise` is 0 or less,
// which can leave the noise out, and with IMAGE_NOISE 1 for the others.
#ifndef IMAGE_NOISE
#define IMAGE_NOISE 1
#endif

void main() {
  vec2 uv = f_tex_coords;
  // Sampled outside any branch, so that the mip level comes from well-defined derivatives.
  vec4 texel = texture(image, uv);
  // One decision per noise cell: noise shows as whole rectangular blocks.
#if IMAGE_NOISE
  bool plain = noise <= 0.0 ||
               randF(floor(uv.x * noise_grid.x)) + randF(floor(uv.y * noise_grid.y)) > 2.0 * noise;
#else
  const bool plain = true;
#endif
  vec4 color;
  if (plain) {
    color = vec4(texel.rgb, texel.a * alpha);
  } else {
    vec2 scrambled = vec2(randF(noise * gl_FragCoord.y * uv.x), randF(noise * gl_FragCoord.x * uv.x));
    color = textureLod(image, scrambled, 0.0);
    if (texel.a <= 0.0) {
      color.a = 0.0;
    }
    color.rgb *= noise_brightness;
    color.a *= noise_alpha;
  }
  if (color.a == 0.0) {
    // Not discarded: a transparent texel still writes depth.
    out_color = color;
  } else if (change_color > 0.5) {
    out_color = vec4(new_color.rgb, new_color.a * color.a);
  } else {
    out_color = color * multiply_color;
  }
}
