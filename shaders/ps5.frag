#version 450
#extension GL_GOOGLE_include_directive : require
// Selected model pixel program: the model's own shading washed with a warm orange and a bright
// rim, so the selected model stands out from every other.
#include "common.glsl"
#include "material.glsl"
#include "lighting.glsl"

layout(location = 0) in vec3 inViewNormal;
layout(location = 1) in vec3 inViewPosition;
layout(location = 2) in vec4 inColor;
layout(location = 3) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;

const vec3 kHighlight = vec3(1.0, 0.55, 0.10);

void main() {
  vec4 texel = texture(texture0, inTexCoord);
  vec4 base = MaterialColor() * texel;
  if (inColor.a > 0.0) base *= inColor;
  vec3 color = ShadeSurface(base.rgb, material.specular.rgb, inViewNormal, inViewPosition);
  vec3 n = normalize(inViewNormal);
  vec3 v = normalize(-inViewPosition);
  float rim = pow(1.0 - abs(dot(n, v)), 2.0);
  color = color * mix(vec3(1.0), kHighlight, 0.55) + kHighlight * (0.15 + rim * 0.9);
  outColor = vec4(min(color, vec3(1.0)), 1.0);
}
