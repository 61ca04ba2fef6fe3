/*
 * Turns a camera record into view, projection and viewport matrices and uses them to map between
 * client pixels, world points and overlay pixels. LookToView and PerspectiveProjection report
 * degenerate input without writing; the functions that take the record store each success there
 * and answer a failure with the stored matrix. InitializeCamera therefore has to run first, since
 * it fills those stored matrices and sizes. Unproject and ProjectToOverlay run the same matrix
 * chain in opposite directions, both with the view that leaves out lookHeightOffset.
 */
#include "render/camera/Camera.h"

#include <algorithm>
#include <cmath>


namespace {

constexpr float kUp[3] = {0.0f, 0.0f, 1.0f};
constexpr int32_t kFallbackClientWidth = 1920;
constexpr int32_t kFallbackClientHeight = 1080;
constexpr float kDefaultAspect = 16.0f / 9.0f;
constexpr float kDefaultFieldOfView = 45.0f;
constexpr float kFieldZoom = 3.0f;

void Set3(float out[3], float x, float y, float z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

bool AllFinite(const Matrix4& m) {
  for (float v : m.m) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// The fallback view: from the origin along +y with z up, as LookToView builds it.
Matrix4 FallbackView() {
  Matrix4 view = kIdentityMatrix4;
  const float eye[3] = {0, 0, 0};
  const float ahead[3] = {0, 1, 0};
  // The result needs no test because these inputs are valid: z = (0, 1, 0) gives x = (-1, 0, 0)
  // and y = (0, 0, 1). After the mirror, world +x stays view +x, +y becomes depth and +z becomes
  // up.
  LookToView(eye, ahead, &view);
  return view;
}

Matrix4 FallbackProjection() {
  Matrix4 projection = kIdentityMatrix4;
  PerspectiveProjection(kDefaultFieldOfView, kDefaultAspect, &projection);
  return projection;
}

// Both view functions share lastView, so the fallback is the view built last, with or without a
// height offset.
Matrix4 ViewTowards(Camera* camera, float heightOffset) {
  const float lookAt[3] = {camera->target[0], camera->target[1],
                           camera->target[2] + heightOffset};
  Matrix4 view;
  if (LookToView(camera->eye, lookAt, &view)) {
    camera->lastView = view;
    return view;
  }
  return camera->lastView;
}

// The client size to map pixels with: the given one, or the last non-zero one.
void ClientSize(Camera* camera, int32_t* width, int32_t* height) {
  // Width and height are replaced as a pair: 0 x 600 stores nothing and takes both stored values,
  // so the two numbers come from the same client.
  if (*width > 0 && *height > 0) {
    camera->lastClientWidth = *width;
    camera->lastClientHeight = *height;
    return;
  }
  *width = camera->lastClientWidth > 0 ? camera->lastClientWidth : kFallbackClientWidth;
  *height = camera->lastClientHeight > 0 ? camera->lastClientHeight : kFallbackClientHeight;
}

int32_t ToOverlayCoordinate(float v) {
  // The negated comparison is also true for NaN, which ends at the negative limit. Casting NaN or
  // a float beyond int32 would be undefined, so both tests must come before the cast.
  if (!(v > -static_cast<float>(kOverlayCoordinateLimit))) return -kOverlayCoordinateLimit;
  if (!(v < static_cast<float>(kOverlayCoordinateLimit))) return kOverlayCoordinateLimit;
  return static_cast<int32_t>(v);
}

}  // namespace

float CameraRadians(float degrees) { return DegreesToRadians(degrees); }

void InitializeCamera(Camera* camera) {
  camera->viewportWidth = 1920;
  camera->viewportHeight = 1080;
  camera->aspectRatio = kDefaultAspect;
  camera->fieldOfView = kDefaultFieldOfView;
  camera->zoom = 1.0f;
  camera->lookHeightOffset = 0.0f;
  camera->pitch = 30.0f;
  camera->yaw = 0.0f;
  Set3(camera->sunEye, 10000.0f, 10000.0f, 5000.0f);
  camera->lightIntensity = 1.0f;
  Set3(camera->sunTarget, 0, 0, 0);
  Set3(camera->shadowEye, 100.0f, 100.0f, 100.0f);
  Set3(camera->shadowTarget, 0, 0, 0);
  Set3(camera->target, 0, 0, 0);
  Set3(camera->eye, 0, 0, 0);
  camera->farPlane = kCameraFarPlane;
  // Eye and target coincide at this point, so LookToView fails until one of them moves and
  // ViewMatrix returns this fallback.
  camera->lastView = FallbackView();
  camera->lastProjection = FallbackProjection();
  camera->lastClientWidth = kFallbackClientWidth;
  camera->lastClientHeight = kFallbackClientHeight;
}

// Sets only part of the record: viewport, aspect ratio, field of view, far plane and the stored
// matrices keep what InitializeCamera gave them.
void CreateFieldCamera(Camera* camera) {
  Set3(camera->target, 0, 0, 0);
  Set3(camera->eye, 0, 0, 1);
  camera->zoom = kFieldZoom;
  camera->pitch = 20.0f;
  camera->yaw = -90.0f;
  camera->lightIntensity = 0.8f;
  // The eye starts straight above the target at the orbit distance zoom^4.
  const float distance = kFieldZoom * kFieldZoom * kFieldZoom * kFieldZoom;
  // PlaceEye reads the orbit distance from the eye itself, so the eye must stand 81 units away,
  // and pitch and yaw must be set, before the call.
  Set3(camera->eye, camera->target[0], camera->target[1], camera->target[2] + distance);
  PlaceEye(camera);
}

// Keeps the length of the eye-target line and replaces its direction. The zoom is not read, so a
// new zoom has no effect until the caller has moved the eye to the matching distance.
void PlaceEye(Camera* camera) {
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) {
    const float difference = camera->eye[i] - camera->target[i];
    sum += static_cast<double>(difference * difference);
  }
  const float distance = static_cast<float>(std::sqrt(sum));

  const double pitch = CameraRadians(camera->pitch);
  const double yaw = CameraRadians(camera->yaw);
  // Spherical angles with pitch measured from +z: pitch 20 and yaw -90 give about (0, -0.342,
  // 0.940), which at distance 81 is (0, -27.70, 76.12).
  float u[3] = {static_cast<float>(std::cos(yaw) * std::sin(pitch)),
                static_cast<float>(std::sin(yaw) * std::sin(pitch)),
                static_cast<float>(std::cos(pitch))};
  // The vector has unit length up to rounding. Since the next call measures the distance from the
  // eye again, normalising limits the drift over many calls.
  const float length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  if (length > 0.0f) {
    for (float& c : u) c /= length;
  }
  for (int i = 0; i < 3; ++i) camera->eye[i] = camera->target[i] + u[i] * distance;
}

bool LookToView(const float eye[3], const float lookAt[3], Matrix4* view) {
  float z[3] = {lookAt[0] - eye[0], lookAt[1] - eye[1], lookAt[2] - eye[2]};
  const float zLength = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  // Written as a negation so that NaN fails too. The second test catches points so far apart that
  // the squares overflow to infinity, which would turn the direction into zeros.
  if (!(zLength > 0.0f) || !std::isfinite(zLength)) return false;
  for (float& c : z) c /= zLength;

  // x = normalise(up x z), y = z x x.
  float x[3] = {kUp[1] * z[2] - kUp[2] * z[1], kUp[2] * z[0] - kUp[0] * z[2],
                kUp[0] * z[1] - kUp[1] * z[0]};
  // Only a camera looking exactly straight up or down has no x axis. The orbit's lowest pitch
  // (0.00001 degrees) leaves a side vector of about 2e-7, which still gives a proper view.
  const float xLength = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  if (!(xLength > 0.0f)) return false;
  for (float& c : x) c /= xLength;
  // z and x are perpendicular unit vectors, so y needs no normalising.
  const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2],
                      z[0] * x[1] - z[1] * x[0]};

  // These products make the translation that brings the eye to the view-space origin. xe goes into
  // the matrix with a plus sign because the mirror negates the usual -x.e.
  const float xe = x[0] * eye[0] + x[1] * eye[1] + x[2] * eye[2];
  const float ye = y[0] * eye[0] + y[1] * eye[1] + y[2] * eye[2];
  const float ze = z[0] * eye[0] + z[1] * eye[1] + z[2] * eye[2];
  // The look-to rows (x.i, y.i, z.i, 0) and (-x.e, -y.e, -z.e, 1), with view-space x negated.
  const Matrix4 result = {{-x[0], y[0], z[0], 0.0f,  //
                            -x[1], y[1], z[1], 0.0f,  //
                            -x[2], y[2], z[2], 0.0f,  //
                            xe, -ye, -ze, 1.0f}};
  // Finite inputs can still overflow in the products above. Testing before the write keeps such a
  // matrix out of *view and so out of lastView.
  if (!AllFinite(result)) return false;
  *view = result;
  return true;
}

bool PerspectiveProjection(float fieldOfViewDegrees, float aspectRatio, Matrix4* projection,
                           float farPlane) {
  const float angle = CameraRadians(fieldOfViewDegrees);
  // The cotangent of half the vertical angle: 45 degrees gives about 2.414, and w is then about
  // 1.358 at 16:9. An angle of 0 divides by zero and is refused below.
  const float h = std::cos(angle * 0.5f) / std::sin(angle * 0.5f);
  const float w = h / aspectRatio;
  // An infinite far plane would pass the comparison alone and make r infinity / infinity, hence
  // the finite test. Near scales along with far: 20000 gives near 0.2, so r stays about 1.00001.
  const bool farther = std::isfinite(farPlane) && farPlane > kCameraFarPlane;
  const float far = farther ? farPlane : kCameraFarPlane;
  const float near = farther ? far * (kCameraNearPlane / kCameraFarPlane) : kCameraNearPlane;
  // With view z copied into w, the divided depth is r * (z - near) / z: 0 at the near plane and 1
  // at the far plane.
  const float r = far / (far - near);
  // A zero h or w would make the matrix singular, and Inverse would then hand Unproject an
  // identity.
  if (!std::isfinite(h) || !std::isfinite(w) || h == 0.0f || w == 0.0f) return false;
  *projection = {{w, 0, 0, 0,  //
                  0, h, 0, 0,  //
                  0, 0, r, 1,  //
                  0, 0, -r * near, 0}};
  return true;
}

float FarPlaneForDistance(double eyeDistance) {
  constexpr double kMaxFarPlane = 1e30;
  const double far = 2.0 * eyeDistance;
  // NaN also takes this branch. A distance of 6000 gives 12000, while 5000 or less stays at the
  // default; the cap keeps the cast within float range, so PerspectiveProjection sees a finite
  // value.
  if (!(far > kCameraFarPlane)) return kCameraFarPlane;
  return static_cast<float>(std::min(far, kMaxFarPlane));
}

// For 1920 x 1080, clip (-1, 1) lands on pixel (0, 0) and clip (0, 0) on (960, 540). Depth passes
// through unchanged.
Matrix4 ViewportMatrix(float width, float height) {
  return {{width / 2, 0, 0, 0,  //
           0, -height / 2, 0, 0,  //
           0, 0, 1, 0,  //
           width / 2, height / 2, 0, 1}};
}

Matrix4 ViewMatrix(Camera* camera) { return ViewTowards(camera, 0.0f); }

Matrix4 RenderViewMatrix(Camera* camera) {
  return ViewTowards(camera, camera->lookHeightOffset);
}

Matrix4 ProjectionMatrix(Camera* camera) {
  Matrix4 projection;
  // The record's far plane must be passed explicitly, or the default argument would replace it.
  if (PerspectiveProjection(camera->fieldOfView, camera->aspectRatio, &projection, camera->farPlane)) {
    camera->lastProjection = projection;
    return projection;
  }
  return camera->lastProjection;
}

Float4 Unproject(Camera* camera, float x, float y, float z, int32_t clientWidth,
                 int32_t clientHeight) {
  ClientSize(camera, &clientWidth, &clientHeight);
  const Matrix4 viewport =
      ViewportMatrix(static_cast<float>(clientWidth), static_cast<float>(clientHeight));
  const Matrix4 projection = ProjectionMatrix(camera);
  const Matrix4 view = ViewMatrix(camera);
  Float4 p = {x, y, z, 1.0f};
  // The inverses run in the reverse of ProjectToOverlay's order: pixel to clip, clip to view, view
  // to world.
  p = TransformPoint(p, Inverse(viewport));
  p = TransformPoint(p, Inverse(projection));
  p = TransformPoint(p, Inverse(view));
  // The inverse projection leaves w at 1 / view depth, so positions are meaningful only after this
  // division.
  return {p.x / p.w, p.y / p.w, p.z / p.w, p.w / p.w};
}

bool GroundPoint(Camera* camera, float x, float y, int32_t clientWidth, int32_t clientHeight,
                 Float4* point) {
  // Clip depth runs from 0 to 1, so -1 lies before the near plane, about 0.05 ahead of the eye by
  // default. The two points only have to span the pixel's ray.
  const Float4 p0 = Unproject(camera, x, y, -1.0f, clientWidth, clientHeight);
  const Float4 p1 = Unproject(camera, x, y, 1.0f, clientWidth, clientHeight);
  float dir[4] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z, p1.w - p0.w};
  const float dirLength =
      std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2] + dir[3] * dir[3]);
  if (dirLength > 0.0f) {
    for (float& c : dir) c /= dirLength;
  }
  const double dx = p1.x - p0.x;
  const double dy = p1.y - p0.y;
  const double dz = p1.z - p0.z;
  const double rayLength = std::sqrt(dx * dx + dy * dy + dz * dz);
  // The fraction of the way from p0 to p1 at which z reaches 0: heights 10 and -30 give 0.25. It
  // is not held to 0..1. Equal heights divide by zero, which the finite test below turns into
  // false.
  const float quotient = p0.z / (p0.z - p1.z);
  const float t = static_cast<float>(rayLength * quotient);
  const Float4 result = {p0.x + dir[0] * t, p0.y + dir[1] * t, p0.z + dir[2] * t,
                         p0.w + dir[3] * t};
  if (!std::isfinite(result.x) || !std::isfinite(result.y) || !std::isfinite(result.z) ||
      !std::isfinite(result.w)) {
    return false;
  }
  *point = result;
  return true;
}

OverlayPoint ProjectToOverlay(Camera* camera, const float p[3], int32_t renderWidth,
                              int32_t renderHeight) {
  const Matrix4 view = ViewMatrix(camera);
  const Matrix4 projection = ProjectionMatrix(camera);
  const Matrix4 viewport =
      ViewportMatrix(static_cast<float>(renderWidth), static_cast<float>(renderHeight));
  Float4 q = {p[0], p[1], p[2], 1.0f};
  q = TransformPoint(q, view);
  q = TransformPoint(q, projection);
  q = TransformPoint(q, viewport);
  // q.w is the view depth. On the eye's plane it is 0, and the resulting infinity or NaN is held
  // at the limit by ToOverlayCoordinate.
  return {ToOverlayCoordinate(q.x / q.w), ToOverlayCoordinate(q.y / q.w)};
}
