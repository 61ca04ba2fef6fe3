// Field view camera control; see CameraControl.h.
#include "fieldview/control/CameraControl.h"

#include <algorithm>
#include <cmath>

#include "fieldview/grid/FieldHeight.h"

// Keeps the direction from target to eye and rebuilds only the distance. At zoom 10 a notch of 120
// gives 9.88, so the distance drops from 10000 to about 9529.
void ZoomCamera(Camera* camera, int32_t delta) {
  camera->zoom -= static_cast<float>(delta) * kZoomPerWheelUnit;
  // The fourth power is even, so a negative zoom would send the eye outwards again: 0.05 less one
  // notch is -0.07, held at 0.0001.
  if (camera->zoom < kZoomFloorWhilePlacing) camera->zoom = kZoomFloorWhilePlacing;
  float direction[3];
  for (int i = 0; i < 3; ++i) direction[i] = camera->eye[i] - camera->target[i];
  const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                 direction[2] * direction[2]);
  // When eye and target coincide the direction stays zero and the eye stays on the target, instead
  // of becoming NaN.
  if (length > 0.0f) {
    for (float& d : direction) d /= length;
  }
  const double distance = std::pow(static_cast<double>(camera->zoom), 4.0);
  for (int i = 0; i < 3; ++i) {
    camera->eye[i] = static_cast<float>(camera->target[i] + direction[i] * distance);
  }
  if (camera->zoom < kZoomFloor) camera->zoom = kZoomFloor;
}

void OrbitCamera(Camera* camera, int32_t lx, int32_t ly, int32_t cx, int32_t cy) {
  camera->pitch -= static_cast<float>(cy - ly) * kOrbitDegreesPerPixel;
  camera->pitch = std::clamp(camera->pitch, kPitchMin, kPitchMax);
  camera->yaw -= static_cast<float>(cx - lx) * kOrbitDegreesPerPixel;
  // An infinite yaw would never leave the loops below, and NaN would pass through both.
  if (!std::isfinite(camera->yaw)) camera->yaw = 0.0f;
  while (camera->yaw < -180.0f) camera->yaw += 360.0f;
  while (camera->yaw > 180.0f) camera->yaw -= 360.0f;
  PlaceEye(camera);
}

bool PanCamera(Camera* camera, int32_t lx, int32_t ly, int32_t cx, int32_t cy, ClientSize client,
               Float4* focusPoint) {
  Float4 a{}, b{};
  if (!GroundPoint(camera, static_cast<float>(lx), static_cast<float>(ly), client.width,
                   client.height, &a) ||
      !GroundPoint(camera, static_cast<float>(cx), static_cast<float>(cy), client.width,
                   client.height, &b)) {
    return false;
  }
  // Old minus new: a point grabbed at x = 10 with the cursor now over 12 gives -2, which brings 10
  // back under the cursor.
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  camera->eye[0] += dx;
  camera->eye[1] += dy;
  camera->target[0] += dx;
  camera->target[1] += dy;
  focusPoint->x = camera->target[0];
  focusPoint->y = camera->target[1];
  return true;
}

void FollowGround(Camera* camera, Float4* focusPoint, const FieldModelLists* lists) {
  Float4 ground{focusPoint->x, focusPoint->y, 0.0f, 0.0f};
  // Without ground the focus point keeps its last height.
  if (FieldHeight(lists, &ground)) focusPoint->z = ground.z;
  camera->target[2] = focusPoint->z;
}
