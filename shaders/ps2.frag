#version 450
#extension GL_GOOGLE_include_directive : require
// Screen pixel program: copies the scene target.
#include "common.glsl"
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;

void main() {
  outColor = vec4(texture(texture0, inTexCoord).rgb, 1.0);
}
