#version 330 core
layout(std140) uniform;

uniform props {
  vec2 resolution;      // pixels of the target this pass draws into
  vec2 blur_direction;  // (e, 0) or (0, e): the pass direction in pixels
  float blur_factor;    // multiplies blur_direction; 0 or less copies without blurring
  uint use_sm;          // 0: read source, else sm_source
  float alpha;          // multiplies the output alpha
};

uniform sampler2D source;     // the window-sized copy of the scene
uniform sampler2D sm_source;  // the effect target the previous pass wrote

out vec4 out_color;

// Nine taps of a gaussian from five bilinear fetches: each off-centre fetch lands between two
// texels at the point that weighs them as the kernel does.
vec4 blur9(sampler2D image, vec2 uv, vec2 res, vec2 direction) {
  vec2 off1 = vec2(1.3846153846) * direction;
  vec2 off2 = vec2(3.2307692308) * direction;
  vec4 color = texture(image, uv) * 0.2270270270;
  color += texture(image, uv + (off1 / res)) * 0.3162162162;
  color += texture(image, uv - (off1 / res)) * 0.3162162162;
  color += texture(image, uv + (off2 / res)) * 0.0702702703;
  color += texture(image, uv - (off2 / res)) * 0.0702702703;
  return color;
}

// The brush builds one program per kind of pass and picks it by the pass's own values, so a
// pixel samples only the image it reads, only as often as the pass needs: GAUSS_BLUR 1 when
// `blur_factor` is above 0 (else a plain copy), GAUSS_SM 1 when `use_sm` is not 0.
#ifndef GAUSS_BLUR
#define GAUSS_BLUR 1
#endif
#ifndef GAUSS_SM
#define GAUSS_SM 0
#endif
#if GAUSS_SM
#define IMAGE sm_source
#else
#define IMAGE source
#endif

void main() {
  vec2 uv = gl_FragCoord.xy / resolution;
#if GAUSS_BLUR
  out_color = blur9(IMAGE, uv, resolution, blur_direction * blur_factor);
#else
  out_color = texture(IMAGE, uv);
#endif
  out_color.a *= alpha;
}
