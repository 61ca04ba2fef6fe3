// Camera: the camera record of one 3D view (the field view and the model preview each own one).
// It holds the viewport size and the projection, an orbit camera (target, eye, zoom and angles)
// and the two light view points the render device turns into its per-frame matrices, and it
// gives the view, projection and viewport transforms and the two screen-space operations the
// editing modes use: the ground point under a pixel and the overlay pixel of a world point.
//
// World space has z up; the ground is z = 0. Matrices are the Matrix4 of render/math (row by
// row, row vectors: p' = p x M). Angles are degrees, turned into radians as
// degrees / 360 x 2 x 3.14159.
//
// Degenerate cameras never stop the tool: when the eye sits on the target (or straight above
// or below it), when the aspect ratio or field of view make the projection meaningless, or when
// a client size is zero, the camera keeps using the last valid matrix of that kind (it starts
// with those of a camera looking along +y from the origin, 16:9, 45 degrees, 1920 x 1080).
// The functions that build matrices remember each valid one in the record, so they take it by
// pointer; like the rest of the record, that state belongs to one thread at a time.
//
// Cost: a few 4 x 4 products per call; Unproject adds three inverses. Nothing allocates.
#pragma once

#include <cstdint>

#include "render/math/Matrix.h"

inline constexpr float kCameraNearPlane = 0.1f;
inline constexpr float kCameraFarPlane = 10000.0f;

struct Camera {
  int32_t viewportWidth;    // width used by the per-frame constants, 1920
  int32_t viewportHeight;   // 1080
  float aspectRatio;        // projection aspect; the main window sets the pane's width / height
  float fieldOfView;        // vertical field of view in degrees, 45
  float zoom;               // orbit distance = zoom to the fourth power, 1
  float lookHeightOffset;   // added to the target's z for the rendering view only, 0
  float pitch;              // degrees between +z and the line from target to eye, 30
  float yaw;                // degrees of that line's ground projection from +x towards +y, 0
  float sunEye[3];          // (10000, 10000, 5000)
  float lightIntensity;     // fourth value of the light constant, 1
  float sunTarget[3];       // (0, 0, 0)
  float shadowEye[3];       // (100, 100, 100); follows the walking character
  float shadowTarget[3];    // (0, 0, 0)
  float target[3];          // orbit centre, the point looked at
  float eye[3];             // camera position
  float farPlane;           // far clip distance, kCameraFarPlane unless a view frames something farther

  // The last valid matrices, used while the record is degenerate.
  Matrix4 lastView;
  Matrix4 lastProjection;
  int32_t lastClientWidth;   // last non-zero client size given to Unproject / GroundPoint
  int32_t lastClientHeight;
};

// One million pixels: far off the overlay, and small enough that a guide line drawn a thousand
// times longer than the distance between two projected points still fits in int32.
inline constexpr int32_t kOverlayCoordinateLimit = 1000000;

// An overlay pixel, truncated toward zero.
struct OverlayPoint {
  int32_t x, y;
};

// Sets every member to the device defaults (viewport 1920 x 1080, aspect 16:9, 45 degrees,
// zoom 1, pitch 30, yaw 0, the light points, eye and target at the origin) and the fallback
// matrices.
void InitializeCamera(Camera* camera);

// The field view's set-up: target (0, 0, 0), zoom 3, pitch 20, yaw -90, light intensity 0.8,
// the eye 3^4 = 81 units away placed by the angles, about (0, -27.70, 76.12).
void CreateFieldCamera(Camera* camera);

// Puts the eye on the line from the target given by pitch and yaw, at the eye's current
// distance from the target. An eye on the target stays on it.
void PlaceEye(Camera* camera);

// Degrees to radians with the tool's value of pi: degrees / 360 x 2 x 3.14159.
float CameraRadians(float degrees);

// The left-handed look-to view from `eye` towards `lookAt` with up (0, 0, 1), followed by the
// mirror diag(-1, 1, 1, 1) that negates view-space x. False, with *view unchanged, when the
// eye is on the point looked at, looks exactly straight up or down, or a value is not finite.
bool LookToView(const float eye[3], const float lookAt[3], Matrix4* view);

// The left-handed perspective: vertical angle `fieldOfViewDegrees`, aspect `aspectRatio`, near
// 0.1, far 10000. A larger `farPlane` moves the far plane there and the near plane with it (near
// = far / 100000, the default depth precision); a far plane that is not finite or not above
// 10000 gives the default. False, with *projection unchanged, when the result would not be
// finite or invertible (zero or non-finite aspect, an angle that is 0 or a whole turn).
bool PerspectiveProjection(float fieldOfViewDegrees, float aspectRatio, Matrix4* projection,
                           float farPlane = kCameraFarPlane);

// A far plane that takes in everything within `eyeDistance` of the point looked at, for a camera
// that far from it: twice the distance, never below kCameraFarPlane.
float FarPlaneForDistance(double eyeDistance);

// The pixel mapping of a w x h target: clip x, y in -1..1 to pixels with y downwards.
Matrix4 ViewportMatrix(float width, float height);

// The camera's view (eye towards target, no height offset); remembers it when valid, else
// returns the last valid one.
Matrix4 ViewMatrix(Camera* camera);
// The rendering view of the frame constants: the target raised by lookHeightOffset.
Matrix4 RenderViewMatrix(Camera* camera);
// The camera's projection; remembers it when valid, else returns the last valid one.
Matrix4 ProjectionMatrix(Camera* camera);

// The world point under client pixel (x, y) at clip depth z for a client of the given size:
// (x, y, z, 1) x inverse(viewport) x inverse(projection) x inverse(view), divided by its w.
// A zero or negative client size uses the last valid one (1920 x 1080 before any).
Float4 Unproject(Camera* camera, float x, float y, float z, int32_t clientWidth,
                 int32_t clientHeight);

// The point where the ray through client pixel (x, y) meets the ground z = 0. False, with
// *point unchanged, when the ray runs parallel to the ground (no finite meeting point).
bool GroundPoint(Camera* camera, float x, float y, int32_t clientWidth, int32_t clientHeight,
                 Float4* point);

// The overlay pixel of world point p for a render target of the given size (the overlay is
// 1920 x 1080): p x view x projection x viewport, divided by its w, truncated toward zero.
// A point that does not project (on the eye's plane, or not finite) and coordinates beyond
// +-kOverlayCoordinateLimit are held at that limit, so they land far off the overlay.
OverlayPoint ProjectToOverlay(Camera* camera, const float p[3], int32_t renderWidth,
                              int32_t renderHeight);
