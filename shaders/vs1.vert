#version 450
#extension GL_GOOGLE_include_directive : require
// Model vertex program: bind-shape matrix, eight-influence skinning from the palette, world
// transform, then the camera.
#include "common.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec4 inColor;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in vec2 inInfluence[8];

layout(location = 0) out vec3 outViewNormal;
layout(location = 1) out vec3 outViewPosition;
layout(location = 2) out vec4 outColor;
layout(location = 3) out vec2 outTexCoord;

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
  vec4 worldPosition = position * skin.world;
  vec3 worldNormal = (vec4(normal.xyz, 0.0) * skin.rotationScale).xyz;
  vec4 viewPosition = worldPosition * frame.view;
  outViewPosition = viewPosition.xyz;
  outViewNormal = (vec4(worldNormal, 0.0) * frame.view).xyz;
  outColor = inColor;
  outTexCoord = inTexCoord;
  gl_Position = viewPosition * frame.projection;
}
