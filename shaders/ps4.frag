#version 450
#extension GL_GOOGLE_include_directive : require
// Cursor pixel program: a soft ring in the second value's colour around a faint disc of the
// fourth value's colour and alpha.
#include "common.glsl"
#include "overlay.glsl"
layout(location = 0) in vec2 outLocal;
layout(location = 0) out vec4 outColor;

void main() {
  float r = length(outLocal);
  float ring = exp(-pow((r - 1.0) / 0.12, 2.0));
  float disc = (1.0 - smoothstep(0.75, 1.0, r)) * overlay.value[3].a * 0.5;
  vec3 color = mix(overlay.value[3].rgb, overlay.value[1].rgb, clamp(ring * 1.5, 0.0, 1.0));
  outColor = vec4(color, clamp(max(ring, disc), 0.0, 1.0));
}
