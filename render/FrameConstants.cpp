// The frame constants: camera, shadow-light and sun views, the projection, the light value, the
// sun position and the viewport size, matrices written transposed. The view and projection are
// the camera's own (LookToView, PerspectiveProjection), so picking and the overlay see the same
// matrices as the shaders. Degenerate cameras (eye on the target, zero aspect) keep the previous
// frame's matrices, so no NaN reaches the shaders.
#include <cstring>
#include <initializer_list>

#include "render/camera/Camera.h"
#include "render/CommonDevice.h"

namespace {

// Writes `m` transposed into `slot`, so that shaders reading it column by column see `m`.
void WriteTransposed(const Matrix4& m, float slot[16]) {
  const Matrix4 transposed = Transpose(m);
  std::memcpy(slot, transposed.m, sizeof(transposed.m));
}


// The view from `eye` towards `lookAt` written at `slot`; a degenerate view leaves the slot.
void WriteView(const float eye[3], const float lookAt[3], float slot[16]) {
  Matrix4 view;
  if (LookToView(eye, lookAt, &view)) WriteTransposed(view, slot);
}

// The projection written at each of `slots`; a degenerate projection leaves them.
void WriteProjection(const FrameCameraValues& camera, std::initializer_list<float*> slots) {
  Matrix4 projection;
  if (!PerspectiveProjection(camera.fieldOfView, camera.aspectRatio, &projection, camera.farPlane)) return;
  for (float* slot : slots) WriteTransposed(projection, slot);
}

}  // namespace

void BuildFrameConstants(const FrameCameraValues& camera, FrameConstants* out) {
  const float lookAt[3] = {camera.target[0], camera.target[1],
                           camera.target[2] + camera.lookHeightOffset};
  WriteView(camera.eye, lookAt, out->view);
  WriteProjection(camera, {out->projection, out->sunProjection});
  WriteView(camera.sunEye, camera.sunTarget, out->sunView);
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
  WriteView(camera.shadowEye, camera.shadowTarget, out->shadowView);
  WriteProjection(camera, {out->shadowProjection});
}

FrameCameraValues FrameCameraValuesOf(const Camera& camera) {
  FrameCameraValues v{};
  v.viewportWidth = camera.viewportWidth;
  v.viewportHeight = camera.viewportHeight;
  v.aspectRatio = camera.aspectRatio;
  v.fieldOfView = camera.fieldOfView;
  v.lookHeightOffset = camera.lookHeightOffset;
  v.lightIntensity = camera.lightIntensity;
  v.farPlane = camera.farPlane;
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

void CCommonDevice::ComputeFrameConstants(const FrameCameraValues& camera) {
  BuildFrameConstants(camera, &frameConstants);
  if (frameConstantsMapped) std::memcpy(frameConstantsMapped, &frameConstants, sizeof(frameConstants));
}

void CCommonDevice::ComputeShadowView(const FrameCameraValues& camera) {
  BuildShadowView(camera, &frameConstants);
  if (frameConstantsMapped) std::memcpy(frameConstantsMapped, &frameConstants, sizeof(frameConstants));
}

void CCommonDevice::ComputeFrameConstants(const Camera& camera) {
  ComputeFrameConstants(FrameCameraValuesOf(camera));
}

void CCommonDevice::ComputeShadowView(const Camera& camera) { ComputeShadowView(FrameCameraValuesOf(camera)); }
