// View culling; see ViewCulling.h.
#include "render/ViewCulling.h"

#include <algorithm>
#include <cmath>

#include "render/math/Matrix.h"

namespace {

// The frame constants hold their matrices transposed.
Matrix4 Untransposed(const float* m) { return Transpose(MatrixFromFloats(m)); }

}  // namespace

ViewFrustum FrustumOf(const FrameConstants& constants) {
  // With row vectors (clip = p x M) the clip coordinates are the columns of M; the planes are
  // w + x, w - x, w + y, w - y, z (depth from 0) and w - z.
  const Matrix4 m = Multiply(Untransposed(constants.view), Untransposed(constants.projection));
  auto column = [&](int c, float* out) {
    for (int r = 0; r < 4; ++r) out[r] = m.At(r, c);
  };
  float x[4], y[4], z[4], w[4];
  column(0, x);
  column(1, y);
  column(2, z);
  column(3, w);
  ViewFrustum frustum{};
  for (int i = 0; i < 4; ++i) {
    frustum.planes[0][i] = w[i] + x[i];
    frustum.planes[1][i] = w[i] - x[i];
    frustum.planes[2][i] = w[i] + y[i];
    frustum.planes[3][i] = w[i] - y[i];
    frustum.planes[4][i] = z[i];
    frustum.planes[5][i] = w[i] - z[i];
  }
  for (auto& plane : frustum.planes) {
    const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    if (length > 0.0f)
      for (float& value : plane) value /= length;
  }
  return frustum;
}

bool SphereInFrustum(const ViewFrustum& frustum, const float center[3], float radius) {
  for (const auto& plane : frustum.planes) {
    const float distance =
        plane[0] * center[0] + plane[1] * center[1] + plane[2] * center[2] + plane[3];
    if (distance < -radius) return false;
  }
  return true;
}

bool ModelInView(const GpuModel& model, const ViewFrustum& frustum) {
  if (!(model.radius < kEmptyBoundsExtent)) return true;  // no vertices, or a damaged box
  const Matrix4 world = MatrixFromFloats(model.worldMatrix.m);
  const Float4 centre =
      TransformPoint({model.center[0], model.center[1], model.center[2], 1.0f}, world);
  float scale = 0.0f;
  for (int r = 0; r < 3; ++r) {
    const float length = std::sqrt(world.At(r, 0) * world.At(r, 0) + world.At(r, 1) * world.At(r, 1) +
                                   world.At(r, 2) * world.At(r, 2));
    scale = std::max(scale, length);
  }
  const float at[3] = {centre.x, centre.y, centre.z};
  return SphereInFrustum(frustum, at, model.radius * scale);
}
