#version 450
// Screen vertex program: the quad is already in clip space.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;
layout(location = 0) out vec2 outTexCoord;

void main() {
  outTexCoord = inTexCoord;
  gl_Position = vec4(inPosition, 1.0);
}
