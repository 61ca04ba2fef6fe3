#version 450
#extension GL_GOOGLE_include_directive : require
// Cursor vertex program: the marker square, shrunk to the ring's size (which follows the
// camera's zoom, the third value) and centred on the cursor point (the first value).
#include "common.glsl"
#include "overlay.glsl"
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec4 inColor;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in vec2 inInfluence[8];
layout(location = 0) out vec2 outLocal;

const float kMarkerHalfSize = 1000.0;

float RingRadius() {
  float zoom = max(overlay.value[2].x, 0.1);
  float distance = zoom * zoom * zoom * zoom;
  return clamp(distance * 0.035, 0.2, 400.0);
}

void main() {
  float radius = RingRadius();
  vec2 local = inPosition.xy / kMarkerHalfSize * 1.6;  // in ring radii
  outLocal = local;
  vec3 world = vec3(overlay.value[0].xy + local * radius, overlay.value[0].z);
  gl_Position = vec4(world, 1.0) * frame.view * frame.projection;
}
