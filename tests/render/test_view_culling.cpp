// View culling on the CPU: a model counts as visible while any part of its bounding sphere lies
// in the camera's view volume, and a model without vertices is never skipped.
#include <gtest/gtest.h>

#include "render/ViewCulling.h"
#include "tests/render/RenderTestSupport.h"

namespace {

TEST(ViewCulling, ModelsOutsideTheViewVolumeAreSkipped) {
  // The front camera: eye (0, -10, 0) looking along +y, 45 degrees vertical field of view.
  FrameConstants constants{};
  BuildFrameConstants(rendertest::FrontCamera(), &constants);
  const ViewFrustum frustum = FrustumOf(constants);
  struct Case {
    const char* where;
    float x, y, z, scale;
    bool visible;
  };
  const Case cases[] = {
      {"at the point looked at", 0, 0, 0, 1, true},
      {"far ahead", 0, 500, 0, 1, true},
      {"behind the eye", 0, -14, 0, 1, false},
      {"well left of the view", -40, 0, 0, 1, false},
      {"well above the view", 0, 0, 30, 1, false},
      // Half the view width at the target is 10 x tan(22.5) x 16/9 = 7.4: a unit sphere at 8
      // still reaches in, one at 9 does not.
      {"grazing the right edge", 8, 0, 0, 1, true},
      {"just past the right edge", 9, 0, 0, 1, false},
      {"past the edge but scaled up", 9, 0, 0, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    GpuModel model;
    InitGpuModel(&model);
    model.radius = 1.0f;  // a unit sphere round the local origin
    for (float& value : model.center) value = 0.0f;
    model.position[0] = c.x;
    model.position[1] = c.y;
    model.position[2] = c.z;
    for (int i = 0; i < 3; ++i) model.scale[i] = c.scale;
    UpdateTransform(&model);
    EXPECT_EQ(ModelInView(model, frustum), c.visible);
    // Without vertices the box is the empty sentinel: never skipped.
    model.radius = 1.8f * kEmptyBoundsExtent;
    EXPECT_TRUE(ModelInView(model, frustum));
    ReleaseGpuModel(&model);
  }
}

}  // namespace
