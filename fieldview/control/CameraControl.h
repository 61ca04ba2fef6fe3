// Camera control of the field view: the wheel zooms (orbit distance zoom^4), a right-button
// drag orbits (pitch and yaw), a left-button drag pans by ground points so that the point
// under the cursor stays under it, and every frame the camera's target follows the ground
// under the focus point.
//
// Guards: pitch stays within 0.00001 to 90 degrees, yaw within -180 to 180, zoom at or above
// 0.0001 while the eye is placed and 0.001 afterwards. A pan whose ground points do not exist
// (a ray parallel to the ground) moves nothing.
#pragma once

#include <cstdint>

#include "render/camera/Camera.h"

struct FieldModelLists;

inline constexpr float kZoomPerWheelUnit = 0.001f;  // 0.12 per 120-unit notch
inline constexpr float kZoomFloorWhilePlacing = 0.0001f;
inline constexpr float kZoomFloor = 0.001f;
inline constexpr float kOrbitDegreesPerPixel = 0.2f;
inline constexpr float kPitchMin = 0.00001f;
inline constexpr float kPitchMax = 90.0f;

struct ClientSize {
  int32_t width, height;
};

// One wheel turn of `delta` (120 a notch, positive away from the user).
void ZoomCamera(Camera* camera, int32_t delta);

// The orbit for a cursor move from (lx, ly) to (cx, cy).
void OrbitCamera(Camera* camera, int32_t lx, int32_t ly, int32_t cx, int32_t cy);

// The pan for a cursor move from (lx, ly) to (cx, cy): eye and target move by the difference of
// the two ground points (x and y only), and the focus point's x and y become the target's.
// False when either ground point does not exist (nothing moves).
bool PanCamera(Camera* camera, int32_t lx, int32_t ly, int32_t cx, int32_t cy, ClientSize client,
               Float4* focusPoint);

// The per-frame ground following: focusPoint.z becomes the field height under it when there
// is ground, and the target's z becomes focusPoint.z. The caller holds lists->mutex.
void FollowGround(Camera* camera, Float4* focusPoint, const FieldModelLists* lists);
