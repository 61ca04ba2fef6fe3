/*
 * Checks the 4×4 matrix helpers with points whose images are easy to work out by hand. The shared
 * convention is row vectors: a point is multiplied from the left, so the left factor of a product
 * acts first, and element i of the flat array is row i / 4, column i % 4. Exact comparisons pin
 * values that must not drift, while tolerances absorb rounding.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/math/Matrix.h"

namespace {

void ExpectNear(const Matrix4& expected, const Matrix4& actual, float tolerance = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected.m[i], actual.m[i], tolerance) << "element " << i;
}

TEST(Matrix, RowVectorConventions) {
  // A product applies its left factor first: scale, then translate.
  Matrix4 scaleThenMove = Multiply(Scaling({2, 3, 4, 1}), Translation({10, 20, 30, 1}));
  // x becomes 1 × 2 + 10 = 12; the opposite order would give (1 + 10) × 2 = 22.
  Float4 p = TransformPoint({1, 1, 1, 1}, scaleThenMove);
  EXPECT_EQ(12.0f, p.x);
  EXPECT_EQ(23.0f, p.y);
  EXPECT_EQ(34.0f, p.z);
  EXPECT_EQ(1.0f, p.w);
  // Directions (w = 0) are not moved.
  Float4 d = TransformPoint({1, 0, 0, 0}, Translation({5, 5, 5, 1}));
  EXPECT_EQ(1.0f, d.x);
  EXPECT_EQ(0.0f, d.y);
}

TEST(Matrix, RotationsTurnCounterClockwiseSeenFromThePositiveAxis) {
  const float quarter = DegreesToRadians(90.0f);
  struct Case {
    Matrix4 rotation;
    Float4 from, to;
  } cases[] = {
      {RotationX(quarter), {0, 1, 0, 1}, {0, 0, 1, 1}},
      {RotationY(quarter), {0, 0, 1, 1}, {1, 0, 0, 1}},
      {RotationZ(quarter), {1, 0, 0, 1}, {0, 1, 0, 1}},
  };
  for (const auto& c : cases) {
    Float4 p = TransformPoint(c.from, c.rotation);
    EXPECT_NEAR(c.to.x, p.x, 1e-5f);
    EXPECT_NEAR(c.to.y, p.y, 1e-5f);
    EXPECT_NEAR(c.to.z, p.z, 1e-5f);
  }
  // These exact checks fix which element holds which sign of the sine, so a transposed rotation
  // fails.
  EXPECT_EQ(std::sin(quarter), RotationX(quarter).m[6]);
  EXPECT_EQ(-std::sin(quarter), RotationY(quarter).m[2]);
  EXPECT_EQ(-std::sin(quarter), RotationZ(quarter).m[4]);
}

TEST(Matrix, DegreesUseTheToolsOwnPi) {
  EXPECT_EQ(180.0f / 360.0f * 2.0f * 3.14159f, DegreesToRadians(180.0f));
  // The result is exactly the formula's 3.14159, so a switch to M_PI fails here.
  EXPECT_NE(static_cast<float>(M_PI), DegreesToRadians(180.0f));
  EXPECT_EQ(0.0f, DegreesToRadians(0.0f));
}

TEST(Matrix, InverseUndoesTheMatrix) {
  Matrix4 m = Multiply(Multiply(Scaling({2, 0.5f, 3, 1}), RotationX(0.3f)),
                       Multiply(RotationZ(-1.1f), Translation({4, -5, 6, 1})));
  float determinant = 0;
  Inverse(m, &determinant);
  EXPECT_NEAR(3.0f, determinant, 1e-5f);  // 2 × 0.5 × 3: rotations and moves keep volume
  // A non-zero fourth column means the inverse must be a full 4×4 one, not a 3×3 part plus a move.
  m.m[3] = 0.1f;  // not affine either
  Matrix4 inverse = Inverse(m, &determinant);
  ExpectNear(kIdentityMatrix4, Multiply(m, inverse));
  ExpectNear(kIdentityMatrix4, Multiply(inverse, m));
  // A zero y scale makes the determinant 0, and the result falls back to the identity.
  Matrix4 singular = Scaling({1, 0, 1, 1});
  ExpectNear(kIdentityMatrix4, Inverse(singular, &determinant));
  EXPECT_EQ(0.0f, determinant);
  // Invertible, but the inverse's 1e39 does not fit in a float.
  ExpectNear(kIdentityMatrix4, Inverse(Scaling({1e-39f, 1, 1, 1})), 0);
}

TEST(Matrix, TransposeAndFromFloats) {
  float values[16];
  for (int i = 0; i < 16; ++i) values[i] = static_cast<float>(i);
  Matrix4 m = MatrixFromFloats(values);
  EXPECT_EQ(7.0f, m.At(1, 3));
  EXPECT_EQ(7.0f, Transpose(m).At(3, 1));
}

}  // namespace
