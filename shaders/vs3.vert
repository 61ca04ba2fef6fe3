#version 450
#extension GL_GOOGLE_include_directive : require
// Grid vertex program: the grid square lies in the ground plane in world space.
#include "common.glsl"
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec4 inColor;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in vec2 inInfluence[8];
layout(location = 0) out vec3 outWorld;

void main() {
  outWorld = inPosition;
  gl_Position = vec4(inPosition, 1.0) * frame.view * frame.projection;
}
