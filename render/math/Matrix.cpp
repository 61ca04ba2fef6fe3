/*
 * Builds, multiplies, transposes and inverts 4 x 4 matrices for row vectors, so a translation sits
 * in the last row and a chain of products reads left to right. Results are returned by value and
 * arguments are left alone, so a caller may assign a result to one of its own inputs. Inverse is
 * the one function with a failure answer, the identity.
 */
#include "render/math/Matrix.h"

#include <cmath>

Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 result;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      // Order matters: moving by 1 along x and then scaling by 2 gives an x offset of 2 in the
      // last row, while the opposite order gives 1.
      result.At(row, column) = a.At(row, 0) * b.At(0, column) + a.At(row, 1) * b.At(1, column) +
                               a.At(row, 2) * b.At(2, column) + a.At(row, 3) * b.At(3, column);
    }
  }
  return result;
}

Matrix4 Inverse(const Matrix4& matrix, float* determinant) {
  // Cofactors from the 2 x 2 minors of the upper and lower row pairs.
  const float* m = matrix.m;
  // s0 to s5 take rows 0 and 1, c0 to c5 rows 2 and 3, both over the column pairs 01, 02, 03, 12,
  // 13, 23. Each product is widened first because entries near 1e-30 would underflow to 0 in
  // float.
  double s0 = double(m[0]) * m[5] - double(m[4]) * m[1];
  double s1 = double(m[0]) * m[6] - double(m[4]) * m[2];
  double s2 = double(m[0]) * m[7] - double(m[4]) * m[3];
  double s3 = double(m[1]) * m[6] - double(m[5]) * m[2];
  double s4 = double(m[1]) * m[7] - double(m[5]) * m[3];
  double s5 = double(m[2]) * m[7] - double(m[6]) * m[3];
  double c5 = double(m[10]) * m[15] - double(m[14]) * m[11];
  double c4 = double(m[9]) * m[15] - double(m[13]) * m[11];
  double c3 = double(m[9]) * m[14] - double(m[13]) * m[10];
  double c2 = double(m[8]) * m[15] - double(m[12]) * m[11];
  double c1 = double(m[8]) * m[14] - double(m[12]) * m[10];
  double c0 = double(m[8]) * m[13] - double(m[12]) * m[9];
  // Each upper minor meets the lower minor of the other two columns. For diag(2, 4, 5, 1), s0 = 8
  // and c5 = 5 give 40, and r[0] becomes 4 * 5 / 40 = 0.5.
  double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // Stored before the singular test, so a caller can still see the 0 behind a returned identity.
  if (determinant != nullptr) *determinant = static_cast<float>(det);
  if (det == 0.0 || !std::isfinite(det)) return kIdentityMatrix4;
  double inv = 1.0 / det;
  double r[16];
  r[0] = (m[5] * c5 - m[6] * c4 + m[7] * c3) * inv;
  r[1] = (-m[1] * c5 + m[2] * c4 - m[3] * c3) * inv;
  r[2] = (m[13] * s5 - m[14] * s4 + m[15] * s3) * inv;
  r[3] = (-m[9] * s5 + m[10] * s4 - m[11] * s3) * inv;
  r[4] = (-m[4] * c5 + m[6] * c2 - m[7] * c1) * inv;
  r[5] = (m[0] * c5 - m[2] * c2 + m[3] * c1) * inv;
  r[6] = (-m[12] * s5 + m[14] * s2 - m[15] * s1) * inv;
  r[7] = (m[8] * s5 - m[10] * s2 + m[11] * s1) * inv;
  r[8] = (m[4] * c4 - m[5] * c2 + m[7] * c0) * inv;
  r[9] = (-m[0] * c4 + m[1] * c2 - m[3] * c0) * inv;
  r[10] = (m[12] * s4 - m[13] * s2 + m[15] * s0) * inv;
  r[11] = (-m[8] * s4 + m[9] * s2 - m[11] * s0) * inv;
  r[12] = (-m[4] * c3 + m[5] * c1 - m[6] * c0) * inv;
  r[13] = (m[0] * c3 - m[1] * c1 + m[2] * c0) * inv;
  r[14] = (-m[12] * s3 + m[13] * s1 - m[14] * s0) * inv;
  r[15] = (m[8] * s3 - m[9] * s1 + m[10] * s0) * inv;
  Matrix4 result;
  for (int i = 0; i < 16; ++i) {
    result.m[i] = static_cast<float>(r[i]);
    // A nearly singular matrix can have an inverse beyond the float range.
    if (!std::isfinite(result.m[i])) return kIdentityMatrix4;
  }
  return result;
}

// The result is not divided by w; callers that project must do that. A w of 1 applies the
// translation row and a w of 0 drops it.
Float4 TransformPoint(const Float4& p, const Matrix4& matrix) {
  const float* m = matrix.m;
  return Float4{p.x * m[0] + p.y * m[4] + p.z * m[8] + p.w * m[12],
                p.x * m[1] + p.y * m[5] + p.z * m[9] + p.w * m[13],
                p.x * m[2] + p.y * m[6] + p.z * m[10] + p.w * m[14],
                p.x * m[3] + p.y * m[7] + p.z * m[11] + p.w * m[15]};
}

// A positive angle turns +y towards +z.
Matrix4 RotationX(float radians) {
  float c = std::cos(radians);
  float s = std::sin(radians);
  return Matrix4{{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}};
}

// A positive angle turns +z towards +x, which is why the minus sign sits in the first row here and
// not in a later one.
Matrix4 RotationY(float radians) {
  float c = std::cos(radians);
  float s = std::sin(radians);
  return Matrix4{{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}};
}

// A positive angle turns +x towards +y.
Matrix4 RotationZ(float radians) {
  float c = std::cos(radians);
  float s = std::sin(radians);
  return Matrix4{{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// scale.w is ignored; the last diagonal element stays 1 so that w is kept.
Matrix4 Scaling(const Float4& scale) {
  return Matrix4{{scale.x, 0, 0, 0, 0, scale.y, 0, 0, 0, 0, scale.z, 0, 0, 0, 0, 1}};
}

// offset.w is ignored as well.
Matrix4 Translation(const Float4& offset) {
  return Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, offset.x, offset.y, offset.z, 1}};
}

Matrix4 Transpose(const Matrix4& matrix) {
  Matrix4 result;
  for (int row = 0; row < 4; ++row) {
    // Writes into a separate matrix, since swapping in place would overwrite elements still to be
    // read. A translation moves from m[12], m[13], m[14] to m[3], m[7], m[11].
    for (int column = 0; column < 4; ++column) result.At(column, row) = matrix.At(row, column);
  }
  return result;
}
