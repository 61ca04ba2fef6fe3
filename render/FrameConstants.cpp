// The frame constants: camera, shadow-light and sun views, the projection, the light value, the
// sun position and the viewport size, matrices written transposed. Degenerate cameras (eye on
// the target, zero aspect) keep the previous frame's matrices, so no NaN reaches the shaders.
#include <cmath>
#include <cstring>

#include "fieldview/camera/Camera.h"
#include "render/CommonDevice.h"

namespace {

constexpr float kPi = 3.14159f;
constexpr float kNear = 0.1f;
constexpr float kFar = 10000.0f;

void Transposed(const float m[16], float out[16]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[c * 4 + r] = m[r * 4 + c];
}

bool AllFinite(const float m[16]) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(m[i])) return false;
  return true;
}

FrameCameraValues ValuesOf(const Camera& camera) {
  FrameCameraValues v{};
  v.viewportWidth = camera.viewportWidth;
  v.viewportHeight = camera.viewportHeight;
  v.aspectRatio = camera.aspectRatio;
  v.fieldOfView = camera.fieldOfView;
  v.lookHeightOffset = camera.lookHeightOffset;
  v.lightIntensity = camera.lightIntensity;
  for (int i = 0; i < 3; ++i) {
    v.eye[i] = camera.eye[i];
    v.target[i] = camera.target[i];
    v.sunEye[i] = camera.sunEye[i];
    v.sunTarget[i] = camera.sunTarget[i];
    v.shadowEye[i] = camera.shadowEye[i];
    v.shadowTarget[i] = camera.shadowTarget[i];
  }
  return v;
}

// Writes `m` transposed at `slot` unless it is not finite (then the previous value stays).
void WriteMatrix(const float m[16], float slot[16]) {
  if (!AllFinite(m)) return;
  Transposed(m, slot);
}

}  // namespace

void FrameProjectionMatrix(float fieldOfViewDegrees, float aspectRatio, float out[16]) {
  float angle = fieldOfViewDegrees / 360.0f * 2.0f * kPi;
  float h = std::cos(angle / 2.0f) / std::sin(angle / 2.0f);
  float w = h / aspectRatio;
  float r = kFar / (kFar - kNear);
  const float m[16] = {w, 0, 0, 0, 0, h, 0, 0, 0, 0, r, 1, 0, 0, -r * kNear, 0};
  std::memcpy(out, m, sizeof(m));
}

void FrameViewMatrix(const float eye[3], const float target[3], float out[16]) {
  float d[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  float z[3] = {d[0], d[1], d[2]};
  if (length > 0.0f)
    for (float& c : z) c /= length;
  const float up[3] = {0, 0, 1};
  float x[3] = {up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2],
                up[0] * z[1] - up[1] * z[0]};
  float xl = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  for (float& c : x) c /= xl;
  float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
  auto dot = [&](const float a[3]) { return a[0] * eye[0] + a[1] * eye[1] + a[2] * eye[2]; };
  // The look-to matrix followed by diag(-1, 1, 1, 1): the first column is negated.
  const float m[16] = {-x[0], y[0], z[0], 0, -x[1], y[1], z[1], 0,
                       -x[2], y[2], z[2], 0, dot(x),  -dot(y), -dot(z), 1};
  std::memcpy(out, m, sizeof(m));
}

void BuildFrameConstants(const FrameCameraValues& camera, FrameConstants* out) {
  float projection[16];
  FrameProjectionMatrix(camera.fieldOfView, camera.aspectRatio, projection);
  float lookAt[3] = {camera.target[0], camera.target[1],
                     camera.target[2] + camera.lookHeightOffset};
  float view[16];
  FrameViewMatrix(camera.eye, lookAt, view);
  float sunView[16];
  FrameViewMatrix(camera.sunEye, camera.sunTarget, sunView);
  WriteMatrix(view, out->view);
  WriteMatrix(projection, out->projection);
  WriteMatrix(sunView, out->sunView);
  WriteMatrix(projection, out->sunProjection);
  out->light[0] = 1.0f;
  out->light[1] = 1.0f;
  out->light[2] = 1.0f;
  out->light[3] = camera.lightIntensity;
  std::memset(out->zero400, 0, sizeof(out->zero400));
  out->sunEye[0] = camera.sunEye[0];
  out->sunEye[1] = camera.sunEye[1];
  out->sunEye[2] = camera.sunEye[2];
  out->sunEye[3] = 0.0f;
  std::memset(out->zero656, 0, sizeof(out->zero656));
  out->viewportWidth = static_cast<float>(camera.viewportWidth);
  out->viewportHeight = static_cast<float>(camera.viewportHeight);
  out->zero920[0] = out->zero920[1] = 0.0f;
}

void BuildShadowView(const FrameCameraValues& camera, FrameConstants* out) {
  float projection[16];
  FrameProjectionMatrix(camera.fieldOfView, camera.aspectRatio, projection);
  float shadowView[16];
  FrameViewMatrix(camera.shadowEye, camera.shadowTarget, shadowView);
  WriteMatrix(shadowView, out->shadowView);
  WriteMatrix(projection, out->shadowProjection);
}

void CCommonDevice::ComputeFrameConstants(const FrameCameraValues& camera) {
  BuildFrameConstants(camera, &frameConstants);
  if (frameConstantsMapped) std::memcpy(frameConstantsMapped, &frameConstants, sizeof(frameConstants));
}

void CCommonDevice::ComputeShadowView(const FrameCameraValues& camera) {
  BuildShadowView(camera, &frameConstants);
  if (frameConstantsMapped) std::memcpy(frameConstantsMapped, &frameConstants, sizeof(frameConstants));
}

void CCommonDevice::ComputeFrameConstants(const Camera& camera) {
  ComputeFrameConstants(ValuesOf(camera));
}

void CCommonDevice::ComputeShadowView(const Camera& camera) { ComputeShadowView(ValuesOf(camera)); }
