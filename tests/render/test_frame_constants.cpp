// The 928 bytes of the frame constants for a known camera, built from explicit matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/camera/Camera.h"
#include "render/CommonDevice.h"

namespace {

// Fields not assigned here stay zero from the value initialization. That puts the camera, sun and
// shadow targets at the origin, which the distance checks below rely on.
FrameCameraValues KnownCamera() {
  FrameCameraValues camera{};
  camera.viewportWidth = 1920;
  camera.viewportHeight = 1080;
  // Deliberately unequal to 1920/1080: the expected projection has the same x and y scale, so it
  // holds only if the aspect comes from this field and not from the viewport.
  camera.aspectRatio = 1.0f;
  camera.fieldOfView = 90.0f;
  camera.lookHeightOffset = 0.0f;
  camera.lightIntensity = 0.7f;
  camera.eye[1] = -10.0f;  // looking along +y at the origin
  const float sun[3] = {-10000, 10000, 10000};
  const float shadow[3] = {-100, 30, 60};
  for (int i = 0; i < 3; ++i) {
    camera.sunEye[i] = sun[i];
    camera.shadowEye[i] = shadow[i];
  }
  return camera;
}

// The floats of the buffer at byte `offset`, 16 of them.
void ExpectMatrixAt(const float* buffer, int offset, const float expected[16], const char* what) {
  // `offset` is in bytes and must be a multiple of 4; byte 64, for example, starts at float 16.
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(buffer[offset / 4 + i], expected[i], 1e-5f) << what << " element " << i;
}

}  // namespace

TEST(FrameConstants, KnownCameraGivesTheExpectedBytes) {
  FrameConstants constants;
  // A float left at this fill reads as about 3.4e38, so a skipped field fails even the checks that
  // expect zero.
  std::memset(&constants, 0x7F, sizeof(constants));  // every byte must be written
  const FrameCameraValues camera = KnownCamera();
  BuildFrameConstants(camera, &constants);
  // Both builders must run before the checks, which cover the buffer as the two leave it together.
  BuildShadowView(camera, &constants);
  const float* f = reinterpret_cast<const float*>(&constants);

  // View from (0, -10, 0) towards +y, z up, x mirrored; rows (1,0,0,0) (0,0,1,0) (0,1,0,0)
  // (0,0,10,1), stored transposed.
  const float view[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 10, 0, 0, 0, 1};
  ExpectMatrixAt(f, 0, view, "view");
  const float angle = 90.0f / 360.0f * 2.0f * 3.14159f;
  const float h = std::cos(angle / 2) / std::sin(angle / 2);
  // Near plane 0.1 and far plane 10000 map to depths 0 and 1: at z = 0.1, r * 0.1 - r * 0.1 = 0;
  // at z = 10000, r * 9999.9 = 10000, which divided by w = z gives 1.
  const float r = 10000.0f / (10000.0f - 0.1f);
  const float projection[16] = {h, 0, 0, 0, 0, h, 0, 0, 0, 0, r, -r * 0.1f, 0, 0, 1, 0};
  ExpectMatrixAt(f, 64, projection, "projection");
  ExpectMatrixAt(f, 192, projection, "shadow projection");
  ExpectMatrixAt(f, 320, projection, "sun projection");
  // A check of the two light views through a point: the target of each maps onto the view's
  // forward axis at its distance.
  auto transformRow = [&](int offset, const float p[3], float out[4]) {
    // The matrices are stored transposed, so output c is the dot product of the point with stored
    // row c, whose fourth element is the translation. With the camera view at offset 0, the origin
    // would give (0, 0, 10, 1).
    for (int c = 0; c < 4; ++c)
      out[c] = p[0] * f[offset / 4 + c * 4 + 0] + p[1] * f[offset / 4 + c * 4 + 1] +
               p[2] * f[offset / 4 + c * 4 + 2] + f[offset / 4 + c * 4 + 3];
  };
  const float origin[3] = {0, 0, 0};
  float sunSpace[4], shadowSpace[4];
  transformRow(256, origin, sunSpace);
  transformRow(128, origin, shadowSpace);
  EXPECT_NEAR(sunSpace[0], 0.0f, 1e-2f);
  EXPECT_NEAR(sunSpace[1], 0.0f, 1e-2f);
  // The sun is about 17320.5 from its target and the shadow eye about 120.4, hence the wider
  // tolerance for the sun.
  EXPECT_NEAR(sunSpace[2], std::sqrt(3.0f) * 10000.0f, 1.0f);
  EXPECT_NEAR(shadowSpace[2], std::sqrt(100.0f * 100 + 30 * 30 + 60 * 60), 1e-3f);

  const float light[4] = {1, 1, 1, 0.7f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(f[384 / 4 + i], light[i]);
  // These 60 floats, and the 64 from byte 656, must be written as exact zeros.
  for (int offset = 400; offset < 640; offset += 4) EXPECT_EQ(f[offset / 4], 0.0f) << offset;
  const float sunEye[4] = {-10000, 10000, 10000, 0};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(f[640 / 4 + i], sunEye[i]);
  for (int offset = 656; offset < 912; offset += 4) EXPECT_EQ(f[offset / 4], 0.0f) << offset;
  EXPECT_FLOAT_EQ(f[912 / 4], 1920.0f);
  EXPECT_FLOAT_EQ(f[916 / 4], 1080.0f);
  EXPECT_EQ(f[920 / 4], 0.0f);
  EXPECT_EQ(f[924 / 4], 0.0f);
}

TEST(FrameConstants, LookHeightOffsetRaisesOnlyTheCameraTarget) {
  FrameCameraValues camera = KnownCamera();
  FrameConstants flat{}, raised{};
  BuildFrameConstants(camera, &flat);
  camera.lookHeightOffset = 5.0f;
  BuildFrameConstants(camera, &raised);
  // 64 bytes are one whole 4x4 matrix.
  EXPECT_NE(std::memcmp(flat.view, raised.view, 64), 0);
  EXPECT_EQ(std::memcmp(flat.sunView, raised.sunView, 64), 0);
}

TEST(FrameConstants, DegenerateCameraKeepsThePreviousMatrices) {
  FrameCameraValues camera = KnownCamera();
  FrameConstants constants{};
  BuildFrameConstants(camera, &constants);
  FrameConstants before = constants;
  // Only y was nonzero, so the eye is now (0, 0, 0). The look height offset must stay 0 here, or
  // the target would no longer coincide with the eye.
  camera.eye[1] = 0.0f;        // eye on the target
  camera.aspectRatio = 0.0f;   // no projection
  BuildFrameConstants(camera, &constants);
  EXPECT_EQ(std::memcmp(before.view, constants.view, 64), 0);
  EXPECT_EQ(std::memcmp(before.projection, constants.projection, 64), 0);
  // The byte comparison would also pass if both copies held the same NaN, so finiteness is checked
  // separately.
  for (float v : constants.view) EXPECT_TRUE(std::isfinite(v));
}

TEST(FrameConstants, CameraRecordGivesTheSameBytesAsItsValues) {
  Camera camera;
  InitializeCamera(&camera);
  CreateFieldCamera(&camera);
  FrameCameraValues values{};
  values.viewportWidth = camera.viewportWidth;
  values.viewportHeight = camera.viewportHeight;
  values.aspectRatio = camera.aspectRatio;
  values.fieldOfView = camera.fieldOfView;
  values.lookHeightOffset = camera.lookHeightOffset;
  values.lightIntensity = camera.lightIntensity;
  // The values are copied by hand; an input added to the builders has to be copied here too.
  for (int i = 0; i < 3; ++i) {
    values.eye[i] = camera.eye[i];
    values.target[i] = camera.target[i];
    values.sunEye[i] = camera.sunEye[i];
    values.sunTarget[i] = camera.sunTarget[i];
    values.shadowEye[i] = camera.shadowEye[i];
    values.shadowTarget[i] = camera.shadowTarget[i];
  }
  FrameConstants expected{};
  BuildFrameConstants(values, &expected);
  BuildShadowView(values, &expected);
  // The camera's own view matrix is the same matrix the device writes transposed.
  Matrix4 view = RenderViewMatrix(&camera);
  // The swapped indices undo the transposition: the translation element view.m[14] (r = 3, c = 2)
  // is compared with expected.view[11].
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(expected.view[c * 4 + r], view.m[r * 4 + c], 1e-4f);
}
