// Zoom, orbit and pan of the field view camera, and the frame-rate measure.
#include <gtest/gtest.h>

#include <cmath>

#include "fieldview/control/CameraControl.h"
#include "fieldview/control/FrameRate.h"

namespace {

Camera FieldCamera() {
  Camera camera;
  InitializeCamera(&camera);
  CreateFieldCamera(&camera);
  return camera;
}

float Distance(const Camera& c) {
  return std::sqrt((c.eye[0] - c.target[0]) * (c.eye[0] - c.target[0]) +
                   (c.eye[1] - c.target[1]) * (c.eye[1] - c.target[1]) +
                   (c.eye[2] - c.target[2]) * (c.eye[2] - c.target[2]));
}

TEST(CameraControl, WheelNotchTowardsTheUserZoomsOut) {
  Camera camera = FieldCamera();
  ZoomCamera(&camera, -120);
  EXPECT_FLOAT_EQ(camera.zoom, 3.12f);
  EXPECT_NEAR(Distance(camera), 94.7585f, 1e-3f);  // 3.12^4
  // The direction is kept: still in the plane x = 0, at pitch 20.
  EXPECT_NEAR(camera.eye[0], 0.0f, 1e-4f);
  EXPECT_NEAR(std::atan2(-camera.eye[1], camera.eye[2]), 20.0f / 180.0f * 3.14159265f, 1e-4f);
}

TEST(CameraControl, ZoomClampsBeforeAndAfterPlacingTheEye) {
  Camera camera = FieldCamera();
  ZoomCamera(&camera, 120 * 100);  // far past zero
  EXPECT_FLOAT_EQ(camera.zoom, 0.001f);
  // The eye was placed at 0.0001^4 while the zoom was clamped to 0.0001.
  EXPECT_LT(Distance(camera), 1e-6f);
}

TEST(CameraControl, OrbitClampsPitchAndWrapsYaw) {
  struct Case {
    float pitch, yaw;
    int dx, dy;
    float expectPitch, expectYaw;
  };
  const Case cases[] = {
      {20, -90, 0, 200, 0.00001f, -90},   // 40 degrees down from 20
      {20, -90, 0, -500, 90, -90},        // 100 degrees up from 20
      {20, 179, -10, 0, 20, -179},        // 181 wraps
      {20, -179, 10, 0, 20, 179},         // -181 wraps
      {45, 0, 5, -5, 46, -1},
  };
  for (const Case& c : cases) {
    Camera camera = FieldCamera();
    camera.pitch = c.pitch;
    camera.yaw = c.yaw;
    OrbitCamera(&camera, 100, 100, 100 + c.dx, 100 + c.dy);
    EXPECT_FLOAT_EQ(camera.pitch, c.expectPitch);
    EXPECT_NEAR(camera.yaw, c.expectYaw, 1e-4f);
    EXPECT_NEAR(Distance(camera), 81.0f, 1e-3f);
  }
}

TEST(CameraControl, PanKeepsTheEyeToTargetVectorAndMovesTheFocus) {
  Camera camera = FieldCamera();
  const float before[3] = {camera.eye[0] - camera.target[0], camera.eye[1] - camera.target[1],
                           camera.eye[2] - camera.target[2]};
  Float4 focus{0, 0, 7, 0};
  const ClientSize client{800, 600};
  Float4 grabbed{};
  ASSERT_TRUE(GroundPoint(&camera, 300, 200, client.width, client.height, &grabbed));
  ASSERT_TRUE(PanCamera(&camera, 300, 200, 500, 400, client, &focus));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(camera.eye[i] - camera.target[i], before[i], 1e-3f);
  }
  EXPECT_FLOAT_EQ(focus.x, camera.target[0]);
  EXPECT_FLOAT_EQ(focus.y, camera.target[1]);
  EXPECT_EQ(focus.z, 7.0f);
  // The ground point first under (300, 200) is now under (500, 400).
  Float4 now{};
  ASSERT_TRUE(GroundPoint(&camera, 500, 400, client.width, client.height, &now));
  EXPECT_NEAR(now.x, grabbed.x, 1e-2f);
  EXPECT_NEAR(now.y, grabbed.y, 1e-2f);
}

TEST(FrameRate, FigureAfterMoreThanOneSecondAndAcrossTheMinute) {
  FrameRateMeter meter;
  double fps = -1;
  EXPECT_FALSE(MeasureFrame(&meter, 59000, &fps));  // starts the clock
  // Frames every 100 ms across the minute's turn: 59100, ..., 59900, 0, 100, ...
  int64_t stamp = 59000;
  int reported = 0;
  for (int i = 1; i <= 11; ++i) {
    stamp = (stamp + 100) % 60000;
    if (MeasureFrame(&meter, stamp, &fps)) ++reported;
    if (i < 11) {
      EXPECT_EQ(reported, 0) << i;  // 1000 ms are not more than 1000
    }
  }
  EXPECT_EQ(reported, 1);
  EXPECT_NEAR(fps, 11 * 1000.0 / 1100.0, 1e-4);
  EXPECT_EQ(meter.accumulated, 0);
  EXPECT_EQ(meter.frames, 0);
}

}  // namespace
