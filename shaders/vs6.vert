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
  vec2 influences[8] = inInfluence;
  float anyWeight = 0.0;
  for (int i = 0; i < 8; ++i) anyWeight += abs(inInfluence[i].y);
  if (anyWeight > 0.0) {
    mat4 m = SkinMatrix(influences);
    position = position * m;
    normal = normal * m;
  }
  vec4 viewPosition = position * skin.world * frame.view;
  outViewPosition = viewPosition.xyz;
  outViewNormal = (vec4((vec4(normal.xyz, 0.0) * skin.rotationScale).xyz, 0.0) * frame.view).xyz;
  gl_Position = viewPosition * frame.projection;
}
