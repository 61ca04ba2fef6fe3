// The device's per-frame constants must carry the same view and projection the camera uses for
// picking and for the overlay, or the cursor model and the guides drift from the picture.
#include <gtest/gtest.h>

#include <cstring>

#include "render/camera/Camera.h"
#include "render/CommonDevice.h"
#include "render/math/Matrix.h"

namespace {

// Sets up a camera for each case, derives the frame constants from it, and compares every matrix
// checked there with what the camera functions give for that same camera. The constants hold
// matrices transposed, so the expected side is transposed first. The comparison is exact, so both
// paths must arrive at equal floats, not merely close ones. The camera must be fully set and its
// eye placed before its values are taken.
void ExpectWrittenTransposed(const float written[16], const Matrix4& expected, const char* what) {
  const Matrix4 transposed = Transpose(expected);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(written[i], transposed.m[i]) << what << " element " << i;
}

// A failed LookToView is recorded as a test failure, yet the matrix is still returned and
// compared.
Matrix4 LookTo(const float eye[3], const float target[3]) {
  Matrix4 view = kIdentityMatrix4;
  EXPECT_TRUE(LookToView(eye, target, &view));
  return view;
}

TEST(CameraFrameConstants, CarryTheCameraMatrices) {
  struct Case {
    const char* name;
    float pitch, yaw, zoom, aspect, lookHeightOffset;
    float target[3];
  };
  const Case cases[] = {
      {"field camera", 20, -90, 3, 16.0f / 9.0f, 0, {0, 0, 0}},
      {"raised look point, narrow pane", 55, 37, 2.5f, 0.75f, 2.5f, {120, -40, 3}},
      {"lowest pitch of the orbit", 0.00001f, 120, 3, 1.5f, 0, {1, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Camera camera;
    InitializeCamera(&camera);
    CreateFieldCamera(&camera);
    std::memcpy(camera.target, c.target, sizeof(camera.target));
    camera.eye[0] = c.target[0];
    camera.eye[1] = c.target[1];
    // The eye starts straight above the target at the fourth power of the zoom: zoom 3 gives 81,
    // zoom 2.5 gives 39.0625.
    camera.eye[2] = c.target[2] + c.zoom * c.zoom * c.zoom * c.zoom;
    camera.pitch = c.pitch;
    camera.yaw = c.yaw;
    camera.aspectRatio = c.aspect;
    camera.lookHeightOffset = c.lookHeightOffset;
    PlaceEye(&camera);

    FrameConstants constants{};
    const FrameCameraValues values = FrameCameraValuesOf(camera);
    BuildFrameConstants(values, &constants);
    BuildShadowView(values, &constants);
    const Matrix4 projection = ProjectionMatrix(&camera);
    ExpectWrittenTransposed(constants.view, RenderViewMatrix(&camera), "view");
    ExpectWrittenTransposed(constants.projection, projection, "projection");
    // Shadow and sun share the camera's own projection; their views differ, each built from its
    // own eye and target.
    ExpectWrittenTransposed(constants.shadowProjection, projection, "shadow projection");
    ExpectWrittenTransposed(constants.sunProjection, projection, "sun projection");
    ExpectWrittenTransposed(constants.sunView, LookTo(camera.sunEye, camera.sunTarget), "sun");
    ExpectWrittenTransposed(constants.shadowView, LookTo(camera.shadowEye, camera.shadowTarget),
                            "shadow");
  }
}

}  // namespace
