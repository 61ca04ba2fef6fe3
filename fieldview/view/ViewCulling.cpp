// View culling by box corners; see ViewCulling.h.
#include "fieldview/view/ViewCulling.h"

#include "render/GpuModel.h"

bool OutsideView(const GpuModel* model, const Matrix4& viewProjection) {
  const Matrix4 toClip = Multiply(MatrixFromFloats(model->worldMatrix.m), viewProjection);
  // One bit per plane: left, right, bottom, top, near, far; a plane counts when every corner
  // lies beyond it.
  unsigned beyondAll = 0x3F;
  for (const auto& corner : model->corners) {
    const Float4 c = TransformPoint({corner[0], corner[1], corner[2], 1.0f}, toClip);
    unsigned beyond = 0;
    if (c.x < -c.w) beyond |= 0x01;
    if (c.x > c.w) beyond |= 0x02;
    if (c.y < -c.w) beyond |= 0x04;
    if (c.y > c.w) beyond |= 0x08;
    if (c.z < 0.0f) beyond |= 0x10;
    if (c.z > c.w) beyond |= 0x20;
    beyondAll &= beyond;
    if (beyondAll == 0) return false;
  }
  return true;
}
