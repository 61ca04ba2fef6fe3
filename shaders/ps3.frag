#version 450
#extension GL_GOOGLE_include_directive : require
// Grid pixel program: fine lines every 10 units in the first colour, the 50-unit cell borders in
// the third, the two axes in the fourth; the grid fades out with distance from the cursor point
// (the fifth value). Lines keep about one pixel of width at any distance.
#include "common.glsl"
#include "overlay.glsl"
layout(location = 0) in vec3 inWorld;
layout(location = 0) out vec4 outColor;

const float kFineSpacing = 10.0;
const float kCellSpacing = 50.0;
const float kFadeRadius = 600.0;

float LineCoverage(vec2 p, float spacing, float widthPixels) {
  vec2 cellPos = p / spacing;
  vec2 derivative = max(fwidth(cellPos), vec2(1e-6));
  vec2 distanceToLine = abs(fract(cellPos - 0.5) - 0.5) / derivative;
  float d = min(distanceToLine.x, distanceToLine.y);
  return 1.0 - clamp(d - widthPixels * 0.5 + 0.5, 0.0, 1.0);
}

void main() {
  vec2 p = inWorld.xy;
  float fine = LineCoverage(p, kFineSpacing, 1.0) * 0.45;
  float cell = LineCoverage(p, kCellSpacing, 1.6);
  vec2 axisDistance = abs(p) / max(fwidth(p), vec2(1e-6));
  float axis = 1.0 - clamp(min(axisDistance.x, axisDistance.y) - 0.5, 0.0, 1.0);
  float fade = 1.0 - smoothstep(kFadeRadius * 0.4, kFadeRadius, distance(p, overlay.value[4].xy));
  vec3 color = overlay.value[0].rgb;
  float alpha = fine;
  color = mix(color, overlay.value[2].rgb, cell);
  alpha = max(alpha, cell * 0.8);
  color = mix(color, overlay.value[3].rgb, axis);
  alpha = max(alpha, axis);
  outColor = vec4(color, alpha * fade);
}
