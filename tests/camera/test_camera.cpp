#include <gtest/gtest.h>

#include <cmath>

#include "render/camera/Camera.h"
#include "render/math/Matrix.h"

namespace {

constexpr int32_t kClientWidth = 1280;
constexpr int32_t kClientHeight = 720;

Camera FieldCamera() {
  Camera camera;
  InitializeCamera(&camera);
  CreateFieldCamera(&camera);
  return camera;
}

Camera LookingCamera(Float4 eye, Float4 target) {
  Camera camera;
  InitializeCamera(&camera);
  camera.eye[0] = eye.x;
  camera.eye[1] = eye.y;
  camera.eye[2] = eye.z;
  camera.target[0] = target.x;
  camera.target[1] = target.y;
  camera.target[2] = target.z;
  return camera;
}

void ExpectNear4(const Float4& actual, const Float4& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
  EXPECT_NEAR(actual.w, expected.w, tolerance);
}

void ExpectSameMatrix(const Matrix4& a, const Matrix4& b) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.m[i], b.m[i]) << "element " << i;
}

// Client pixel of a world point, unrounded: p x view x projection x viewport, divided by w.
Float4 PixelOf(Camera* camera, Float4 p, float width, float height) {
  Float4 q = TransformPoint(p, ViewMatrix(camera));
  q = TransformPoint(q, ProjectionMatrix(camera));
  q = TransformPoint(q, ViewportMatrix(width, height));
  return {q.x / q.w, q.y / q.w, q.z / q.w, 1};
}

TEST(Camera, FieldCameraSitsEightyOneUnitsAwayOnTheMinusYSide) {
  const Camera camera = FieldCamera();
  EXPECT_NEAR(camera.eye[0], 0.0f, 1e-4f);
  EXPECT_NEAR(camera.eye[1], -27.70f, 0.01f);
  EXPECT_NEAR(camera.eye[2], 76.12f, 0.01f);
  EXPECT_NEAR(std::hypot(camera.eye[1], camera.eye[2]), 81.0f, 1e-3f);
}

TEST(Camera, PlaceEyeKeepsDistanceAndTakesDirectionFromAngles) {
  Camera camera = LookingCamera({5, 5, 5, 1}, {1, 2, 0, 1});  // 50^0.5 away
  camera.pitch = 90;
  camera.yaw = 180;
  PlaceEye(&camera);
  EXPECT_NEAR(camera.eye[0], 1.0f - std::sqrt(50.0f), 1e-3f);
  EXPECT_NEAR(camera.eye[1], 2.0f, 1e-3f);
  EXPECT_NEAR(camera.eye[2], 0.0f, 1e-3f);

  Camera onTarget = LookingCamera({1, 2, 3, 1}, {1, 2, 3, 1});
  PlaceEye(&onTarget);
  EXPECT_EQ(onTarget.eye[0], 1.0f);
  EXPECT_EQ(onTarget.eye[1], 2.0f);
  EXPECT_EQ(onTarget.eye[2], 3.0f);
}

// In view space the target lies on +z at its distance, world up is +y and the right-hand side
// of the looking direction is +x (the mirror turns the right-handed world into the left-handed
// view).
TEST(Camera, ViewPutsTargetAheadUpUpAndRightRight) {
  struct Case {
    Float4 eye, target, point, expected;
  };
  const Case cases[] = {
      {{0, -10, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 10, 1}},
      {{0, -10, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 10, 1}},
      {{0, -10, 0, 1}, {0, 0, 0, 1}, {0, 0, 5, 1}, {0, 5, 10, 1}},
      {{0, -10, 0, 1}, {0, 0, 0, 1}, {0, -10, 0, 1}, {0, 0, 0, 1}},
      {{10, 0, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 10, 1}},
      {{0, 0, 10, 1}, {10, 0, 0, 1}, {10, 0, 0, 1}, {0, 0, std::sqrt(200.0f), 1}},
      {{0, 0, 10, 1}, {10, 0, 0, 1}, {0, -1, 10, 1}, {1, 0, 0, 1}},
      {{0, 0, 10, 1}, {10, 0, 0, 1}, {1, 0, 11, 1}, {0, std::sqrt(2.0f), 0, 1}},
      // Nearly straight down, as at the orbit's lowest pitch of 0.00001 degrees: the side
      // still follows the yaw.
      {{0, -1.4e-5f, 81, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 81, 1}},
      {{0, -1.4e-5f, 81, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, {0, 1, 81, 1}},
      {{1.4e-5f, 0, 81, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 81, 1}},
      {{1.4e-5f, 0, 81, 1}, {0, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 81, 1}},
  };
  for (const Case& c : cases) {
    Camera camera = LookingCamera(c.eye, c.target);
    SCOPED_TRACE(testing::Message() << "eye (" << c.eye.x << ", " << c.eye.y << ", " << c.eye.z
                                    << ") point (" << c.point.x << ", " << c.point.y << ", "
                                    << c.point.z << ")");
    ExpectNear4(TransformPoint(c.point, ViewMatrix(&camera)), c.expected, 1e-4f);
  }
}

TEST(Camera, RenderViewRaisesTheTargetByTheLookHeightOffset) {
  Camera camera = LookingCamera({0, -10, 0, 1}, {0, 0, 0, 1});
  camera.lookHeightOffset = 10;
  // Looking 45 degrees up, the raised target lies ahead at sqrt(200).
  ExpectNear4(TransformPoint({0, 0, 10, 1}, RenderViewMatrix(&camera)),
              {0, 0, std::sqrt(200.0f), 1}, 1e-4f);
  ExpectNear4(TransformPoint({0, 0, 0, 1}, ViewMatrix(&camera)), {0, 0, 10, 1}, 1e-4f);
}

TEST(Camera, ProjectionMapsNearFarAndFieldEdges) {
  struct Case {
    float fieldOfView, aspect;
    Float4 viewPoint;
    Float4 expectedNdc;
  };
  const float t225 = std::tan(22.5f * 3.14159f / 180.0f);
  const Case cases[] = {
      {45, 16.0f / 9.0f, {0, 0, 0.1f, 1}, {0, 0, 0, 1}},
      {45, 16.0f / 9.0f, {0, 0, 10000, 1}, {0, 0, 1, 1}},
      {45, 16.0f / 9.0f, {0, 5 * t225, 5, 1}, {0, 1, 0, 0}},
      {45, 16.0f / 9.0f, {-5 * t225 * 16 / 9, 0, 5, 1}, {-1, 0, 0, 0}},
      {90, 2.0f, {2, 1, 1, 1}, {1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    Matrix4 projection;
    ASSERT_TRUE(PerspectiveProjection(c.fieldOfView, c.aspect, &projection));
    const Float4 clip = TransformPoint(c.viewPoint, projection);
    EXPECT_NEAR(clip.w, c.viewPoint.z, 1e-4f);  // w is the view depth
    EXPECT_NEAR(clip.x / clip.w, c.expectedNdc.x, 1e-4f);
    EXPECT_NEAR(clip.y / clip.w, c.expectedNdc.y, 1e-4f);
    if (c.expectedNdc.w != 0) {
      EXPECT_NEAR(clip.z / clip.w, c.expectedNdc.z, 1e-5f);
    }
  }
}

TEST(Camera, ViewportMapsClipCornersToPixelsWithYDown) {
  const Matrix4 viewport = ViewportMatrix(1920, 1080);
  ExpectNear4(TransformPoint({-1, 1, 0.5f, 1}, viewport), {0, 0, 0.5f, 1}, 0);
  ExpectNear4(TransformPoint({1, -1, 0, 1}, viewport), {1920, 1080, 0, 1}, 0);
  ExpectNear4(TransformPoint({0, 0, 0, 1}, viewport), {960, 540, 0, 1}, 0);
}

TEST(Camera, GroundPointOfTheCentreIsTheTarget) {
  Camera camera = FieldCamera();
  Float4 point{};
  ASSERT_TRUE(GroundPoint(&camera, kClientWidth / 2.0f, kClientHeight / 2.0f, kClientWidth,
                          kClientHeight, &point));
  ExpectNear4(point, {0, 0, 0, 1}, 1e-3f);
}

TEST(Camera, GroundPointUndoesTheProjectionOfGroundPoints) {
  Camera camera = FieldCamera();
  camera.target[0] = 12;
  camera.target[1] = -7;
  camera.yaw = -60;
  camera.aspectRatio = static_cast<float>(kClientWidth) / kClientHeight;
  PlaceEye(&camera);
  const Float4 grounds[] = {{12, -7, 0, 1}, {20, 0, 0, 1}, {0, -20, 0, 1}, {-5, 15, 0, 1}};
  for (const Float4& g : grounds) {
    const Float4 pixel = PixelOf(&camera, g, kClientWidth, kClientHeight);
    Float4 point{};
    ASSERT_TRUE(GroundPoint(&camera, pixel.x, pixel.y, kClientWidth, kClientHeight, &point));
    ExpectNear4(point, g, 0.02f);

    // Unproject at the pixel's own depth gives the point itself.
    ExpectNear4(Unproject(&camera, pixel.x, pixel.y, pixel.z, kClientWidth, kClientHeight), g,
                0.02f);
  }
}

TEST(Camera, ProjectToOverlayOfTheTargetIsTheOverlayCentre) {
  Camera camera = FieldCamera();
  const OverlayPoint centre = ProjectToOverlay(&camera, camera.target, 1920, 1080);
  EXPECT_NEAR(centre.x, 960, 1);
  EXPECT_NEAR(centre.y, 540, 1);

  // Up on the screen is up in the world; the overlay's y grows downwards.
  const float above[3] = {0, 0, 10};
  const OverlayPoint high = ProjectToOverlay(&camera, above, 1920, 1080);
  EXPECT_LT(high.y, centre.y);
  EXPECT_NEAR(high.x, 960, 1);
}

TEST(Camera, ProjectToOverlayHoldsPointsThatDoNotProjectAtTheLimit) {
  Camera camera = FieldCamera();
  // The eye itself lies on the eye's plane (w = 0).
  const OverlayPoint atEye = ProjectToOverlay(&camera, camera.eye, 1920, 1080);
  EXPECT_EQ(std::abs(atEye.x), kOverlayCoordinateLimit);
  EXPECT_EQ(std::abs(atEye.y), kOverlayCoordinateLimit);
  const float nan = std::nanf("");
  const float notFinite[3] = {nan, 0, 0};
  const OverlayPoint bad = ProjectToOverlay(&camera, notFinite, 1920, 1080);
  EXPECT_EQ(std::abs(bad.x), kOverlayCoordinateLimit);
  const float huge[3] = {1e30f, 0, 0};
  const OverlayPoint far = ProjectToOverlay(&camera, huge, 1920, 1080);
  EXPECT_EQ(std::abs(far.x), kOverlayCoordinateLimit);
}

TEST(Camera, DegenerateViewKeepsTheLastValidOne) {
  Camera camera = FieldCamera();
  const Matrix4 valid = ViewMatrix(&camera);

  // The eye on the target (a very small zoom).
  for (int i = 0; i < 3; ++i) camera.eye[i] = camera.target[i];
  ExpectSameMatrix(ViewMatrix(&camera), valid);
  Float4 point{};
  EXPECT_TRUE(GroundPoint(&camera, kClientWidth / 2.0f, kClientHeight / 2.0f, kClientWidth,
                          kClientHeight, &point));
  EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));

  // Straight above the target: no side axis.
  camera.eye[2] = 50;
  ExpectSameMatrix(ViewMatrix(&camera), valid);
  // Not finite.
  camera.eye[0] = std::nanf("");
  ExpectSameMatrix(ViewMatrix(&camera), valid);

  // Before any valid view the fallback looks along +y from the origin.
  Camera fresh;
  InitializeCamera(&fresh);
  ExpectNear4(TransformPoint({1, 5, 2, 1}, ViewMatrix(&fresh)), {1, 2, 5, 1}, 1e-6f);
}

TEST(Camera, DegenerateProjectionKeepsTheLastValidOne) {
  Camera camera = FieldCamera();
  camera.aspectRatio = 2.0f;
  const Matrix4 valid = ProjectionMatrix(&camera);
  for (float aspect : {0.0f, std::nanf(""), INFINITY}) {
    camera.aspectRatio = aspect;
    ExpectSameMatrix(ProjectionMatrix(&camera), valid);
  }
  camera.aspectRatio = 2.0f;
  // A field of view of 0 or not a number gives no projection: the last valid one stays.
  for (float fieldOfView : {0.0f, std::nanf("")}) {
    camera.fieldOfView = fieldOfView;
    SCOPED_TRACE(fieldOfView);
    ExpectSameMatrix(ProjectionMatrix(&camera), valid);
  }
  // A half or a whole turn (in the tool's 3.14159 radians) is only nearly degenerate: whatever it
  // gives stays finite.
  for (float fieldOfView : {180.0f, 360.0f}) {
    camera.fieldOfView = fieldOfView;
    SCOPED_TRACE(fieldOfView);
    for (float v : ProjectionMatrix(&camera).m) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(Camera, ZeroClientSizeUsesTheLastValidSize) {
  Camera camera = FieldCamera();
  const Float4 sized = Unproject(&camera, 100, 200, 0.5f, kClientWidth, kClientHeight);
  ExpectNear4(Unproject(&camera, 100, 200, 0.5f, 0, 0), sized, 0);
  ExpectNear4(Unproject(&camera, 100, 200, 0.5f, kClientWidth, -4), sized, 0);
  Float4 point{};
  EXPECT_TRUE(GroundPoint(&camera, 100, 200, 0, kClientHeight, &point));
}

TEST(Camera, GroundPointParallelToTheGroundFindsNothing) {
  // Looking horizontally from 5 units up: every ray through the middle row stays at z = 5.
  Camera camera = LookingCamera({0, -10, 5, 1}, {0, 0, 5, 1});
  Float4 point{7, 8, 9, 1};
  EXPECT_FALSE(GroundPoint(&camera, kClientWidth / 2.0f, kClientHeight / 2.0f, kClientWidth,
                           kClientHeight, &point));
  ExpectNear4(point, {7, 8, 9, 1}, 0);
  // A quarter of the height lower the ray runs down at half the field's tangent and meets the
  // ground ahead of the eye.
  ASSERT_TRUE(GroundPoint(&camera, kClientWidth / 2.0f, kClientHeight * 0.75f, kClientWidth,
                          kClientHeight, &point));
  const float halfTangent = 0.5f * std::tan(22.5f * 3.14159f / 180.0f);
  ExpectNear4(point, {0, -10 + 5 / halfTangent, 0, 1}, 1e-3f);
}

}  // namespace
