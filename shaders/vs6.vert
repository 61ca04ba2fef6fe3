#version 450
#extension GL_GOOGLE_include_directive : require
// Collider vertex program: like the model program for the 88-byte collider vertex.
#include "common.glsl"
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inInfluence[8];
layout(location = 0) out vec3 outViewNormal;
layout(location = 1) out vec3 outViewPosition;

void main() {
  vec4 position = vec4(inPosition, 1.0) * skin.bindShape;
  vec4 normal = vec4(inNormal, 0.0) * skin.bindShape;
  // Colliders skin like the collision shapes do, so that what is drawn is what the character
  // meets: bone number 0 never contributes, weights are summed as they stand, and a vertex
  // without a usable influence keeps its bind-shape position.
  mat4 m = mat4(0.0);
  bool used = false;
  for (int i = 0; i < 8; ++i) {
    int bone = int(inInfluence[i].x);
    float weight = inInfluence[i].y;
    if (bone > 0 && bone < kPaletteSize && weight > 1e-7) {
      m += skin.palette[bone] * weight;
      used = true;
    }
  }
  if (used) {
    position = position * m;
    normal = normal * m;
  }
  vec4 viewPosition = position * skin.world * frame.view;
  outViewPosition = viewPosition.xyz;
  outViewNormal = (vec4((vec4(normal.xyz, 0.0) * skin.rotationScale).xyz, 0.0) * frame.view).xyz;
  gl_Position = viewPosition * frame.projection;
}
