#version 450
#extension GL_GOOGLE_include_directive : require
// Model pixel program: material colour times texture (untextured draws sample white), times the
// vertex colour where the model has one, lit by the sun of the frame constants.
#include "common.glsl"
#include "material.glsl"
#include "lighting.glsl"

layout(location = 0) in vec3 inViewNormal;
layout(location = 1) in vec3 inViewPosition;
layout(location = 2) in vec4 inColor;
layout(location = 3) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;

void main() {
  vec4 texel = texture(texture0, inTexCoord);
  vec4 base = MaterialColor() * texel;
  // A vertex colour of alpha 0 means the model has none.
  if (inColor.a > 0.0) base *= inColor;
  vec3 color = ShadeSurface(base.rgb, material.specular.rgb, inViewNormal, inViewPosition);
  outColor = vec4(color, clamp(base.a * material.opacity.x, 0.0, 1.0));
}
