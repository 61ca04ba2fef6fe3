// Per-draw constants of the two overlay programs (five four-float values).
layout(std140, set = 0, binding = 1) uniform OverlayConstants {
  vec4 value[5];
} overlay;
