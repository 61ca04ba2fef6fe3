#version 450
#extension GL_GOOGLE_include_directive : require
// Collider pixel program: translucent green-cyan, lit, with brighter silhouettes so the shape
// reads through itself.
#include "common.glsl"
#include "lighting.glsl"
layout(location = 0) in vec3 inViewNormal;
layout(location = 1) in vec3 inViewPosition;
layout(location = 0) out vec4 outColor;

const vec3 kColliderColor = vec3(0.15, 0.85, 0.65);

void main() {
  vec3 color = ShadeSurface(kColliderColor, vec3(0.4), inViewNormal, inViewPosition);
  vec3 n = normalize(inViewNormal);
  vec3 v = normalize(-inViewPosition);
  float rim = 1.0 - abs(dot(n, v));
  outColor = vec4(color + vec3(0.2, 0.5, 0.4) * rim * rim, 0.35 + 0.35 * rim);
}
