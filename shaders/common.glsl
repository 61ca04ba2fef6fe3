// Inputs every program shares: the frame constants (b0), the per-draw constants (b1), the skin
// constants (b2) and the draw's texture (t0 with the linear wrap sampler s0). Matrices arrive
// transposed, so they read as the CPU's row-vector matrices: p' = p * M.

layout(std140, set = 0, binding = 0) uniform FrameConstants {
  mat4 view;
  mat4 projection;
  mat4 shadowView;
  mat4 shadowProjection;
  mat4 sunView;
  mat4 sunProjection;
  vec4 light;  // rgb colour, w intensity
  vec4 reserved400[15];
  vec4 sunEye;
  vec4 reserved656[16];
  vec2 viewportSize;
  vec2 reserved920;
} frame;

layout(std140, set = 0, binding = 2) uniform SkinConstants {
  vec4 tint;
  mat4 bindShape;
  mat4 world;
  mat4 rotationScale;
  mat4 palette[128];
} skin;

layout(set = 0, binding = 3) uniform sampler2D texture0;

const int kPaletteSize = 128;

// The weighted palette matrix of eight (bone, weight) influences. Influences naming no palette
// entry weigh nothing; whatever weight is missing to 1 keeps the bind pose.
mat4 SkinMatrix(vec2 influences[8]) {
  float total = 0.0;
  mat4 sum = mat4(0.0);
  for (int i = 0; i < 8; ++i) {
    float bone = influences[i].x;
    float weight = influences[i].y;
    if (bone >= 0.0 && bone < float(kPaletteSize) && weight > 1e-7) {
      sum += skin.palette[int(bone)] * weight;
      total += weight;
    }
  }
  return sum + mat4(1.0) * max(1.0 - total, 0.0);
}
