// Camera arithmetic of the model preview; see PreviewCamera.h.
#include "panels/logic/PreviewCamera.h"

#include <cmath>

namespace {

constexpr double kZoomDistanceExponent = 1.2;
constexpr float kZoomPerDelta = 0.0005f;
constexpr float kMinimumZoom = 0.0001f;
constexpr float kPreviewPitch = 70.0f;

void Normalize3(float v[3]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero or non-finite length yields the zero vector instead of NaN components; an eye placed
  // along it lands on the target.
  if (length > 0.0f && std::isfinite(length)) {
    for (int i = 0; i < 3; ++i) v[i] /= length;
  } else {
    v[0] = v[1] = v[2] = 0.0f;
  }
}

void Set3(float out[3], float x, float y, float z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

}  // namespace

void InitializePreviewCamera(Camera* camera) {
  // Must come first, so that the preview's own values below override the general defaults.
  InitializeCamera(camera);
  camera->viewportWidth = 1920;
  camera->viewportHeight = 1080;
  camera->aspectRatio = 1.0f;
  camera->fieldOfView = 45.0f;
  camera->zoom = 1.0f;
  camera->lookHeightOffset = 0.0f;
  camera->pitch = kPreviewPitch;
  camera->yaw = -90.0f;
  Set3(camera->sunEye, 100, 100, 100);
  camera->lightIntensity = 1.0f;
  Set3(camera->sunTarget, 0, 0, 0);
  Set3(camera->shadowEye, 100, 100, 100);
  Set3(camera->shadowTarget, 0, 0, 0);
  Set3(camera->target, 0, 0, 0);
  Set3(camera->eye, 0, 50, 50);
}

// Keeps the direction from target to eye and replaces only the distance, which is zoom to the
// power 1.2: zoom 32 gives 64. The far plane follows from the same distance.
void PlacePreviewEye(Camera* camera) {
  float direction[3];
  for (int i = 0; i < 3; ++i) direction[i] = camera->eye[i] - camera->target[i];
  Normalize3(direction);
  const double distance = std::pow(static_cast<double>(camera->zoom), kZoomDistanceExponent);
  for (int i = 0; i < 3; ++i) {
    camera->eye[i] = static_cast<float>(static_cast<double>(camera->target[i]) +
                                        static_cast<double>(direction[i]) * distance);
  }
  camera->farPlane = FarPlaneForDistance(distance);
}

void FramePreviewModel(Camera* camera, const float center[3], float halfDiagonal) {
  for (int i = 0; i < 3; ++i) camera->target[i] = center[i];
  camera->zoom = 2.0f * halfDiagonal;
  // Target and zoom must be set before this call, which reads both. A half diagonal of 16 gives
  // zoom 32 and so distance 64.
  PlacePreviewEye(camera);
  camera->pitch = kPreviewPitch;
}

void SetPreviewLights(Camera* camera) {
  Set3(camera->sunEye, -10000, 10000, 10000);
  Set3(camera->sunTarget, 0, 0, 0);
  Set3(camera->shadowEye, -100, 30, 60);
  Set3(camera->shadowTarget, 0, 0, 0);
  camera->lightIntensity = 0.7f;
}

void OrbitPreviewStep(Camera* camera) {
  camera->yaw += 1.0f;
  // Wraps the angle so that it does not grow with every step: 181 becomes -179.
  if (camera->yaw > 180.0f) camera->yaw -= 360.0f;
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double d = static_cast<double>(camera->eye[i]) - camera->target[i];
    sum += d * d;
  }
  // The distance is measured before the eye moves, so the orbit keeps its radius whatever zoom
  // last set it.
  const double distance = std::sqrt(sum);
  const float yaw = CameraRadians(camera->yaw);
  const float pitch = CameraRadians(camera->pitch);
  float u[3] = {std::cos(yaw), std::sin(yaw), std::sin(pitch)};
  // Cosine and sine of the yaw alone already have length 1, so the height makes the vector longer;
  // without normalizing, the eye would drift outwards at each step.
  Normalize3(u);
  for (int i = 0; i < 3; ++i) {
    camera->eye[i] = camera->target[i] + u[i] * static_cast<float>(distance);
  }
}

void ZoomPreview(Camera* camera, int32_t wheelDelta) {
  // The step is proportional to the zoom: a delta of 120 takes off 6 percent, so 100 becomes 94.
  camera->zoom = camera->zoom - static_cast<float>(wheelDelta) * camera->zoom * kZoomPerDelta;
  // A delta of 2000 or more would bring the zoom to zero or below, and a negative base with a
  // fractional exponent gives NaN.
  if (camera->zoom < kMinimumZoom) camera->zoom = kMinimumZoom;
  PlacePreviewEye(camera);
}
